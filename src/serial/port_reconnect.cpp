#include "serial/port_reconnect.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/serial_device.h"

namespace qs {
namespace {

// The folder holding `path` and every folder above it: whichever of them
// exists now is watched, the others once they are made.
std::vector<std::string> foldersAbove(const std::string& path) {
    std::vector<std::string> folders;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    while (!folder.empty()) {
        folders.push_back(folder.string());
        if (folder == folder.root_path()) break;
        folder = folder.parent_path();
    }
    return folders;
}

}  // namespace

void PortReconnect::watch(const std::string& portName, std::function<void()> onBack) {
    cancel();
    // A name that begins with "/" is watched as given, so that a by-id link
    // finds the same adapter again under whatever ttyUSB number it gets.
    const std::string path = devicePathForPort(portName);
    auto callBack = std::make_shared<std::function<void()>>(std::move(onBack));
    // The first call follows the first watches, so a device back before
    // them is still seen.
    folders_.watch(
        foldersAbove(path),
        [this, path, callBack] {
            if (!openSerialDevice(path)) return;  // closed again at once
            cancel();
            (*callBack)();
        },
        FolderWatch::Changes::AlsoPermissions);
}

}  // namespace qs
