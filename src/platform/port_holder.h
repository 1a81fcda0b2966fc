// Which processes hold a device open: found by looking through the open
// descriptors of every process under /proc (<root>/<pid>/fd/<n>, links to
// what is open) and naming each by <root>/<pid>/comm. Processes whose
// descriptors we may not read (other users', unless we are root) are not
// seen. Used to say who has a serial port that cannot be opened.
#pragma once

#include <string>
#include <vector>

namespace qs {

struct PortHolder {
    int pid = 0;
    std::string name;  // the process's command name; empty when unreadable
};

// Every process with a descriptor open on `devicePath` (compared after
// resolving links), in the order of their pids. Empty when none is seen, or
// when `procRoot` cannot be read.
std::vector<PortHolder> portHolders(const std::string& devicePath, const std::string& procRoot = "/proc");

// "quillstar (pid 1234)", or "pid 1234" without a name.
std::string describeHolder(const PortHolder& holder);

}  // namespace qs
