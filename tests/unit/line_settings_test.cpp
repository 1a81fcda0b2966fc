// The reset wiring's names and line levels, and the settings file that
// keeps the wiring and the break length.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/settings_file.h"
#include "protocol/reset_wiring.h"

namespace qs {
namespace {

using std::chrono::milliseconds;

// Checks the reset wiring by name and by the levels it drives, then the settings text that stores
// it. The wiring tests give driveResetLines callbacks in place of a port, so what it sets can be
// compared with a table. The settings tests send LineOptions through formatSettings and
// parseSettings, and read hand-written text and a missing file.
TEST(ResetWiring, NamesAndTheLevelsTheyDrive) {
    struct Case {
        const char* name;
        std::optional<bool> dtrWhenHigh;  // nothing: the line is not driven
        std::optional<bool> rtsWhenHigh;
    };
    const Case cases[] = {
        {"dtr", true, std::nullopt},   {"rts", std::nullopt, true},          {"both", true, true},
        {"dtr-inverted", false, std::nullopt}, {"rts-inverted", std::nullopt, false}, {"both-inverted", false, false},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ResetWiring> wiring = resetWiringForName(c.name);
        ASSERT_TRUE(wiring);
        EXPECT_EQ(resetWiringName(*wiring), c.name);
        for (bool high : {true, false}) {
            // Empty until a callback sets them, so a line left alone differs from one driven to
            // false.
            std::optional<bool> dtr, rts;
            const bool reached = driveResetLines(
                *wiring, high, [&](bool l) { return dtr = l, true; }, [&](bool l) { return rts = l, true; });
            // The table holds the level for high only; for low it is the opposite. With
            // dtr-inverted, high gives false == true, so false, and low gives false == false, so
            // true.
            EXPECT_EQ(dtr, c.dtrWhenHigh ? std::optional<bool>(*c.dtrWhenHigh == high) : std::nullopt);
            EXPECT_EQ(rts, c.rtsWhenHigh ? std::optional<bool>(*c.rtsWhenHigh == high) : std::nullopt);
            // This asks whether a level is given, not what it is: both-inverted has false twice
            // and still reaches the lines, and only none does not.
            EXPECT_EQ(reached, c.dtrWhenHigh || c.rtsWhenHigh);
        }
    }
    // Names must match exactly, capitals included.
    for (const char* bad : {"", "DTR", "none-inverted", "dtr-", "cts"}) EXPECT_FALSE(resetWiringForName(bad)) << bad;
}

TEST(ResetWiring, ALineThatCannotBeDrivenIsNoReset) {
    const bool reached =
        driveResetLines(*resetWiringForName("both"), true, [](bool) { return false; }, [](bool) { return false; });
    EXPECT_FALSE(reached);
}

TEST(SettingsFile, RoundTripsEveryWiring) {
    for (const char* name : {"dtr", "rts-inverted", "both", "none"}) {
        SCOPED_TRACE(name);
        // The three times, 40, 123 and 4500, all differ, so two fields swapped on the way would
        // show.
        LineOptions options{*resetWiringForName(name), milliseconds(40)};
        options.wiring.pulse = milliseconds(123);
        options.wiring.loaderWait = milliseconds(4500);
        EXPECT_EQ(parseSettings(formatSettings(options)), options);
    }
}

TEST(SettingsFile, ReadsWhatAPersonWritesAndRefusesWhatItCannotRead) {
    struct Case {
        const char* text;
        bool readable;
    };
    // Line ends may be LF or CR LF, and blanks around names and values do not matter. A number
    // must fill its whole value, so 20x is refused, and one out of range is refused rather than
    // cut down to fit.
    const Case cases[] = {
        {"", true},
        {"# only a comment\n\n", true},
        {"reset-line = rts\r\nbreak-ms=100\r\n", true},
        {"  reset-polarity =  inverted  \n", true},
        {"reset-line = sideways\n", false},
        {"reset-line = rts-inverted\n", false},  // the polarity has its own line
        {"reset-pulse-ms = 0\n", false},
        {"reset-pulse-ms = 5001\n", false},
        {"break-ms = 2001\n", false},
        {"loader-wait-ms = 20x\n", false},
        {"colour = blue\n", false},
        {"reset-line rts\n", false},
        {"\x01\x02\x03", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSettings(c.text).has_value(), c.readable) << c.text;
    const std::optional<LineOptions> partial = parseSettings("reset-line = rts\nbreak-ms=100\n");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->wiring.lines, ResetLines::Rts);
    EXPECT_EQ(partial->breakLength, milliseconds(100));
    EXPECT_EQ(partial->wiring.pulse, ResetWiring{}.pulse);  // not given: the default
}

TEST(SettingsFile, AMissingFileLeavesTheDefaults) {
    LineOptions options;
    EXPECT_EQ(readSettingsFile("/nonexistent-quillstar-folder", options), SettingsRead::Missing);
    // The options held the defaults before the call, so equality shows that it left them alone.
    EXPECT_EQ(options, LineOptions{});
}

}  // namespace
}  // namespace qs
