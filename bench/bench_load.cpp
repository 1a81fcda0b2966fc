// End-to-end load of a 16 KiB image (512 records of 32 data bytes) into the
// simulated chip: a whole main window on the SIM port, its receive thread,
// the router and the file loader, with this thread pumping the main-thread
// hand-overs and a shell whose file dialog answers with the image's file.
// The time from the Load click to the worker's end is compared with the
// time the bytes need on the wire: every character of the normalised text
// and of the load command with its CR LF, plus the answer letters, at ten
// bit times each. The same load then runs behind the SIM port's USB adapter
// model (its latency timer at 16 ms, then the low-latency mode the open path
// asks for), and on the plain SIM port at 921600 baud. The 115200 load also
// runs with the byte trace on (Debug, Trace to file), every line flushed.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "hexload/file_loader.h"
#include "load_image.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "sim/sim_port.h"
#include "sim/tx9q52.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kBitsPerCharacter = 10;  // 8N1
constexpr int kRunsAtFastRate = 3;     // the median is reported
constexpr auto kOpenTimeout = 5s;
constexpr std::string_view kLoadCommandSent = "L\r\n";

// The file dialog answers with one path; boxes are reported, not shown.
class BenchShell : public qs::Shell {
public:
    std::string file;
    int boxes = 0;
    void messageBox(qs::BoxKind, const std::string& text) override {
        ++boxes;
        std::fprintf(stderr, "message box: %s\n", text.c_str());
    }
    std::optional<std::string> chooseFile(const std::string&) override { return file; }
    std::optional<std::string> chooseSaveFile(const std::string&) override { return std::nullopt; }
    void showHelp(const std::string&) override {}
    void beep() override {}
};

// Runs hand-overs until done() or the deadline; returns done().
template <class Pred>
bool pumpUntil(qs::MainThread& main, Pred done, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        main.runPending();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        main.waitForWork(5ms);
    }
}

struct Run {
    double seconds = 0;
    double wireSeconds = 0;
    bool ok = false;
};

Run loadOnce(qs::TForm1& form, qs::MainThread& main, const std::vector<std::uint8_t>& image, std::size_t textLength,
             std::size_t records, int baud, const qs::sim::AnswerForm& answerForm = {}) {
    qs::sim::Tx9q52& chip = qs::sim::simChip();
    chip.resetForTest();  // erased flash; the line's character time stays
    chip.setAnswerForm(answerForm);
    form.terminal.ClearTerminal();
    const auto start = Clock::now();
    form.LoadButton.onClick();
    const bool ended = pumpUntil(
        main,
        [&] {
            qs::FileLoader* loader = form.hexLoad.currentFileLoader();
            return loader && loader->finished();
        },
        10min);
    const auto end = Clock::now();
    main.runPending();

    Run run;
    run.seconds = std::chrono::duration<double>(end - start).count();
    const double characters = static_cast<double>(textLength + kLoadCommandSent.size() + records);
    run.wireSeconds = characters * kBitsPerCharacter / baud;
    const auto flash = chip.memory(qs::sim::Memory::Flash);
    run.ok = ended && form.Memo1.text().find("Done loading file.") != std::string::npos &&
             std::equal(image.begin(), image.end(), flash.begin()) &&
             chip.log().recordAnswers == std::string(records, 'G');
    return run;
}

// Closes the port and opens it again at the selected rate, so that the SIM
// port takes the adapter model set now.
bool reopen(qs::TForm1& form, qs::MainThread& main) {
    form.ClosePortButton.onClick();
    if (!pumpUntil(
            main, [&] { return !form.serial.portOpen(); }, kOpenTimeout))
        return false;
    form.OpenPortButton.onClick();
    return pumpUntil(
        main, [&] { return form.serial.portOpen(); }, kOpenTimeout);
}

}  // namespace

