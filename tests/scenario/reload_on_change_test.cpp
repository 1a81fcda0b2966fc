// Options, "Reload when the file changes", on the simulated chip: the last
// hex file written anew (in place or by rename) reloads it once it has been
// still for the quiet time, a dump first runs to its end, and a file that
// fails the HEX check sends nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/job_server.h"
#include "scenario/hex_files.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChangedLine = " changed: reloading.";

class ReloadOnChangeScenario : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        path = startFolder + "/app.hex";
        writeTextFile(path, hexImage(pattern(64, 1)));
    }

    // Open at `baudText`, one load through the dialog, then the option on.
    void loadOnceAndWatch(const std::string& baudText = "115200") {
        ASSERT_TRUE(openPort("SIM", baudText));
        shell.answerFile(path);
        form->LoadButton.onClick();
        ASSERT_TRUE(fileLoaderEnded(5s));
        form->Reloadwhenthefilechanges1.onClick();
        ASSERT_TRUE(form->Reloadwhenthefilechanges1.checked());
        shell.clear();
        chip().clearLog();
    }

    std::size_t changedLines() const {
        const std::string text = terminalText();
        std::size_t n = 0;
        for (std::size_t at = text.find(kChangedLine); at != std::string::npos; at = text.find(kChangedLine, at + 1))
            ++n;
        return n;
    }

    bool flashHolds(const std::vector<std::uint8_t>& image) {
        const std::vector<std::uint8_t> flash = chip().memory(sim::Memory::Flash);
        return std::equal(image.begin(), image.end(), flash.begin());
    }

    std::string path;
};

struct Rewrite {
    const char* name;
    std::function<void(const std::string& path, const std::string& text)> write;
};

const Rewrite kRewrites[] = {
    {"in place, in two pieces",
     [](const std::string& path, const std::string& text) {
         std::FILE* f = std::fopen(path.c_str(), "wb");
         ASSERT_NE(f, nullptr);
         const std::size_t half = text.size() / 2;
         std::fwrite(text.data(), 1, half, f);
         std::fflush(f);
         std::fwrite(text.data() + half, 1, text.size() - half, f);
         std::fclose(f);
     }},
    {"a new file renamed over it",
     [](const std::string& path, const std::string& text) {
         writeTextFile(path + ".tmp", text);
         // Replacing, as std::rename does not on Windows.
         std::error_code error;
         std::filesystem::rename(path + ".tmp", path, error);
         ASSERT_FALSE(error) << error.message();
     }},
};

TEST_F(ReloadOnChangeScenario, ANewBuildIsReloadedOnceWhileIdle) {
    loadOnceAndWatch();
    for (const Rewrite& rewrite : kRewrites) {
        SCOPED_TRACE(rewrite.name);
        form->terminal.ClearTerminal();
        const std::vector<std::uint8_t> image = pattern(64, static_cast<unsigned>(changedLines() + 7));
        const unsigned long before = form->hexLoad.startedCount();
        rewrite.write(path, hexImage(image));
        ASSERT_TRUE(pumpUntil([&] { return changedLines() > 0; }, 5s));
        EXPECT_NE(terminalText().find("File " + path + kChangedLine), std::string::npos);
        ASSERT_TRUE(pumpUntil([&] { return form->hexLoad.startedCount() == before + 1; }, 5s));
        ASSERT_TRUE(fileLoaderEnded(10s));
        EXPECT_TRUE(flashHolds(image));
        // RELOAD's erase came first, as Ctrl+R gives it.
        EXPECT_NE(chipReceived().find("K\r"), std::string::npos);
        EXPECT_EQ(changedLines(), 1u);
        chip().clearLog();
    }
}

TEST_F(ReloadOnChangeScenario, ADumpRunsToItsEndBeforeTheReload) {
    loadOnceAndWatch("9600");  // slow enough that the dump outlasts the quiet time
    form->Range_End.setText("3FF");
    form->DumpButton.onClick();
    ASSERT_TRUE(pumpUntil([&] { return form->state.DumpRunning.load(); }));
    const std::vector<std::uint8_t> image = pattern(64, 99);
    writeTextFile(path, hexImage(image));
    ASSERT_TRUE(pumpUntil([&] { return form->reloadOnChange.waiting(); }, 5s));
    EXPECT_TRUE(form->state.DumpRunning.load()) << "the dump ended before the file settled: nothing was tested";
    EXPECT_EQ(changedLines(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return changedLines() > 0; }, 20s));
    EXPECT_FALSE(form->dump.running());
    ASSERT_TRUE(pumpUntil([&] { return !form->hexLoad.running() && !form->state.Busy; }, 20s));
    EXPECT_TRUE(flashHolds(image));
    EXPECT_EQ(changedLines(), 1u);
}

