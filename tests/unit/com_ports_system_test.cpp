// The system's own COM ports, in the Windows build: the list the port dialog
// shows, the reasons an open fails, and the device notices that refresh the
// list and reopen an unplugged port. COM5 is the port that
// tests/wine/com_ports.sh links to the simulated chip.
#ifdef _WIN32
#include <windows.h>
#include <dbt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/com_port_guids_win32.h"
#include "platform/folder_watch.h"
#include "platform/main_thread.h"
#include "platform/open_failure_line.h"
#include "platform/port_scan.h"
#include "platform/serial_device.h"
#include "serial/port_reconnect.h"

namespace qs {
namespace {

constexpr const wchar_t* kComMapKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const wchar_t* kTestDevice = L"\\Device\\QuillstarTestSerial";

bool comFiveLinked() { return openSerialDevice("COM5") != nullptr; }

bool listed(const std::string& port) {
    const std::vector<SerialPortInfo> ports = scanSerialPorts();
    return std::any_of(ports.begin(), ports.end(), [&](const SerialPortInfo& p) { return p.device == port; });
}

// The device map entry a port driver makes for its port, for as long as
// the object lives.
class ComMapEntryForTest {
public:
    explicit ComMapEntryForTest(const wchar_t* port) {
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kComMapKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr,
                              &key_, nullptr) != ERROR_SUCCESS)
            return;
        made_ = ::RegSetValueExW(key_, kTestDevice, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                                 static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~ComMapEntryForTest() {
        if (made_) ::RegDeleteValueW(key_, kTestDevice);
        if (key_) ::RegCloseKey(key_);
    }
    bool made() const { return made_; }

private:
    HKEY key_ = nullptr;
    bool made_ = false;
};

TEST(SystemComPorts, ListsTheLinkedComFive) {
    if (!comFiveLinked()) GTEST_SKIP() << "COM5 is not linked (tests/wine/com_ports.sh links it)";
    if (listed("COM5")) return;
    // Wine's map holds the ports its mount manager made at its start, not a
    // link made in dosdevices afterwards: the entry is made as a port
    // driver makes it, and read back through the same calls.
    ComMapEntryForTest entry(L"COM5");
    if (!entry.made()) GTEST_SKIP() << "COM5 is not in the device map and the map cannot be written here";
    EXPECT_TRUE(listed("COM5"));
}

TEST(SystemComPorts, AnOpenFailureNamesWhatWindowsSays) {
    OpenFailure why = OpenFailure::None;
    std::string message;
    EXPECT_EQ(openSerialDevice("COM199", &why, &message), nullptr);
    EXPECT_EQ(why, OpenFailure::NoSuchDevice);
    EXPECT_EQ(openFailureLine("COM199", why, message), "Serial port COM199: no such port.");

    if (!comFiveLinked()) GTEST_SKIP() << "COM5 is not linked (tests/wine/com_ports.sh links it)";
    auto first = openSerialDevice("COM5");
    ASSERT_NE(first, nullptr);
    auto second = openSerialDevice("COM5", &why, &message);
    if (second) GTEST_SKIP() << "the system gave COM5 twice (Wine does not hold a port for one opener)";
    EXPECT_EQ(why, OpenFailure::InUse);
    EXPECT_EQ(openFailureLine("COM5", why, message), "Serial port COM5 is in use by another program.");
}

// The watch's hidden window of this process.
HWND watchWindow() {
    for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, FolderWatch::kWindowClass, nullptr));) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid == ::GetCurrentProcessId()) return w;
    }
    return nullptr;
}

DEV_BROADCAST_DEVICEINTERFACE_W comPortNotice() {
    DEV_BROADCAST_DEVICEINTERFACE_W notice{};
    notice.dbcc_size = sizeof notice;
    notice.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    notice.dbcc_classguid = kComPortInterface;
    return notice;
}

TEST(SystemComPorts, PortArrivalsAndRemovalsAreChanges) {
    MainThread main;
    FolderWatch watch(main);
    int changes = 0;
    watch.watch({}, [&] { ++changes; });
    if (!watch.watching()) GTEST_SKIP() << "no window can be made here (Wine without a display)";
    // The first change follows the watch's start.
    main.waitWhileServing([&] { return changes == 1; });
    const HWND window = watchWindow();
    ASSERT_NE(window, nullptr);

    const DEV_BROADCAST_DEVICEINTERFACE_W comPort = comPortNotice();
    DEV_BROADCAST_DEVICEINTERFACE_W otherInterface = comPort;
    otherInterface.dbcc_classguid.Data1 ^= 1;
    DEV_BROADCAST_PORT_W port{};
    port.dbcp_size = sizeof port;
    port.dbcp_devicetype = DBT_DEVTYP_PORT;
    DEV_BROADCAST_HDR volume{};
    volume.dbch_size = sizeof volume;
    volume.dbch_devicetype = DBT_DEVTYP_VOLUME;
    struct Case {
        const char* what;
        WPARAM event;
        const void* data;
        int changes;  // after it
    };
    const Case cases[] = {
        {"COM port interface arrives", DBT_DEVICEARRIVAL, &comPort, 2},
        {"COM port interface removed", DBT_DEVICEREMOVECOMPLETE, &comPort, 3},
        {"port broadcast", DBT_DEVICEARRIVAL, &port, 4},
        {"removal asked, not done", DBT_DEVICEQUERYREMOVE, &comPort, 4},
        {"another interface", DBT_DEVICEARRIVAL, &otherInterface, 4},
        {"a volume", DBT_DEVICEARRIVAL, &volume, 4},
        {"nodes changed, no device named", DBT_DEVNODES_CHANGED, nullptr, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sent: handled, and its hand-over queued, when it returns.
        ::SendMessageW(window, WM_DEVICECHANGE, c.event, reinterpret_cast<LPARAM>(c.data));
        main.runPending();
        EXPECT_EQ(changes, c.changes);
    }
    watch.cancel();
    EXPECT_FALSE(watch.watching());
    EXPECT_EQ(watchWindow(), nullptr);
}

TEST(SystemComPorts, ReconnectOpensAPortThatIsBackAndNoOther) {
    MainThread main;
    {
        PortReconnect missing(main);
        bool back = false;
        missing.watch("COM199", [&] { back = true; });
        const HWND window = watchWindow();
        if (!window) GTEST_SKIP() << "no window can be made here (Wine without a display)";
        main.runPending();
        DEV_BROADCAST_DEVICEINTERFACE_W notice = comPortNotice();
        ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&notice));
        main.runPending();
        EXPECT_FALSE(back);
    }
    if (!comFiveLinked()) GTEST_SKIP() << "COM5 is not linked (tests/wine/com_ports.sh links it)";
    PortReconnect reconnect(main);
    bool back = false;
    // The check that follows the watch's start finds it there.
    reconnect.watch("COM5", [&] { back = true; });
    main.waitWhileServing([&] { return back; });
    EXPECT_EQ(watchWindow(), nullptr);  // the watch ended with it
    EXPECT_NE(openSerialDevice("COM5"), nullptr);  // and let the port go again
}

}  // namespace
}  // namespace qs
#endif
