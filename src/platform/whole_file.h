// Reading a file whole, in one read of its size, as the loader, Send File
// and the benchmarks need it: the file is opened, read and closed within the
// call on every path.
#pragma once

#include <string>

namespace qs {

struct WholeFile {
    enum class Status {
        Read,       // `bytes` holds the whole file
        NotOpened,  // missing, unreadable, or not a regular file (a folder)
        Short,      // fewer bytes came than its size, or no memory to hold it
    };
    Status status = Status::NotOpened;
    std::string bytes;  // empty unless Read
};

WholeFile readWholeFile(const std::string& path);

}  // namespace qs
