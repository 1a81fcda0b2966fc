/*
 * Finds the processes that have a device open by walking the folders under a /proc root.
 * portHolders resolves the device path once, then asks holds about each folder that pidOf accepts,
 * and reads the command name only on a match. A folder that cannot be read counts as not holding
 * the device.
 */
#include "platform/port_holder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qs {
namespace {

namespace fs = std::filesystem;

// A process folder's name is its pid; anything else under /proc is not one.
int pidOf(const fs::path& folder) {
    const std::string name = folder.filename().string();
    // 0 means "no process", which portHolders skips: "self" gives 0, "1234" gives 1234.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    return std::atoi(name.c_str());
}

std::string commandName(const fs::path& folder) {
    std::ifstream in(folder / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool holds(const fs::path& folder, const fs::path& device) {
    std::error_code ec;
    for (fs::directory_iterator fd(folder / "fd", ec), end; !ec && fd != end; fd.increment(ec)) {
        // Kept apart from ec, so that a descriptor closed since the listing costs one entry and
        // does not end the loop.
        std::error_code linkError;
        const fs::path target = fs::read_symlink(fd->path(), linkError);
        if (linkError) continue;
        // The kernel's links name the file as opened, already resolved.
        if (target == device) return true;
        if (!target.is_absolute()) continue;  // sockets, pipes: "socket:[1234]"
        std::error_code resolveError;
        const fs::path resolved = fs::weakly_canonical(target, resolveError);
        if (!resolveError && resolved == device) return true;
    }
    return false;
}

}  // namespace

std::vector<PortHolder> portHolders(const std::string& devicePath, const std::string& procRoot) {
    std::error_code ec;
    fs::path device = fs::weakly_canonical(devicePath, ec);
    // A path that cannot be resolved is still compared, as it was given.
    if (ec) device = devicePath;

    std::vector<PortHolder> found;
    // The iterator sets ec anew, so a failed resolve above does not stop this walk.
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const int pid = pidOf(it->path());
        if (pid > 0 && holds(it->path(), device)) found.push_back({pid, commandName(it->path())});
    }
    // Directory order is not by number; this puts pid 9 before pid 10.
    std::sort(found.begin(), found.end(), [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return found;
}

std::string describeHolder(const PortHolder& holder) {
    const std::string pid = "pid " + std::to_string(holder.pid);
    return holder.name.empty() ? pid : holder.name + " (" + pid + ")";
}

}  // namespace qs
