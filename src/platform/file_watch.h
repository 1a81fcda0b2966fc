// Telling the main thread that one file was written anew and has then stayed
// unchanged for a while. Compilers write in pieces, or write a new file and
// rename it over the old one: every such burst ends in one call, `quiet`
// after its last change.
//
// watch() starts a thread of its own that sleeps on the system's change
// notification for the file's folder (inotify on Linux,
// ReadDirectoryChangesW on Windows), counting only changes of the file's
// name: written, made, or renamed onto it. Reading the file is no change.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/main_thread.h"

namespace qs {

class FileWatch {
public:
    explicit FileWatch(MainThread& main) : main_(main) {}
    ~FileWatch() { cancel(); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches `path` (its folder must exist), replacing any earlier watch;
    // every change from its return on counts. `onSettled` runs on the main
    // thread. Nothing is watched when the system refuses the watch.
    void watch(const std::string& path, std::chrono::milliseconds quiet, std::function<void()> onSettled);
    // Ends the watch and waits for its thread; a hand-over already queued
    // does nothing when it runs.
    void cancel();
    // The path watched; empty when none.
    const std::string& path() const { return path_; }

private:
    // The folder and the name within it.
    static std::pair<std::string, std::string> split(const std::string& path);
    std::function<void()> handOver(std::function<void()> onSettled);

    MainThread& main_;
    std::string path_;
    std::intptr_t stop_ = -1;  // what ends the thread's wait: an eventfd, or an event's handle
    std::shared_ptr<std::atomic<bool>> live_;
    std::thread thread_;
};

}  // namespace qs
