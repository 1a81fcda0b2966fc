// Received text per second through the whole display path with the Win32
// view attached, as bench_display_view measures the Qt view: ReceiveRouter
// on the main thread, the display step (ASCII mode, auto-scroll on), the
// trim of the terminal's beginning, and the terminal view following the
// edits in the shown window. The message queue is emptied after every
// chunk, so the view repaints as often as it lets itself
// (MemoView::kRepaintInterval); the clock stops once the control shows the
// whole text and has painted it. Run under Wine (bench.sh).
//
// figure: display_view_win32_MBps = received megabytes (10^6 bytes) per second
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../received_text.h"
#include "terminal/terminal.h"
#include "win32/main_thread_pump.h"
#include "win32/main_window.h"
#include "win32/memo_view.h"
#include "win32/screen_metrics.h"

namespace {

using qs::bench::SilentShell;
using qs::bench::receivedText;

constexpr std::size_t kChunkBytes = 1024;
constexpr std::size_t kTotalBytes = 16 * 1024 * 1024;  // a few seconds under Wine

// What the window's message loop does: every message waiting, and no more.
void pumpMessages(qs::win32::MainWindow& window) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (window.preview(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Counts the terminal's paintings, however they come (UpdateWindow sends
// WM_PAINT past the queue).
long gPaints = 0;
LRESULT CALLBACK countPaints(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_PAINT) ++gPaints;
    return DefSubclassProc(w, msg, wp, lp);
}

}  // namespace

int main() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    qs::MainThread mainThread;
    qs::win32::MainThreadPump pump(mainThread);
    SilentShell shell;
    qs::TForm1 form(mainThread, shell, qs::win32::screenMetrics());
    form.endProcess = [](int) {};
    qs::win32::MainWindow window(form, pump);
    ShowWindow(window.hwnd(), SW_SHOWNORMAL);
    UpdateWindow(window.hwnd());
    auto* memo = dynamic_cast<qs::win32::MemoView*>(window.viewFor(form.Memo1));
    if (!memo) {
        std::printf("no terminal view\n");
        return 1;
    }
    pumpMessages(window);
    SetWindowSubclass(memo->hwnd(), countPaints, 1, 0);

    const std::string text = receivedText(kTotalBytes);
    std::size_t trims = 0;
    form.Memo1.observeEdits([&](const qs::Memo::Edit& e) {
        if (e.kind == qs::Memo::Edit::Kind::CutFront) ++trims;
    });

    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < text.size(); at += kChunkBytes) {
        const std::size_t n = std::min(kChunkBytes, text.size() - at);
        form.terminal.ReceiveRouter(reinterpret_cast<const std::uint8_t*>(text.data() + at), n);
        pumpMessages(window);
    }
    // The last edits are shown and painted.
    memo->catchUp();
    UpdateWindow(memo->hwnd());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::wstring expected = qs::win32::shownText(form.Memo1.text());
    const bool same = GetWindowTextLengthW(memo->hwnd()) == static_cast<int>(expected.size());
    const std::size_t chunks = (text.size() + kChunkBytes - 1) / kChunkBytes;
    std::printf("chunks: %zu of %zu bytes, trims: %zu, terminal: %zu characters (control %s), paints: %ld\n", chunks,
                kChunkBytes, trims, form.Memo1.text().size(), same ? "the same" : "DIFFERS", gPaints);
    std::printf("time: %.3f s, %.1f us per chunk\n", seconds, seconds * 1e6 / static_cast<double>(chunks));
    std::printf("figure: display_view_win32_MBps = %.2f MB/s\n", static_cast<double>(text.size()) / 1e6 / seconds);
    std::fflush(stdout);
    // Like the program's own exit: no teardown of the window and the port.
    std::_Exit(same ? 0 : 1);
}
