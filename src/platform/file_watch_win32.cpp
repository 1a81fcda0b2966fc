/*
 * Watches the file's folder with overlapped ReadDirectoryChangesW requests on a thread that waits
 * for either a finished request or the stop event. A change of the name sets a due time one quiet
 * period ahead, and a wait that times out means the burst has settled. watch() returns only after
 * the thread has reported whether its first request was accepted. The thread closes the folder's
 * handle and its own event; cancel() closes the stop event, after the join.
 */
#include <windows.h>

#include <future>
#include <vector>

#include "platform/file_watch.h"

namespace qs {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kWrites = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// The length -1 makes the count include the ending zero, which the resize drops: "a.hex" counts 6
// and leaves 5. A failed conversion counts 0 and leaves an empty string.
std::wstring wide(const std::string& text) {
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

// Whether a record of the buffer names `name` as written, made or renamed
// onto it (names compare as Windows compares them, without case).
bool about(const std::vector<DWORD>& buffer, DWORD size, const std::wstring& name) {
    if (size == 0) return true;  // the buffer overflowed: anything may have changed
    const char* at = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
        const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
        // The record's length is in bytes and its name has no ending zero: "a.hex" is 10 bytes, 5
        // characters.
        const int length = static_cast<int>(record->FileNameLength / sizeof(WCHAR));
        if (record->Action != FILE_ACTION_REMOVED && record->Action != FILE_ACTION_RENAMED_OLD_NAME &&
            ::CompareStringOrdinal(record->FileName, length, name.c_str(), static_cast<int>(name.size()), TRUE) ==
                CSTR_EQUAL)
            return true;
        if (record->NextEntryOffset == 0) return false;
        at += record->NextEntryOffset;
    }
}

}  // namespace

void FileWatch::watch(const std::string& path, std::chrono::milliseconds quiet, std::function<void()> onSettled) {
    cancel();
    const auto [folder, name] = split(path);
    HANDLE directory =
        ::CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return;
    // Manual reset: once set it stays set, so the thread finds it even if it was busy with a
    // change at that moment.
    HANDLE stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (stop == nullptr) {
        ::CloseHandle(directory);
        return;
    }
    stop_ = reinterpret_cast<std::intptr_t>(stop);
    path_ = path;
    // The system records a folder's changes from the first request on, not
    // from the handle's opening: a change made right after watch() returns
    // counts only once the thread has asked.
    std::promise<bool> asked;
    std::future<bool> firstAsk = asked.get_future();
    thread_ = std::thread([directory, stop, name = wide(name), quiet, settled = handOver(std::move(onSettled)),
                           asked = std::move(asked)]() mutable {
        OVERLAPPED overlapped{};
        overlapped.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // DWORD elements give the records the alignment the call demands; the buffer holds 64 KiB.
        std::vector<DWORD> buffer(16 * 1024);
        auto ask = [&] {
            ::ResetEvent(overlapped.hEvent);
            return ::ReadDirectoryChangesW(directory, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(DWORD)),
                                           FALSE, kWrites, nullptr, &overlapped, nullptr) != 0;
        };
        Clock::time_point due = Clock::time_point::max();  // max: no burst under way
        bool asking = overlapped.hEvent != nullptr && ask();
        asked.set_value(asking);
        while (asking) {
            DWORD wait = INFINITE;
            if (due != Clock::time_point::max()) {
                // Rounded up, so that the timeout does not come before the due time.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
                wait = left < 0 ? 0 : static_cast<DWORD>(left);
            }
            HANDLE handles[2] = {overlapped.hEvent, stop};
            const DWORD woke = ::WaitForMultipleObjects(2, handles, FALSE, wait);
            if (woke == WAIT_TIMEOUT) {
                due = Clock::time_point::max();
                settled();
                continue;
            }
            // The stop event or a failed wait. `asking` is still true here, so the request under
            // way is cancelled below before its buffer and OVERLAPPED go away.
            if (woke != WAIT_OBJECT_0) break;
            DWORD size = 0;
            // The request has ended; from here until ask() succeeds again there is none to cancel.
            asking = false;
            if (!::GetOverlappedResult(directory, &overlapped, &size, FALSE)) break;
            // Read before the next ask(), which gives the same buffer back to the system to fill.
            if (about(buffer, size, name)) due = Clock::now() + quiet;
            asking = ask();
        }
        if (asking) {  // a request is still out: cancelled, and its end waited for
            ::CancelIo(directory);
            DWORD size = 0;
            ::GetOverlappedResult(directory, &overlapped, &size, TRUE);
        }
        if (overlapped.hEvent != nullptr) ::CloseHandle(overlapped.hEvent);
        ::CloseHandle(directory);
    });
    // Blocks until the first request is made. If it was refused, the thread is already ending, and
    // cancel() joins it and clears the path.
    if (!firstAsk.get()) cancel();
}

void FileWatch::cancel() {
    if (stop_ < 0) return;
    *live_ = false;
    HANDLE stop = reinterpret_cast<HANDLE>(stop_);
    ::SetEvent(stop);
    if (thread_.joinable()) thread_.join();
    ::CloseHandle(stop);
    stop_ = -1;
    path_.clear();
}

}  // namespace qs