TEST_F(ReloadOnChangeScenario, AFileThatFailsTheCheckSendsNothing) {
    loadOnceAndWatch();
    std::string text = hexImage(pattern(64, 5));
    text[10] = text[10] == '0' ? '1' : '0';  // a wrong checksum
    writeTextFile(path, text);
    ASSERT_TRUE(pumpUntil([&] { return !shell.boxes().empty(); }, 5s));
    EXPECT_EQ(shell.boxes().front().kind, BoxKind::Error);
    EXPECT_NE(terminalText().find("Failed to load invalid HEX file."), std::string::npos);
    EXPECT_EQ(changedLines(), 1u);
    EXPECT_EQ(chipReceived(), "");
    EXPECT_EQ(form->hexLoad.startedCount(), 1u);
}

TEST_F(ReloadOnChangeScenario, WithThePortClosedTheFileIsLeftAlone) {
    loadOnceAndWatch();
    form->ClosePortButton.onClick();
    const unsigned long seen = form->reloadOnChange.changesSeen();
    writeTextFile(path, hexImage(pattern(64, 3)));
    ASSERT_TRUE(pumpUntil([&] { return form->reloadOnChange.changesSeen() > seen; }, 5s));
    EXPECT_EQ(changedLines(), 0u);
    EXPECT_EQ(form->hexLoad.startedCount(), 1u);
    EXPECT_FALSE(form->reloadOnChange.waiting());
}

// CANCEL of the load that a new build waited for cancels the reload too:
// nothing says it reloads, and nothing more is loaded.
TEST_F(ReloadOnChangeScenario, CancelOfTheOperationDropsTheReloadThatWaited) {
    writeTextFile(path, hexImage(pattern(3072, 1)));
    loadOnceAndWatch();
    chip().setFaults({.replyDelay = 20ms});  // 96 records: a load that outlasts the file's quiet time
    shell.answerFile(path);
    form->LoadButton.onClick();
    ASSERT_TRUE(pumpUntil([&] { return !chip().log().recordAnswers.empty(); }));  // the file is read
    writeTextFile(path, hexImage(pattern(64, 2)));
    ASSERT_TRUE(pumpUntil([&] { return form->reloadOnChange.waiting() || !form->hexLoad.running(); }, 10s));
    ASSERT_TRUE(form->reloadOnChange.waiting()) << "the load ended before the file settled: nothing was tested";
    form->ReloadButton.onClick();  // CANCEL
    main.runPending();
    EXPECT_NE(terminalText().find("Operation cancelled."), std::string::npos) << terminalText();
    EXPECT_FALSE(form->reloadOnChange.waiting());
    EXPECT_EQ(changedLines(), 0u) << terminalText();
    EXPECT_EQ(form->hexLoad.startedCount(), 2u);
    EXPECT_FALSE(form->state.Busy.load());
}

// Answers a job as the command line's connection would, keeping the verdict.
class KeptReply final : public JobReply {
public:
    void progress(const JobProgress&) override {}
    void result(const JobResult& r) override { kept = r; }
    std::optional<JobResult> kept;
};

// A new build that settles while a command line's job is between its steps
// (here queued before the job's first step serves the main thread's queue)
// waits for the job's verdict, then reloads.
TEST_F(ReloadOnChangeScenario, AJobBetweenItsStepsIsAnOperationTheReloadWaitsFor) {
    loadOnceAndWatch();
    const std::vector<std::uint8_t> image = pattern(64, 8);
    writeTextFile(path, hexImage(image));
    ASSERT_TRUE(main.waitForWork(5000ms));  // the settled change, not yet run
    JobRequest request;
    request.command = JobCommand::Crc;
    request.port = "SIM";
    request.begin = "0";
    request.end = "3F";
    auto reply = std::make_shared<KeptReply>();
    form->jobs.start(request, reply);
    ASSERT_TRUE(pumpUntil([&] { return reply->kept.has_value(); }, 5s));
    EXPECT_EQ(reply->kept->verdict, JobVerdict::Success);
    EXPECT_EQ(reply->kept->crc.size(), 4u);
    ASSERT_TRUE(pumpUntil([&] { return form->hexLoad.startedCount() == 2; }, 5s)) << terminalText();
    ASSERT_TRUE(fileLoaderEnded(10s));
    EXPECT_TRUE(flashHolds(image));
    EXPECT_EQ(changedLines(), 1u);
}

}  // namespace
}  // namespace qs::test
