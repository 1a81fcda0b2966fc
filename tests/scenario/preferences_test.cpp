// Reading the preferences at start-up and writing them at exit.
#include "app/preferences.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "app/window_placement.h"
#include "support/form_fixture.h"
#include "support/linux_only.h"

namespace qs::test {
namespace {

// Starts, exits and restarts the main window in one folder and checks what passes through its
// Quillstar_config file: twelve big-endian integers in 48 bytes for window places and list
// positions, then zero-terminated texts. A test lets ExitClick write the file or writes its bytes
// by hand, calls restart, which destroys the old window first, and compares bounds, lists and
// message boxes. A start that finds no file shows an information box, so an empty box list after a
// restart shows that the file was found. The last three tests make writing hard or impossible and
// look at the boxes shown.
class PreferencesScenario : public FormFixture {
protected:
    std::string configPath() const { return startFolder + "/Quillstar_config"; }

    std::string readConfig() const {
        std::ifstream in(configPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void writeConfig(const std::string& bytes) const { std::ofstream(configPath(), std::ios::binary) << bytes; }

    // A new window started in the same folder, as the next run would be.
    std::unique_ptr<TForm1> restart(const ScreenMetrics& screen = {}) {
        // The old window and its message boxes go before the new window is built, so box counts
        // after a restart cover the new start alone.
        form.reset();
        shell.clear();
        auto next = std::make_unique<TForm1>(main, shell, screen);
        // ExitClick then leaves its code in the fixture's exitCode. The hook belongs to the
        // window, so each new window needs it set again.
        next->endProcess = [this](int code) { exitCode = code; };
        return next;
    }
};

TEST_F(PreferencesScenario, FirstStartShowsTheNoteAndDefaults) {
    form = restart();
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Information);
    EXPECT_EQ(shell.boxes()[0].text,
              "Note: Information on constructing the PC to TX9Q52 interface, as well as supported crystal "
              "frequencies, is contained in the Help file.");
    auto& names = form->PortSelectionDialog.PortSelectionBox;
    EXPECT_EQ(names.items(), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
    EXPECT_EQ(names.selectedText(), "COM1");
    EXPECT_EQ(form->PortSelectionDialog.BaudSelectionBox.selectedText(), "9600");
    EXPECT_EQ(form->Form1.bounds(), (Bounds{429, 197, 640, 480}));
}

TEST_F(PreferencesScenario, AFolderOfThatNameCountsAsNoFile) {
    // The path exists but holds no bytes to read, so the start must take the same way as with no
    // file: the note and the four default ports.
    std::filesystem::create_directory(configPath());
    form = restart();
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Information);
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.items().size(), 4u);
}

TEST_F(PreferencesScenario, ARunRoundTripsThroughTheFile) {
    form->Form1.setBounds({-8, 30, 700, 500});
    form->PortSelectionDialog.form.setBounds({50, 60, 313, 232});
    form->PortSelectionDialog.PortSelectionBox.addItem("SIM");
    // SIM was added behind COM1 to COM4, so it has position 4. The file keeps the position, not
    // the name, of the selected port.
    form->PortSelectionDialog.PortSelectionBox.setItemIndex(4);
    form->PortSelectionDialog.BaudSelectionBox.setItemIndex(0);
    form->state.FileDirectory = "/tmp/hex";
    form->state.LastHexFile = "/tmp/hex/a.hex";
    form->ExitClick();
    EXPECT_EQ(exitCode, 0);
    std::string bytes = readConfig();
    // 48 bytes of integers plus at least one terminator each for the two folders and the last hex
    // file make 51.
    EXPECT_GE(bytes.size(), 51u);
    // The main window's left edge comes first, high byte first: -8 is 0xFFFFFFF8 in two's
    // complement. The explicit length belongs to the byte string, not to a text.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFF\xFF\xF8", 4));

    form = restart();
    EXPECT_TRUE(shell.boxes().empty());
    EXPECT_EQ(form->Form1.bounds(), (Bounds{-8, 30, 700, 500}));
    EXPECT_EQ(form->PortSelectionDialog.form.bounds().left, 50);
    EXPECT_EQ(form->PortSelectionDialog.form.bounds().top, 60);
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.selectedText(), "SIM");
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port SIM at baudrate 115200");
    EXPECT_EQ(form->state.FileDirectory, "/tmp/hex");
    EXPECT_EQ(form->state.LastHexFile, "/tmp/hex/a.hex");
}

struct Corner {
    int left, top;
    friend bool operator==(const Corner&, const Corner&) = default;
};

// The file stores only the top left corner of each dialog and no size, so corners are what the
// tests compare for them.
Corner cornerOf(const Form& f) { return {f.bounds().left, f.bounds().top}; }

// A window whose stored place the screens cannot show takes its design
// place, on its own: the others keep theirs. Places that fit are taken
// exactly as stored, negative ones included. The exit writes back what the
// windows were given.
TEST_F(PreferencesScenario, StoredPlacesTheScreensCannotShowGiveWayToTheDesignPlaces) {
    ScreenMetrics screen;
    // One fixed screen, so that which places fit does not depend on the machine running the test.
    screen.screens = {{0, 0, 1920, 1080}};
    const Bounds design{429, 197, 640, 480};
    const Corner dialogDesign{0, 0};
    using F = PreferencesRecord;
    struct Case {
        const char* what;
        std::size_t length;  // of the file; 0: the whole record
        Bounds main;         // as stored: left, top, width, height
        Corner select, add, remove;
        Bounds mainShown;
        Corner selectShown, addShown, removeShown;
    };
    // Three corners that fit, all different and with left unlike top, so that swapped dialogs or
    // swapped coordinates fail the comparison.
    const Corner a{100, 120}, b{300, 320}, c{500, 520};
    // Each row breaks one rule or just keeps it. With top -400 and height 480 the lowest 80 pixels
    // would still show, but the title bar would not, so the design place is taken. Maximised at -8
    // with width 1936, the window reaches 8 pixels past both sides of a 1920 screen and is kept.
    // INT_MAX and INT_MIN are there for the sums: adding a width to INT_MAX does not fit in an
    // int.
    const Case cases[] = {
        {"48 bytes, outer size 2,000,000,000", 48, {100, 100, 2000000000, 2000000000}, a, b, c, design, a, b, c},
        {"-8 at the left edge", 0, {-8, 30, 700, 500}, a, b, c, {-8, 30, 700, 500}, a, b, c},
        {"maximised at -8, -8", 0, {-8, -8, 1936, 1056}, a, b, c, {-8, -8, 1936, 1056}, a, b, c},
        {"millions of pixels to the right", 0, {5000000, 100, 640, 480}, a, b, c, design, a, b, c},
        {"title bar above the screen", 0, {100, -400, 640, 480}, a, b, c, design, a, b, c},
        {"smaller than a title bar", 0, {100, 100, 10, 5}, a, b, c, design, a, b, c},
        {"negative size", 0, {100, 100, -640, -480}, a, b, c, design, a, b, c},
        {"one dialog far away", 0, design, a, {-3000000, 7}, c, design, a, dialogDesign, c},
        {"every dialog far away",
         0,
         design,
         {INT_MAX, INT_MAX},
         {INT_MIN, 0},
         {0, -1000},
         design,
         dialogDesign,
         dialogDesign,
         dialogDesign},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PreferencesRecord r;
        // The file's order differs from that of Bounds and Corner: height comes before width, and
        // for the dialogs top before left. The row {-8, 30, 700, 500} is thus stored as -8, 30,
        // 500, 700. The last two integers are the baud and port positions.
        r.fields = {k.main.left,
                    k.main.top,
                    k.main.height,
                    k.main.width,
                    k.select.top,
                    k.select.left,
                    k.add.top,
                    k.add.left,
                    k.remove.top,
                    k.remove.left,
                    6,
                    0};
        r.hasTexts = true;
        r.portNames = {"COM1"};
        const std::string bytes = encodePreferences(r);
        // A length of 48 cuts the file right behind the integers, so the places must be judged
        // without any texts; 0 keeps the whole record.
        writeConfig(k.length ? bytes.substr(0, k.length) : bytes);

        form = restart(screen);
        EXPECT_EQ(form->Form1.bounds(), k.mainShown);
        EXPECT_EQ(cornerOf(form->PortSelectionDialog.form), k.selectShown);
        EXPECT_EQ(cornerOf(form->NewPortNameDialog.form), k.addShown);
        EXPECT_EQ(cornerOf(form->RemovePortNameDialog.form), k.removeShown);

        form->ExitClick();
        auto written = decodePreferences(readConfig());
        // Must stop the test here on failure, because the next line dereferences the result.
        ASSERT_TRUE(written);
        const auto& v = written->fields;
        // Put back into the order of Bounds. The expected value is the place shown, so a rejected
        // place must not survive in the file. The outer parentheses keep the macro from splitting
        // the braces at their commas.
        EXPECT_EQ((Bounds{v[F::MainLeft], v[F::MainTop], v[F::MainWidth], v[F::MainHeight]}), k.mainShown);
        EXPECT_EQ((Corner{v[F::SelectLeft], v[F::SelectTop]}), k.selectShown);
        EXPECT_EQ((Corner{v[F::AddLeft], v[F::AddTop]}), k.addShown);
        EXPECT_EQ((Corner{v[F::RemoveLeft], v[F::RemoveTop]}), k.removeShown);
    }
}

// Files of random bytes: every window ends at its stored place or at its
// design place, and never larger than the screen or away from it.
TEST_F(PreferencesScenario, RandomFilesLeaveEveryWindowOnTheScreen) {
    ScreenMetrics screen;
    screen.screens = {{0, 0, 1920, 1080}};
    const Bounds design{429, 197, 640, 480};
    // The fixed seed repeats the same engine sequence on every run, so a failing run number can be
    // looked at again.
    std::mt19937 random(48);
    // At least 48 bytes, so that the twelve integers are complete and decoding them below must
    // succeed.
    std::uniform_int_distribution<std::size_t> length(48, 5000);
    std::uniform_int_distribution<int> byte(0, 255);
    // Width and left are bounded before they are added, and top before the title bar height, so a
    // huge stored value ends the test early instead of overflowing the sum. The size may exceed
    // the screen by the overhang on both sides.
    auto onScreen = [](const Bounds& w) {
        return w.width <= 1920 + 2 * kMaximisedOverhang && w.height <= 1080 + 2 * kMaximisedOverhang && w.left < 1920 &&
               w.left + w.width > 0 && w.top < 1080 && w.top + kTitleBarHeight > 0;
    };
    for (int run = 0; run < 64; ++run) {
        std::string bytes(length(random), '\0');
        for (char& ch : bytes) ch = static_cast<char>(byte(random));
        // Now and then a plausible main window place, so that some are taken.
        if (run % 4 == 0) bytes.replace(0, 16, std::string("\0\0\0\x20\0\0\0\x40\0\0\x01\x80\0\0\x02\x00", 16));
        writeConfig(bytes);
        form = restart(screen);
        SCOPED_TRACE(run);
        const auto stored = decodePreferences(bytes);
        ASSERT_TRUE(stored);
        using F = PreferencesRecord;
        const auto& v = stored->fields;
        const Bounds shown = form->Form1.bounds();
        // Random integers rarely make a place that fits, so both outcomes are allowed here; what
        // is ruled out is a mixture, such as a stored corner with the design size.
        EXPECT_TRUE(shown == design ||
                    shown == (Bounds{v[F::MainLeft], v[F::MainTop], v[F::MainWidth], v[F::MainHeight]}));
        EXPECT_TRUE(onScreen(shown));
        if (run % 4 == 0) {
            // The sixteen bytes put in above read 0x20, 0x40, 0x180 and 0x200: left 32, top 64,
            // height 384, width 512. This place fits, so falling back to the design place would be
            // wrong in these runs.
            EXPECT_EQ(shown, (Bounds{32, 64, 512, 384}));
        }
        for (const Form* d :
             {&form->PortSelectionDialog.form, &form->NewPortNameDialog.form, &form->RemovePortNameDialog.form})
            EXPECT_TRUE(onScreen(d->bounds())) << d->name();
    }
}

TEST_F(PreferencesScenario, ShortFilesGiveDefaultsOrGeometry) {
    // Too short for the twelve integers, so none of them is used. The file does exist, though, and
    // so the note stays away while the defaults apply.
    writeConfig(std::string(20, '\0'));
    form = restart();
    EXPECT_TRUE(shell.boxes().empty());
    EXPECT_EQ(form->Form1.bounds(), (Bounds{429, 197, 640, 480}));
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.items().size(), 4u);

