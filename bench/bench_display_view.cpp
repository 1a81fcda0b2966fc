// Received text per second through the whole display path with the Qt view
// attached: ReceiveRouter on the main thread, the display step (ASCII mode,
// auto-scroll on), the trim of the terminal's beginning, and the terminal
// view applying each edit (offscreen unless a platform is given). The event
// loop runs after every chunk, so the view repaints as often as it lets
// itself (MemoView::kRepaintInterval).
//
// figure: display_ascii_view_MBps = received megabytes (10^6 bytes) per second
#include <QApplication>
#include <QPlainTextEdit>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "received_text.h"
#include "qt/core.h"
#include "qt/main_window.h"
#include "qt/window_metrics.h"
#include "terminal/terminal.h"

namespace {

using qs::bench::SilentShell;
using qs::bench::receivedText;

constexpr std::size_t kChunkBytes = 1024;
constexpr std::size_t kTotalBytes = 4 * 1024 * 1024;
constexpr int kExposeTries = 300;

// Counts the terminal's repaints.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : watched_(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == watched_ && e->type() == QEvent::Paint) ++count;
        return false;
    }
    long count = 0;

private:
    QObject* watched_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    qs::MainThread mainThread;
    SilentShell shell;
    qs::TForm1 form(mainThread, shell, qs::qt::screenMetrics());
    form.endProcess = [](int) {};
    qs::qt::MainWindow window(form);
    window.show();
    for (int i = 0; i < kExposeTries && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);

    const std::string text = receivedText(kTotalBytes);
    std::size_t trims = 0;
    form.Memo1.observeEdits([&](const qs::Memo::Edit& e) {
        if (e.kind == qs::Memo::Edit::Kind::CutFront) ++trims;
    });

    auto* memo = dynamic_cast<QPlainTextEdit*>(window.widgetFor(form.Memo1));
    PaintCounter paints(memo->viewport());

    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < text.size(); at += kChunkBytes) {
        const std::size_t n = std::min(kChunkBytes, text.size() - at);
        form.terminal.ReceiveRouter(reinterpret_cast<const std::uint8_t*>(text.data() + at), n);
        QApplication::processEvents();  // repaints, when one is due
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("chunks: %zu of %zu bytes, trims: %zu, terminal: %zu characters in %d lines, repaints: %ld\n",
                (text.size() + kChunkBytes - 1) / kChunkBytes, kChunkBytes, trims, form.Memo1.text().size(),
                memo->blockCount(), paints.count);
    std::printf("time: %.3f s, %.1f us per chunk\n", seconds,
                seconds * 1e6 / static_cast<double>((text.size() + kChunkBytes - 1) / kChunkBytes));
    std::printf("figure: display_ascii_view_MBps = %.2f MB/s\n", static_cast<double>(text.size()) / 1e6 / seconds);
    std::fflush(stdout);
    // Like the program's own exit: no teardown of the window and the port.
    std::_Exit(0);
}
