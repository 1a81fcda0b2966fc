/*
 * Reports COM ports that come or go. watch() starts a thread that owns a hidden window; a matching
 * device broadcast reaches watchProc, which calls the closure whose address the window carries,
 * and that closure queues onChange on the main thread. Two shared flags steer the queued call:
 * live_ silences it after cancel(), pending merges a burst into one call.
 */
#include <windows.h>
#include <dbt.h>

#include <future>

#include "platform/com_port_guids_win32.h"
#include "platform/folder_watch.h"

namespace qs {
namespace {

constexpr UINT kStopMessage = WM_APP + 1;  // posted by cancel(): the thread ends

// A COM port came or went: its interface (a USB adapter, say), or a port
// that the system announces to every window by its name.
bool portChange(WPARAM event, LPARAM data) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return false;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header) return false;
    if (header->dbch_devicetype == DBT_DEVTYP_PORT) return true;
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return false;
    return IsEqualGUID(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header)->dbcc_classguid,
                       kComPortInterface);
}

LRESULT CALLBACK watchProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_DEVICECHANGE:
            if (portChange(wp, lp))
                (*reinterpret_cast<std::function<void()>*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))();
            return TRUE;
        default:
            return ::DefWindowProcW(window, msg, wp, lp);
    }
}

// A top-level window, never shown: only top-level windows hear the ports'
// broadcasts.
HWND makeWatchWindow(std::function<void()>* handOver) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = watchProc;
    cls.hInstance = ::GetModuleHandleW(nullptr);
    cls.lpszClassName = FolderWatch::kWindowClass;
    ::RegisterClassExW(&cls);  // fails harmlessly when a watch before us registered it
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, FolderWatch::kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                    nullptr, cls.hInstance, nullptr);
    // The closure belongs to the thread's lambda and outlives the window, which is destroyed
    // before that lambda ends.
    if (window) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handOver));
    return window;
}

}  // namespace

void FolderWatch::watch(std::vector<std::string>, std::function<void()> onChange, Changes) {
    cancel();
    live_ = std::make_shared<std::atomic<bool>>(true);
    auto pending = std::make_shared<std::atomic<bool>>(false);
    auto handOver = [&main = main_, live = live_, pending, onChange = std::move(onChange)] {
        // Of three quick changes, the first finds false and queues a call; the other two find true
        // and return.
        if (pending->exchange(true)) return;  // the queued call will see this change too
        main.postToMain([live, pending, onChange] {
            // Cleared before onChange runs, so that a change arriving during it queues another
            // call instead of being lost.
            pending->store(false);
            if (*live) onChange();
        });
    };
    std::promise<HWND> made;
    std::future<HWND> window = made.get_future();
    thread_ = std::thread([handOver = std::function<void()>(handOver), &made]() mutable {
        // Made on this thread, since a window's messages go to the thread that created it and only
        // that thread may destroy it.
        HWND w = makeWatchWindow(&handOver);
        made.set_value(w);
        if (!w) return;
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = kComPortInterface;
        HDEVNOTIFY notices = ::RegisterDeviceNotificationW(w, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        // One call without any event, after registering, so that a port that came before the
        // notices began is not missed.
        handOver();
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.hwnd == w && msg.message == kStopMessage) break;
            ::DispatchMessageW(&msg);
        }
        if (notices) ::UnregisterDeviceNotification(notices);
        ::DestroyWindow(w);
    });
    window_ = window.get();
    if (!window_) {
        // Once joined, the thread is no longer joinable, so a later cancel() returns before it
        // touches the reset live_.
        thread_.join();
        live_.reset();
    }
}

void FolderWatch::cancel() {
    if (!thread_.joinable()) return;
    *live_ = false;
    ::PostMessageW(static_cast<HWND>(window_), kStopMessage, 0, 0);
    thread_.join();
    window_ = nullptr;
}

}  // namespace qs