    // Every integer has its low byte last: index 3 is the low byte of the first one, and index 10
    // the second lowest of the third, where 2 counts 2 * 256 = 512. The dialog places stay 0, 0.
    std::string geometry(48, '\0');
    geometry[3] = 10;  // left
    geometry[7] = 20;  // top
    geometry[10] = 2;  // height 512
    geometry[14] = 3;  // width 768
    geometry[43] = 1;  // baud position 1
    geometry[47] = 2;  // port position 2
    writeConfig(geometry + "\0");
    form = restart();
    EXPECT_EQ(form->Form1.bounds(), (Bounds{10, 20, 768, 512}));
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.items(),
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
    // Without stored texts the default names are listed, and the stored position still applies to
    // them: position 2 is the third name.
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.selectedText(), "COM3");
    EXPECT_EQ(form->PortSelectionDialog.BaudSelectionBox.selectedText(), "57600");
}

TEST_F(PreferencesScenario, EmptyPortListStaysEmpty) {
    form->PortSelectionDialog.PortSelectionBox.setItems({});
    form->ExitClick();
    // The integers, the two folders "." and an empty last hex file.
    EXPECT_EQ(readConfig(), readConfig().substr(0, 48) + std::string(".\0.\0\0", 5));
    form = restart();
    // A record whose texts hold no port names is not the same as one without texts, which gets
    // COM1 to COM4 back.
    EXPECT_TRUE(form->PortSelectionDialog.PortSelectionBox.items().empty());
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.itemIndex(), -1);
    // The two blanks surround the empty port name.
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port  at baudrate 9600");
}

