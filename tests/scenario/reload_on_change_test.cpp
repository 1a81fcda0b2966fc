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
#include <string>
#include <vector>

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

}  // namespace
}  // namespace qs::test
