// A new empty folder of the test's own under the temporary folder, on
// Linux and Windows alike.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace qs {

// prefix + a random part; an empty path when none could be made.
inline std::filesystem::path makeTemporaryFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char part[16];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        const std::filesystem::path folder = base / (prefix + part);
        // Made here or taken by someone else: creation is the test.
        if (std::filesystem::create_directory(folder, ec)) return folder;
    }
    return {};
}

// Such a folder, removed with everything in it when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix) : path_(makeTemporaryFolder(prefix)) {}
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace qs