TEST_F(PreferencesScenario, PositionsOutsideTheListsSelectNothing) {
    form->ExitClick();
    std::string bytes = readConfig();
    // Bytes 40 to 43 are the baud position, here 0x40 = 64 and past the end of its list; bytes 44
    // to 47 are the port position, here -1.
    bytes.replace(40, 8, std::string("\x00\x00\x00\x40\xFF\xFF\xFF\xFF", 8));
    writeConfig(bytes);
    form = restart();
    EXPECT_EQ(form->PortSelectionDialog.BaudSelectionBox.itemIndex(), -1);
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.itemIndex(), -1);
    // With no baud rate selected the caption shows 0, and the port name is empty.
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port  at baudrate 0");
}

TEST_F(PreferencesScenario, ChangingTheWorkingDirectoryDoesNotMoveTheFile) {
    std::filesystem::create_directory(startFolder + "/elsewhere");
    // Moved after the window was made, so a path built from the working directory at exit would
    // end up in the wrong folder.
    std::filesystem::current_path(startFolder + "/elsewhere");
    form->ExitClick();
    EXPECT_TRUE(std::filesystem::exists(configPath()));
    EXPECT_FALSE(std::filesystem::exists(startFolder + "/elsewhere/Quillstar_config"));
}

TEST_F(PreferencesScenario, AFailedWriteKeepsTheOldFile) {
    SKIP_UNLESS_LINUX("a file size limit (RLIMIT_FSIZE) fails the write");
#ifndef _WIN32
    const std::string old = "old preferences, byte for byte: \x01\x02\x03";
    // Written before the limit drops, since this text is itself longer than 8 bytes.
    writeConfig(old);
    // Let no file grow past 8 bytes (this holds for root as well).
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered; the hard one stays, so an ordinary user can raise it again
    // afterwards.
    tiny.rlim_cur = 8;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // program can report.
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    form->ExitClick();
    // Restored before any check, because the limit holds for the whole process, including test
    // output sent to a file. The signal stays ignored until the limit is back.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Warning);
    EXPECT_EQ(shell.boxes()[0].text,
              "Could not save preferences!\r\nDefault preferences will be loaded on next start-up");
    EXPECT_EQ(readConfig(), old);
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(startFolder)) ++files;
    EXPECT_EQ(files, 1);
