// Who holds a device: found through a fake /proc tree, and through the real
// one for a file this process holds open.
#include "platform/port_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace qs {
namespace {

namespace fs = std::filesystem;

// <root>/<pid>/comm and fd/<n> links to `targets`.
void fakeProcess(const fs::path& root, const std::string& pid, const std::string& comm,
                 const std::vector<std::string>& targets) {
    // Making the fd folder makes the pid folder above it too, so comm and the links below have a
    // place to go.
    fs::create_directories(root / pid / "fd");
    // An empty `comm` writes no file at all, which stands for a process whose name cannot be read.
    if (!comm.empty()) std::ofstream(root / pid / "comm") << comm << "\n";
    int n = 0;
    // A symlink only stores its target as text, so the target need not exist: "socket:[123]" and a
    // made-up pts work alike.
    for (const std::string& t : targets) fs::create_symlink(t, root / pid / "fd" / std::to_string(n++));
}

TEST(PortHolder, FindsEveryProcessHoldingTheDeviceInPidOrder) {
    const TemporaryFolder proc("quillstar-holder-");
    ASSERT_FALSE(proc.path().empty());
    fakeProcess(proc.path(), "4321", "quillstar", {"/dev/null", "/dev/pts/77", "socket:[123]"});
    fakeProcess(proc.path(), "99", "picky", {"/dev/pts/77"});
    fakeProcess(proc.path(), "500", "other", {"/dev/pts/78", "pipe:[5]"});
    fakeProcess(proc.path(), "self", "not-a-pid", {"/dev/pts/77"});
    // With no comm file the process must still be found; only its name stays empty, and
    // describeHolder falls back to "pid 600".
    fakeProcess(proc.path(), "600", "", {"/dev/pts/77"});

    // The expected order is numeric: 99, 600, 4321. Sorted as text, "4321" would come first.
    const auto holders = portHolders("/dev/pts/77", proc.path().string());
    ASSERT_EQ(holders.size(), 3u);
    EXPECT_EQ(holders[0].pid, 99);
    EXPECT_EQ(holders[0].name, "picky");
    EXPECT_EQ(holders[1].pid, 600);
    EXPECT_EQ(holders[2].pid, 4321);
    EXPECT_EQ(describeHolder(holders[2]), "quillstar (pid 4321)");
    EXPECT_EQ(describeHolder(holders[1]), "pid 600");

    EXPECT_TRUE(portHolders("/dev/pts/79", proc.path().string()).empty());
    // A root that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(portHolders("/dev/pts/77", (proc.path() / "missing").string()).empty());
}

TEST(PortHolder, SeesThisProcessHoldingAFile) {
    const TemporaryFolder folder("quillstar-holder-");
    ASSERT_FALSE(folder.path().empty());
    const fs::path file = folder.path() / "device";
    std::ofstream(file) << "x";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto holders = portHolders(file.string());
    ::close(fd);
    // The list was taken while the descriptor was open. It is closed before the assertions, so a
    // failing one cannot leave it open, and the last check needs it closed.
    ASSERT_FALSE(holders.empty());
    EXPECT_EQ(holders[0].pid, ::getpid());
    EXPECT_FALSE(holders[0].name.empty());
    EXPECT_TRUE(portHolders(file.string()).empty());
}

}  // namespace
}  // namespace qs
