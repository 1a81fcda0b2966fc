// The line that says why a port did not open: every reason, with the group
// that owns the device and the programs a fake /proc shows holding it.
#include "platform/open_failure_line.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>

#include "support/linux_only.h"
#include "support/temp_folder.h"

namespace qs {
namespace {

namespace fs = std::filesystem;

// A plain file plays the device and a folder tree plays /proc. openFailureLine is handed the
// failure as a value, so no port has to be opened or held for any row.
TEST(OpenFailureLine, NamesWhatTheUserCanActOn) {
    SKIP_UNLESS_LINUX("device nodes with groups, and /proc");
#ifndef _WIN32
    const TemporaryFolder tree("quillstar-reason-");
    ASSERT_FALSE(tree.path().empty());
    const std::string device = (tree.path() / "ttyUSB0").string();
    std::ofstream(device) << "";
    // A uid of -1 leaves the owner as it is and changes only the group. The kernel refuses this to
    // an ordinary user outside group 0, and the ASSERT then ends the test.
    ASSERT_EQ(::chown(device.c_str(), static_cast<uid_t>(-1), 0), 0);  // group 0 is "root" everywhere
    const fs::path proc = tree.path() / "proc";
    fs::create_directories(proc / "4321" / "fd");
    std::ofstream(proc / "4321" / "comm") << "flasher\n";
    // Mirrors how Linux shows an open file: /proc/<pid>/fd/<n> is a link to its path. The pid in
    // the expected line comes from the folder name 4321 and the program name from comm, without
    // its line feed.
    fs::create_symlink(device, proc / "4321" / "fd" / "3");
    // With no process in it, this root drives the fallback wording "another program".
    const fs::path emptyProc = tree.path() / "empty-proc";
    fs::create_directories(emptyProc);
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);

    struct Case {
        std::string port;
        OpenFailure failure;
        fs::path procRoot;
        std::string line;
    };
    // COM2 shows both names, the one typed and the path it maps to. Other and None must give an
    // empty line, so a caller can tell that there is nothing specific to say.
    const Case cases[] = {
        {"ttyUSB7", OpenFailure::NoSuchDevice, proc, "Serial port ttyUSB7 (/dev/ttyUSB7): no such device."},
        {"COM2", OpenFailure::NoSuchDevice, proc, "Serial port COM2 (/dev/ttyS1): no such device."},
        {device, OpenFailure::PermissionDenied, proc,
         "Serial port " + device + ": permission denied. The device belongs to group root: join it (sudo adduser " +
             me->pw_name + " root) and log in again."},
        {device, OpenFailure::InUse, proc, "Serial port " + device + " is in use by flasher (pid 4321)."},
        {device, OpenFailure::InUse, emptyProc, "Serial port " + device + " is in use by another program."},
        {"SIM", OpenFailure::InUse, proc, "Serial port SIM is in use: the simulated chip takes one port at a time."},
        {device, OpenFailure::NotSerial, proc, "Serial port " + device + " is not a serial device."},
        {device, OpenFailure::Other, proc, ""},
        {device, OpenFailure::None, proc, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openFailureLine(c.port, c.failure, "", c.procRoot.string()), c.line)
            << c.port << " " << static_cast<int>(c.failure);
#endif
}

}  // namespace
}  // namespace qs
