// quillstar's own switches: which argument lists open the window (every
// start that worked before) and which answer without one.
#include "qt/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/build_info.h"

namespace qs::test {
namespace {

using qt::CommandLineAction;

// The tests pass hand-built argument lists to the functions that read the command line and compare
// the answers, without opening a window themselves. A case here leaves out the program name, which
// the loop puts in front. The version line is checked in two steps: first the shape of its parts,
// then how they are joined.
struct ActionCase {
    std::vector<const char*> args;  // after the program name
    CommandLineAction expected;
};

TEST(CommandLineTest, OnlyItsOwnSwitchesKeepTheWindowClosed) {
    // Near misses such as "-version" and "--versions" guard the rule that a switch counts only
    // when the whole word matches; other words are passed over, so "--help-path" is found behind
    // "-platform offscreen".
    const std::vector<ActionCase> cases = {
        {{}, CommandLineAction::OpenWindow},
        {{"-platform", "offscreen"}, CommandLineAction::OpenWindow},
        {{"somefile.hex"}, CommandLineAction::OpenWindow},
        {{"-version"}, CommandLineAction::OpenWindow},
        {{"--versions"}, CommandLineAction::OpenWindow},
        {{"--version"}, CommandLineAction::Version},
        {{"-platform", "offscreen", "--help-path"}, CommandLineAction::HelpPath},
        {{"--help"}, CommandLineAction::Usage},
        {{"--help-path", "--version"}, CommandLineAction::HelpPath},  // the first one counts
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"quillstar"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Unlike the argv of main, this list has no null pointer after its last entry, so the
        // callee must stop at argc.
        EXPECT_EQ(qt::commandLineAction(static_cast<int>(argv.size()), argv.data()), c.expected)
            << "with " << c.args.size() << " arguments, the first " << (c.args.empty() ? "-" : c.args[0]);
    }
}

// --exit-when-shown opens the window as any start does, wherever it stands.
TEST(CommandLineTest, ExitWhenShownStillOpensTheWindow) {
    const std::vector<std::vector<const char*>> lists = {
        {"quillstar", "--exit-when-shown"},
        {"quillstar", "-platform", "offscreen", "--exit-when-shown"},
    };
    for (const auto& argv : lists) {
        const int argc = static_cast<int>(argv.size());
        EXPECT_EQ(qt::commandLineAction(argc, argv.data()), CommandLineAction::OpenWindow);
        EXPECT_TRUE(qt::exitWhenShown(argc, argv.data()));
    }
    // A longer word that merely begins with the switch must not count as it.
    const std::vector<const char*> plain = {"quillstar", "--exit-when-shown-not"};
    EXPECT_FALSE(qt::exitWhenShown(static_cast<int>(plain.size()), plain.data()));
}

TEST(CommandLineTest, VersionLineNamesTheProgramVersionAndBuildDay) {
    // regex_match must cover the whole text: "1.2" passes, "1" or "1.2b" does not. The two
    // iterators come from separate calls, so both calls must refer to the same characters.
    EXPECT_TRUE(std::regex_match(buildVersion().begin(), buildVersion().end(), std::regex(R"(\d+(\.\d+)+)")))
        << buildVersion();
    EXPECT_TRUE(std::regex_match(buildDate().begin(), buildDate().end(), std::regex(R"(\d{4}-\d\d-\d\d)")))
        << buildDate();
    // The expected line is put together from the same two functions, so it holds for any build.
    EXPECT_EQ(versionLine("quillstar"),
              "quillstar " + std::string(buildVersion()) + " (built " + std::string(buildDate()) + ")");
}

}  // namespace
}  // namespace qs::test