#endif
}

TEST_F(PreferencesScenario, AStartFolderTooLongToNameStillGetsTheFile) {
    SKIP_UNLESS_LINUX("folders deeper than PATH_MAX");
#ifndef _WIN32
    form.reset();
    // Deeper than PATH_MAX, so reached and left one level at a time.
    const std::string level(200, 'd');
    // 25 levels of 200 characters and a slash make 5025, more than the 4096 of PATH_MAX on Linux.
    constexpr int kLevels = 25;
    // Cleans up in its destructor, so a failed ASSERT that leaves the test early also climbs back
    // out. The preferences file goes first, since rmdir removes only empty folders, and a failed
    // step ends the climb rather than removing something from the wrong folder.
    struct Descent {
        // A reference is enough: the string is declared before this object and so destroyed after
        // it.
        const std::string& level;
        int depth = 0;
        ~Descent() {
            ::unlink(kPreferencesFileName);
            for (; depth > 0; --depth)
                if (::chdir("..") != 0 || ::rmdir(level.c_str()) != 0) break;
        }
    } descent{level};
    for (; descent.depth < kLevels; ++descent.depth) {
        ASSERT_EQ(::mkdir(level.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(level.c_str()), 0);
    }

    form = restart();
    form->ExitClick();
    ASSERT_EQ(shell.boxes().size(), 1u);  // the start-up note, no warning
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Information);
    // Checked by its bare name from inside the folder, as the full path would be too long for the
    // call.
    EXPECT_EQ(::access(kPreferencesFileName, R_OK), 0);
    form = restart();
    EXPECT_TRUE(shell.boxes().empty());
#endif
}

TEST_F(PreferencesScenario, FolderThatCannotBeWrittenShowsTheWarning) {
    // Set after the start, so only the write at exit meets the missing folder.
    form->state.StartDirectory = startFolder + "/missing-folder";
    form->ExitClick();
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Warning);
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace qs::test
