# Writes the build-information source at every build. configure_file leaves
# the file alone when its text is unchanged, so only a new day (or version)
# recompiles it. string(TIMESTAMP) follows SOURCE_DATE_EPOCH when it is set.
#   cmake -DQUILLSTAR_VERSION=0.01 -DIN=build_info.cpp.in -DOUT=build_info.cpp -P build_info.cmake
string(TIMESTAMP QUILLSTAR_BUILD_DATE "%Y-%m-%d" UTC)
configure_file(${IN} ${OUT} @ONLY)
