// The main window: every control, the shared state, and one object per
// subsystem, wired to the controls' events. Everything here runs on the main
// thread unless a member says otherwise.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/window_jobs.h"
#include "hexload/hex_load.h"
#include "hexload/reload.h"
#include "hexload/reload_on_change.h"
#include "loader/app_speed.h"
#include "loader/loader_controls.h"
#include "loader/register_panel.h"
#include "memory/crc.h"
#include "memory/dump_display.h"
#include "memory/erase.h"
#include "memory/memory_range.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "protocol/command_channel.h"
#include "protocol/loader_clock.h"
#include "protocol/loader_commands.h"
#include "protocol/loader_entry.h"
#include "serial/line_control.h"
#include "serial/line_trace.h"
#include "serial/port_devices.h"
#include "serial/port_dialogs.h"
#include "serial/port_names.h"
#include "serial/port_selection.h"
#include "serial/serial_link.h"
#include "terminal/operator_input.h"
#include "terminal/terminal.h"
#include "terminal/terminal_tools.h"
#include "window/app_state.h"
#include "window/busy_state.h"
#include "window/main_controls.h"

namespace qs {

// What the window system tells the window before it is built: how much the
// frame, title bar and menu bar take, the screen's pixels per inch, and
// where the screens are (for the places the preferences file gives).
struct ScreenMetrics {
    int frameWidth = 8;    // outer width minus client width
    int frameHeight = 42;  // outer height minus client height (title and menu bar included)
    int dpi = 96;
    std::vector<Bounds> screens;  // none: not known, every stored place is taken
};

// Whether the window reads the preferences file at start-up and writes it at
// exit. The command line builds windows that never touch it.
enum class PreferencesFile { Used, Untouched };

// A key-down event of the window. A modifier key's own event (Ctrl, Alt,
// AltGr, Shift, Meta pressed by itself) says so: it only prepares a chord.
struct KeyDown {
    int key = 0;  // upper-case letter or digit for those keys; other keys any other code
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool modifierKey = false;
};

class TForm1 : public MainControls {
public:
    static constexpr int kDesignWidth = 640;
    static constexpr int kDesignHeight = 480;
    static constexpr std::size_t kStartDirectoryMax = 249;

    TForm1(MainThread& main, Shell& shell, ScreenMetrics screen = {},
           PreferencesFile preferences = PreferencesFile::Used);
    ~TForm1();

    // Window events
    void FormResize();
    // The window system has told the frame (outer minus client size, the
    // menu bar included, as in ScreenMetrics) only once the window exists:
    // the layout corrections follow it and the layout is applied again.
    void FrameMeasured(int frameWidth, int frameHeight);
    // Every key-down of the window, before the focused control sees it.
    // True when the key is the window's (a colour step, Ctrl+R, Ctrl+F): the
    // view then drops it, so that it is neither sent to the port nor typed
    // into an edit. Ctrl+R and Ctrl+F are the window's also when they do
    // nothing (RELOAD disabled, or the button reads CANCEL).
    bool FormKeyDown(const KeyDown& key);
    void FormClose() { ExitClick(); }
    void ShowHints1Click();
    void Contents1Click();
    void About1Click();
    void ExitClick();

    // How the process ends; tests replace it (the default is std::_Exit).
    std::function<void(int)> endProcess;
    const PreferencesFile preferencesFile;

    MainThread& main;
    Shell& shell;
    AppState state;

    TPortSelectionDialog PortSelectionDialog;
    TNewPortNameDialog NewPortNameDialog;
    TRemovePortNameDialog RemovePortNameDialog;

    // The loader layer's pauses; tests of the window may step it.
    LoaderClock& clock = systemClock();
    ChunkRouter router;
    Terminal terminal;
    SerialLink serial;
    PortSelection ports;
    PortNames portNames;
    PortDevices devices;
    OperatorInput input;
    LineTrace lineTrace;
    CommandChannel channel;
    LoaderEntry entry;
    LoaderCommands commands;
    LoaderControls loader;
    LineControl lineControl;
    RegisterPanel registers;
    BusyState busy;
    MemoryRange range;
    Crc crc;
    Erase erase;
    // After the subsystems it uses, so destroyed before them: a dump still
    // running is cancelled and waited for while they live.
    DumpDisplay dump;
    // Load and Verify with CurrentFileLoader, then RELOAD/CANCEL. Destroyed
    // first: a file loader still running is waited for while all the rest
    // lives.
    HexLoad hexLoad;
    Reload reload;
    // The edit, compile, load loop: reload on a new build, then run it at
    // the firmware's rate.
    ReloadOnChange reloadOnChange;
    AppSpeed appSpeed;
    // Send line, paced sending, find and save; a paced send still running is
    // waited for first.
    TerminalTools tools;
    // The command line's jobs while the window holds the port; first to go.
    WindowJobs jobs;

    static const std::array<Colour, 18> ColourTable;
    int ColourIndex = 0;
    int FrameWidthDelta = 0;
    int FrameHeightDelta = 0;
    int DpiDelta = 0;

private:
    void setFrameDeltas(int frameWidth, int frameHeight);
    void stepColour();
    void wireEvents();
    void wireWindowEvents();
    void wirePortEvents();
    void wireTerminalEvents();
    void wireLoaderEvents();
    void wireLineControlEvents();
    // The settings file's options, or the defaults (a damaged file says so
    // in the terminal).
    void readSettings();
    void wireMemoryEvents();
    void wireLoadEvents();
    void wireLoopEvents();
    // What follows the end of an operation or of a command line's job.
    void handOverOperationEnd();
    void recordStartDirectory();

    // Set false first in the destructor: an operation's end handed over
    // after the window has gone does nothing.
    std::shared_ptr<bool> live_ = std::make_shared<bool>(true);
};

}  // namespace qs