int main() {
    // A folder of its own: no preferences file is read or left behind.
    std::string folder = (std::filesystem::temp_directory_path() / "quillstar-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::current_path(folder);

    const bench::LoadImage load = bench::makeLoadImage();
    const std::vector<std::uint8_t>& image = load.bytes;
    const std::string& text = load.text;
    const std::size_t records = load.records;
    const std::string path = folder + "/image16k.hex";
    std::ofstream(path, std::ios::binary) << text;

    qs::MainThread main;
    BenchShell shell;
    shell.file = path;
    int exitCode = -1;
    {
        qs::TForm1 form(main, shell);
        form.endProcess = [&](int code) { exitCode = code; };
        main.runPending();
        shell.boxes = 0;  // the first-run note about the help file

        auto& ports = form.PortSelectionDialog.PortSelectionBox;
        ports.addItem("SIM");
        ports.setItemIndex(static_cast<int>(ports.items().size()) - 1);
        auto& rates = form.PortSelectionDialog.BaudSelectionBox;
        for (std::size_t i = 0; i < rates.items().size(); ++i)
            if (rates.items()[i] == "115200") rates.setItemIndex(static_cast<int>(i));
        form.OpenPortButton.onClick();
        if (!pumpUntil(
                main, [&] { return form.serial.portOpen(); }, kOpenTimeout)) {
            std::fprintf(stderr, "the SIM port did not open\n");
            return 1;
        }
        pumpUntil(
            main, [] { return false; }, 50ms);  // let the receive thread settle

        std::vector<double> ratios;
        for (int i = 0; i < kRunsAtFastRate; ++i) {
            const Run run = loadOnce(form, main, image, text.size(), records, 115200);
            if (!run.ok || shell.boxes != 0) {
                std::fprintf(stderr, "load at 115200 failed\n%s\n", form.Memo1.text().c_str());
                return 1;
            }
            std::printf("115200 baud run %d: %.3f s, wire %.3f s\n", i + 1, run.seconds, run.wireSeconds);
            ratios.push_back(run.seconds / run.wireSeconds);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("figure: load_16KiB_115200_wire_ratio = %.3f x\n", ratios[ratios.size() / 2]);

        // A loader that ends load mode with its prompt alone, no 'G'.
        std::vector<double> promptAloneRatios;
        for (int i = 0; i < kRunsAtFastRate; ++i) {
            const Run run = loadOnce(form, main, image, text.size(), records, 115200,
                                     {.endRecord = qs::sim::EndRecordAnswer::PromptAlone});
            if (!run.ok || shell.boxes != 0) {
                std::fprintf(stderr, "load at 115200 (end record answered by the prompt) failed\n%s\n",
                             form.Memo1.text().c_str());
                return 1;
            }
            promptAloneRatios.push_back(run.seconds / run.wireSeconds);
        }
        std::sort(promptAloneRatios.begin(), promptAloneRatios.end());
        std::printf("figure: load_16KiB_115200_prompt_alone_wire_ratio = %.3f x\n",
                    promptAloneRatios[promptAloneRatios.size() / 2]);

        const std::string tracePath = folder + "/load.trace";
        std::vector<double> tracedRatios;
        for (int i = 0; i < kRunsAtFastRate; ++i) {
            if (!form.serial.trace().start(tracePath)) {
                std::fprintf(stderr, "could not create %s\n", tracePath.c_str());
                return 1;
            }
            const Run run = loadOnce(form, main, image, text.size(), records, 115200);
            form.serial.trace().stop();
            if (!run.ok || shell.boxes != 0 || std::filesystem::file_size(tracePath) < text.size()) {
                std::fprintf(stderr, "traced load at 115200 failed\n%s\n", form.Memo1.text().c_str());
                return 1;
            }
            tracedRatios.push_back(run.seconds / run.wireSeconds);
        }
        std::sort(tracedRatios.begin(), tracedRatios.end());
        std::printf("traced: %.1f KiB of trace a load\n",
                    static_cast<double>(std::filesystem::file_size(tracePath)) / 1024.0);
        std::printf("figure: load_16KiB_115200_traced_wire_ratio = %.3f x\n",
                    tracedRatios[tracedRatios.size() / 2]);

        if (form.serial.ChangeBaudRate(9600) != 9600) {
            std::fprintf(stderr, "could not change to 9600 baud\n");
            return 1;
        }
        const Run slow = loadOnce(form, main, image, text.size(), records, 9600);
        if (!slow.ok || shell.boxes != 0) {
            std::fprintf(stderr, "load at 9600 failed\n");
            return 1;
        }
        std::printf("9600 baud: %.3f s, wire %.3f s\n", slow.seconds, slow.wireSeconds);
        std::printf("figure: load_16KiB_9600_wire_ratio = %.3f x\n", slow.seconds / slow.wireSeconds);

        struct AdapterRun {
            const char* figure;
            qs::sim::UsbAdapterModel model;
        };
        const AdapterRun adapters[] = {
            {"load_16KiB_115200_usb16ms_wire_ratio", {.hasLowLatencyMode = false}},
            {"load_16KiB_115200_usblowlat_wire_ratio", {.hasLowLatencyMode = true}},
        };
        for (const AdapterRun& adapter : adapters) {
            qs::sim::setSimAdapterModel(adapter.model);
            const Run run = reopen(form, main) ? loadOnce(form, main, image, text.size(), records, 115200) : Run{};
            if (!run.ok || shell.boxes != 0) {
                std::fprintf(stderr, "load behind the adapter model failed (%s)\n", adapter.figure);
                return 1;
            }
            std::printf("figure: %s = %.3f x\n", adapter.figure, run.seconds / run.wireSeconds);
        }

        qs::sim::setSimAdapterModel(std::nullopt);
        constexpr int kFastestRate = 921600;
        if (!reopen(form, main) || form.serial.ChangeBaudRate(kFastestRate) != kFastestRate) {
            std::fprintf(stderr, "could not reopen at %d baud\n", kFastestRate);
            return 1;
        }
        std::vector<double> fastRatios;
        for (int i = 0; i < kRunsAtFastRate; ++i) {
            const Run run = loadOnce(form, main, image, text.size(), records, kFastestRate);
            if (!run.ok || shell.boxes != 0) {
                std::fprintf(stderr, "load at %d failed\n", kFastestRate);
                return 1;
            }
            fastRatios.push_back(run.seconds / run.wireSeconds);
        }
        std::sort(fastRatios.begin(), fastRatios.end());
        std::printf("figure: load_16KiB_921600_wire_ratio = %.3f x\n", fastRatios[fastRatios.size() / 2]);
    }

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("figure: load_peak_rss_MiB = %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);

    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
