// Windows' COM ports: the list made of the registry's device map and
// SetupAPI's friendly names, and the line that says why a port did not
// open. The rules are tables that run on every system; the system's own
// list, its open failures and its device notices run in the Windows build
// (under Wine, COM5 linked to the simulated chip by tests/wine/com_ports.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/open_failure_line.h"
#include "platform/port_scan.h"
#include "serial/port_devices.h"

namespace qs {
namespace {

// Turns merged ports into the text of their rows, so the tables compare order, names and spacing
// at once. A port without a friendly name gives just its name; otherwise two blanks separate them.
std::vector<std::string> rows(const std::vector<SerialPortInfo>& ports) {
    std::vector<std::string> out;
    for (const SerialPortInfo& p : ports) out.push_back(PortDevices::deviceLine(p));
    return out;
}

TEST(ComPortList, MergesTheDeviceMapWithFriendlyNames) {
    struct Case {
        const char* what;
        // Each entry pairs a device name with its port, as in "\\Device\\VCP0" and "COM5". The
        // port is what a row shows.
        std::vector<ComMapEntry> map;
        // Here the port comes first and its friendly name second. Ports are matched with the map
        // without regard to case.
        std::vector<PortFriendlyName> friendly;
        std::vector<std::string> rows;
    };
    // For COM5, "USB Serial Port (COM5)" loses its ending, while "Bridge (COM6)" keeps it because
    // it names another port. With "com5" the row still shows the map's spelling, COM5. Sorting
    // goes by number, so COM2 comes before COM10, which plain text order would reverse, and CNCA0
    // follows all the COM ports. The map alone decides which rows exist: a friendly name for COM7
    // adds none.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"a port without a friendly name", {{"\\Device\\Serial0", "COM1"}}, {}, {"COM1"}},
        {"friendly name less the port it names",
         {{"\\Device\\VCP0", "COM5"}},
         {{"COM5", "USB Serial Port (COM5)"}},
         {"COM5  USB Serial Port"}},
        {"a friendly name that names no port stays whole",
         {{"\\Device\\ProlificSerial0", "COM3"}},
         {{"COM3", "Prolific USB-to-Serial Comm Port"}},
         {"COM3  Prolific USB-to-Serial Comm Port"}},
        {"another port in the friendly name stays",
         {{"\\Device\\VCP0", "COM5"}},
         {{"COM5", "Bridge (COM6)"}},
         {"COM5  Bridge (COM6)"}},
        {"letters in any case",
         {{"\\Device\\VCP0", "COM5"}},
         {{"com5", "USB Serial Port (com5)"}},
         {"COM5  USB Serial Port"}},
        {"names of other ports go nowhere",
         {{"\\Device\\Serial0", "COM1"}},
         {{"COM7", "USB Serial Port (COM7)"}},
         {"COM1"}},
        {"ordered by number, other names last",
         {{"\\Device\\A", "COM10"}, {"\\Device\\B", "CNCA0"}, {"\\Device\\C", "COM2"}, {"\\Device\\D", "COM1"}},
         {},
         {"COM1", "COM2", "COM10", "CNCA0"}},
        {"listed twice, shown once; empty names never",
         {{"\\Device\\Serial0", "COM1"}, {"\\Device\\Serial9", "COM1"}, {"\\Device\\Serial1", ""}},
         {},
         {"COM1"}},
        {"the first friendly name of a port counts",
         {{"\\Device\\VCP0", "COM4"}},
         {{"COM4", "Bluetooth link (COM4)"}, {"COM4", "Standard Serial over Bluetooth link (COM4)"}},
         {"COM4  Bluetooth link"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The merge gets the entries in the order of the table, so the expected rows also fix the
        // sorting and which duplicate wins.
        EXPECT_EQ(rows(mergeComPorts(c.map, c.friendly)), c.rows);
    }
}

TEST(OpenFailureLine, WindowsErrorsAndTheirLines) {
    struct Case {
        // Plain numbers, not the Windows macros, so the table also compiles where windows.h does
        // not exist.
        std::uint32_t error;
        const char* name;
        OpenFailure failure;
    };
    // Four codes mean a missing port and two mean a port in use. Everything else becomes Other,
    // including 0, so a failed open without an error code is still a failure and not None.
    const Case errors[] = {
        {2, "ERROR_FILE_NOT_FOUND", OpenFailure::NoSuchDevice},
        {3, "ERROR_PATH_NOT_FOUND", OpenFailure::NoSuchDevice},
        {20, "ERROR_BAD_UNIT", OpenFailure::NoSuchDevice},
        {55, "ERROR_DEV_NOT_EXIST", OpenFailure::NoSuchDevice},
        {5, "ERROR_ACCESS_DENIED", OpenFailure::InUse},
        {32, "ERROR_SHARING_VIOLATION", OpenFailure::InUse},
        {121, "ERROR_SEM_TIMEOUT", OpenFailure::Other},
        {87, "ERROR_INVALID_PARAMETER", OpenFailure::Other},
        {0, "no error", OpenFailure::Other},
    };
    for (const Case& c : errors) EXPECT_EQ(openFailureOfWindowsError(c.error), c.failure) << c.name;

    struct Line {
        const char* port;
        // COM lines leave the path out, while Linux lines show it in brackets after the name.
        const char* path;
        OpenFailure failure;
        // Shown only for Other. Its trailing line break is dropped and a full stop added if there
        // is none: "Semaphore timeout\r\n" ends the line as "Semaphore timeout."
        const char* systemMessage;
        const char* line;
    };
    // The port is shown as it was given, so "\\\\.\\COM7" keeps its prefix. Other without a
    // message gives an empty line, as None does, so a caller must be ready for no text. NotSerial
    // has its own words and ignores the message passed with it.
    const Line lines[] = {
        {"COM7", "\\\\.\\COM7", OpenFailure::NoSuchDevice, "", "Serial port COM7: no such port."},
        {"\\\\.\\COM7", "\\\\.\\COM7", OpenFailure::NoSuchDevice, "", "Serial port \\\\.\\COM7: no such port."},
        {"COM5", "\\\\.\\COM5", OpenFailure::InUse, "", "Serial port COM5 is in use by another program."},
        {"COM5", "\\\\.\\COM5", OpenFailure::Other, "The semaphore timeout period has expired.\r\n",
         "Serial port COM5: The semaphore timeout period has expired."},
        {"COM5", "\\\\.\\COM5", OpenFailure::Other, "Semaphore timeout\r\n", "Serial port COM5: Semaphore timeout."},
        {"COM5", "\\\\.\\COM5", OpenFailure::Other, "", ""},
        {"COM5", "\\\\.\\COM5", OpenFailure::None, "", ""},
        // The Linux side keeps its words, whatever a message says.
        {"ttyUSB7", "/dev/ttyUSB7", OpenFailure::NoSuchDevice, "", "Serial port ttyUSB7 (/dev/ttyUSB7): no such device."},
        {"ttyUSB7", "/dev/ttyUSB7", OpenFailure::NotSerial, "Inappropriate ioctl",
         "Serial port ttyUSB7 (/dev/ttyUSB7) is not a serial device."},
    };
    // The last argument is a path that is not meant to exist, so the expected lines do not depend
    // on the machine running the test.
    for (const Line& l : lines)
        EXPECT_EQ(openFailureLineAt(l.port, l.path, l.failure, l.systemMessage, "/nonexistent-proc"), l.line)
            << l.port << " " << static_cast<int>(l.failure);
}

}  // namespace
}  // namespace qs
