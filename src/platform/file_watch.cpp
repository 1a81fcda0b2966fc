/*
 * Splits a watched path into folder and name, and wraps the callback so that it reaches the main
 * thread and runs only while its watch is live.
 */
#include "platform/file_watch.h"

#include "platform/paths.h"

namespace qs {

std::pair<std::string, std::string> FileWatch::split(const std::string& path) {
    const std::size_t slash = lastPathSeparator(path);
    if (slash == std::string::npos) return {".", path};
    // "/a.hex" gives "/" and "a.hex", not an empty folder.
    return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

std::function<void()> FileWatch::handOver(std::function<void()> onSettled) {
    live_ = std::make_shared<std::atomic<bool>>(true);
    return [&main = main_, live = live_, onSettled = std::move(onSettled)] {
        main.postToMain([live, onSettled] {
            if (*live) onSettled();
        });
    };
}

}  // namespace qs
