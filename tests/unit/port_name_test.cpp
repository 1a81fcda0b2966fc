/*
 * Checks how devicePathForPort turns a port name into the path to open, with a separate table for
 * Windows and for other systems. SIM and names that are already full paths come back unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/serial_device.h"

namespace qs {
namespace {

TEST(DevicePathForPort, MapsPortNamesToTheSystemsDevices) {
    struct Case {
        std::string port;
        std::string path;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"SIM", "SIM"},
        {"COM1", "\\\\.\\COM1"},
        {"COM12", "\\\\.\\COM12"},  // beyond COM9 only this form reaches the port
        {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
    };
#else
    // COM numbers start at 1 and ttyS numbers at 0, so COM9 becomes ttyS8.
    const Case cases[] = {
        {"SIM", "SIM"},          {"COM1", "/dev/ttyS0"}, {"COM9", "/dev/ttyS8"},
        {"COM10", "/dev/COM10"},  // only COM1..COM9 are serial ports
        {"COM0", "/dev/COM0"},   {"/dev/x", "/dev/x"},   {"ttyUSB0", "/dev/ttyUSB0"},
        {"pts/3", "/dev/pts/3"},
    };
#endif
    for (const Case& c : cases) EXPECT_EQ(devicePathForPort(c.port), c.path) << c.port;
}

}  // namespace
}  // namespace qs
