/*
 * Builds the main window, connects its controls to the subsystem objects and takes it all down
 * again. The constructor prepares layout corrections, start folder, preferences and settings, and
 * only then attaches the handlers; from there a click goes through a small lambda into the
 * subsystem concerned. Subsystems built without a link to each other meet through callbacks set
 * here, several of which the destructor must clear before the members they reach are gone. The end
 * of an operation or job is posted to the main thread as one step. The window itself handles
 * layout, shortcut keys, hints, help and exit.
 */
#include "app/form1.h"

#include <cstdlib>

#include "app/preferences.h"
#include "app/settings_file.h"
#include "platform/files.h"
#include "protocol/loader_clock.h"

namespace qs {

// Ctrl+Alt steps through these in this order. Two greys occur twice, at positions 0 and 4 and at 8
// and 14, so the place in the cycle cannot be told from the colour shown; ColourIndex keeps it.
const std::array<Colour, 18> TForm1::ColourTable = {
    Colour::rgb(128, 128, 128), Colour::rgb(0, 255, 255), Colour::rgb(0, 0, 0),       Colour::rgb(0, 0, 255),
    Colour::rgb(128, 128, 128), Colour::rgb(255, 0, 255), Colour::rgb(0, 128, 0),     Colour::rgb(0, 255, 0),
    Colour::rgb(192, 192, 192), Colour::rgb(128, 0, 0),   Colour::rgb(0, 0, 128),     Colour::rgb(128, 128, 0),
    Colour::rgb(128, 0, 128),   Colour::rgb(255, 0, 0),   Colour::rgb(192, 192, 192), Colour::rgb(0, 128, 128),
    Colour::rgb(255, 255, 255), Colour::rgb(255, 255, 0)};

// Members are built in the order the class declares them, whatever the order of this list, and
// destroyed in reverse. Many hold references to others, so moving a declaration changes which of
// them exist while another is built or torn down.
TForm1::TForm1(MainThread& mainThread, Shell& shellRef, ScreenMetrics screen, PreferencesFile preferences)
    : endProcess([](int code) { std::_Exit(code); }),
      preferencesFile(preferences),
      main(mainThread),
      shell(shellRef),
      terminal(*this, state, main, shell, router),
      serial(*this, state, main, shell, terminal),
      ports(*this, state, PortSelectionDialog, serial),
      portNames(PortSelectionDialog, NewPortNameDialog, RemovePortNameDialog, shell),
      devices(PortSelectionDialog, portNames, main),
      input(state, shell, terminal, serial),
      lineTrace(*this, state, shell, serial),
      channel(router, serial),
      entry(channel, serial, clock),
      commands(channel, router),
      loader(*this, state, serial, terminal, entry),
      lineControl(*this, terminal, serial, entry),
      registers(*this, shell, terminal, commands),
      busy(*this, state),
      range(*this, state),
      crc(*this, state, main, shell, terminal, commands, busy),
      erase(*this, terminal, commands, busy),
      dump(*this, state, main, shell, terminal, channel, commands, crc, busy),
      hexLoad(FileLoaderLinks{*this, state, main, shell, terminal, serial, channel, entry, commands, clock, busy,
                              registers}),
      reload(*this, state, main, terminal, serial, channel, entry, busy, hexLoad),
      reloadOnChange(*this, state, main, shell, terminal, serial, busy, reload),
      appSpeed(*this, serial, ports, loader, hexLoad),
      tools(TerminalToolLinks{*this, state, main, shell, terminal, serial, input, busy, lineControl}),
      jobs(*this) {
    setFrameDeltas(screen.frameWidth, screen.frameHeight);
    // Must come before readSettings, which looks for the settings file in this folder.
    recordStartDirectory();
    ColourIndex = 0;
    // Filled before the preferences are read, because they select a rate by its index in this
    // list.
    ports.fillBaudRates();
    if (preferencesFile == PreferencesFile::Used) readPreferences(*this, screen.screens);
    readSettings();
    ports.ShowPortSetting(ports.selectedPortName(), ports.selectedRate());
    ports.ColourPortSetting(false);
    // The pixels per inch above 96: 120 gives 24, which FormResize takes off the terminal's
    // height.
    DpiDelta = screen.dpi != 96 ? screen.dpi - 96 : 0;
    wireEvents();
    // Comes last because it needs both frame corrections and DpiDelta, and the preferences may
    // have changed the window's size.
    FormResize();
}

TForm1::~TForm1() {
    *live_ = false;
    // A receive thread that fails to open while the link shuts down must not
    // reach the port controls, which are gone by then.
    serial.onOpenFailed = nullptr;
    // serial is declared before ports, lineControl and jobs, so it outlives them. Its handlers
    // call into all three and must not fire while the members are being destroyed.
    serial.onDisconnected = nullptr;
    serial.onDeviceBack = nullptr;
    serial.onModemLines = nullptr;
    serial.onOpened = nullptr;
    // A worker still running leaves the busy state while the members go;
    // what it would tell has gone before it.
    busy.onLeft = nullptr;
    // Like busy.onLeft, this handler copies live_ in handOverOperationEnd. live_ is declared last
    // and so is the first member destroyed, before jobs and busy.
    jobs.onFinished = nullptr;
    // It asks jobs, which is destroyed before reloadOnChange.
    reloadOnChange.jobRunning = nullptr;
    // It calls appSpeed, which is destroyed before reload.
    reload.beforeReload = nullptr;
}

// Outer size 640 x 480, then how far the client area falls short of the
// design's 632 x 438.
void TForm1::setFrameDeltas(int frameWidth, int frameHeight) {
    // The corrections are zero for a frame of 8 by 42. A frame of 10 by 60 leaves a client area of
    // 630 by 420 and gives 2 and 18, which FormResize subtracts from the outer size; a thinner
    // frame gives negative values.
    FrameWidthDelta = 632 - (kDesignWidth - frameWidth);
    FrameHeightDelta = 438 - (kDesignHeight - frameHeight);
}

void TForm1::FrameMeasured(int frameWidth, int frameHeight) {
    setFrameDeltas(frameWidth, frameHeight);
    FormResize();
}

void TForm1::recordStartDirectory() {
    // Taken once at start, so the preferences and settings are written to this folder even if the
    // process changes its working directory later.
    state.StartDirectory = currentFolder();
    // A longer folder than the record holds is kept whole: cutting it would
    // write the preferences somewhere else.
}

// The handlers keep a plain pointer to this window, so it has to stay at one address for as long
// as a control or subsystem can call them.
void TForm1::wireEvents() {
    wireWindowEvents();
    wirePortEvents();
    wireTerminalEvents();
    wireLoaderEvents();
    wireLineControlEvents();
    wireMemoryEvents();
    wireLoadEvents();
    wireLoopEvents();
}

void TForm1::wireWindowEvents() {
    Exit.onClick = [this] { ExitClick(); };
    ShowHints1.onClick = [this] { ShowHints1Click(); };
    Contents1.onClick = [this] { Contents1Click(); };
    About1.onClick = [this] { About1Click(); };
}

void TForm1::wirePortEvents() {
    // Both buttons that open a port tell lineControl first, then open. Reopening after an unplug
    // goes to ports directly, through onDeviceBack below.
    OpenPortButton.onClick = [this] {
        lineControl.portOpened();
        ports.OpenPortButtonClick();
    };
    ClosePortButton.onClick = [this] { ports.ClosePortButtonClick(); };
    SelectPort1.onClick = [this] { ports.SelectPort1Click(); };
    Label_PortSetting.onDblClick = [this] { ports.Click_PortSettingLabel(); };
    PortSelectionDialog.OpenportButton.onClick = [this] {
        lineControl.portOpened();
        ports.OpenportButtonClick();
    };
    PortSelectionDialog.CloseportButton.onClick = [this] { ports.CloseportButtonClick(); };
    PortSelectionDialog.BaudSelectionBox.onChange = [this] { ports.BaudSelectionBoxChange(); };
    PortSelectionDialog.PortSelectionBox.onChange = [this] { ports.PortSelectionBoxChange(); };
    PortSelectionDialog.OKBtn.onClick = [this] { ports.OKBtnClick(); };
    PortSelectionDialog.DeviceList.onChange = [this] { devices.DeviceListChange(); };
    PortSelectionDialog.AddDeviceButton.onClick = [this] { devices.AddDeviceButtonClick(); };
    // A failed open and a lost connection take the same path as the user's own close, so a change
    // to ClosePortButtonClick affects all three.
    serial.onOpenFailed = [this] { ports.ClosePortButtonClick(); };
    serial.onDisconnected = [this] { ports.ClosePortButtonClick(); };
    serial.onDeviceBack = [this](const std::string& name) { ports.ReopenAfterUnplug(name); };
    Reconnectautomatically1.onClick = [this] { ports.Reconnectautomatically1Click(); };
    Addport1.onClick = [this] { portNames.Addport1Click(); };
    RemovePort1.onClick = [this] { portNames.RemovePort1Click(); };
    NewPortNameDialog.OKBtn.onClick = [this] { portNames.AddOKBtnClick(); };
    NewPortNameDialog.CancelBtn.onClick = [this] { portNames.AddCancelBtnClick(); };
    RemovePortNameDialog.OKBtn.onClick = [this] { portNames.RemoveOKBtnClick(); };
    RemovePortNameDialog.CancelBtn.onClick = [this] { portNames.RemoveCancelBtnClick(); };
}

void TForm1::wireTerminalEvents() {
    ClearButton.onClick = [this] { terminal.ClearButtonClick(); };
    AutoScroll1.onClick = [this] { terminal.AutoScroll1Click(); };
    Parsebackspaces1.onClick = [this] { terminal.Parsebackspaces1Click(); };
    ASCII1.onClick = [this] { terminal.ASCII1Click(); };
    HEX1.onClick = [this] { terminal.HEX1Click(); };
    MIXED1.onClick = [this] { terminal.MIXED1Click(); };
    Memo1.onKeyPress = [this](char& key) { input.EditKeyPress(key); };
    Capturelog1.onClick = [this] { input.Capturelog1Click(); };
    Stoplogging1.onClick = [this] { input.Stoplogging1Click(); };
    SendFiletoSerialPort1.onClick = [this] { input.SendFiletoSerialPort1Click(); };
    Tracetofile1.onClick = [this] { lineTrace.Tracetofile1Click(); };
    Stoptracing1.onClick = [this] { lineTrace.Stoptracing1Click(); };
}

void TForm1::wireLoaderEvents() {
    LoaderButton.onClick = [this] {
        // The port may still be at the rate the firmware runs at, so the loader's rate is restored
        // before the loader is addressed. A reload does the same through beforeReload.
        appSpeed.backToLoaderRate();
        loader.LoaderButtonClick();
    };
    Label_DTRSET.onClick = [this] { loader.Label_DTRSETClick(); };
    Label_DTRCLR.onClick = [this] { loader.Label_DTRCLRClick(); };
    RunButton.onClick = [this] { loader.RunButtonClick(); };
    UpdateRegistersButton.onClick = [this] { registers.UpdateRegistersButtonClick(); };
    WriteRegistersButton.onClick = [this] { registers.WriteRegistersButtonClick(); };
    auto labels = registerLabels();
    auto edits = registerEdits();
    // Label i and edit i belong to the same register, so both arrays need the same order and
    // length. A click on any label runs the same action, while an edit reports its own index,
    // captured by value because i ends with the loop.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i]->onClick = [this] { registers.WriteOrUpdateRegisters(); };
        edits[i]->onChange = [this, i] { registers.RegisterChange(i); };
    }
}

void TForm1::wireLineControlEvents() {
    Linecontrol1.onClick = [this] { lineControl.Linecontrol1Click(); };
    Label_RTSSET.onClick = [this] { lineControl.Label_RTSSETClick(); };
    Label_RTSCLR.onClick = [this] { lineControl.Label_RTSCLRClick(); };
    BreakButton.onClick = [this] { lineControl.BreakButtonClick(); };
    Sendbreak1.onClick = [this] { lineControl.Sendbreak1Click(); };
    Resetwiring1.onClick = [this] { lineControl.Resetwiring1Click(); };
    lineControl.dialog.OKBtn.onClick = [this] { lineControl.ResetWiringOKClick(); };
    lineControl.dialog.CancelBtn.onClick = [this] { lineControl.ResetWiringCancelClick(); };
    // The rows shown below the terminal take from its height, so the layout is computed again when
    // they change.
    lineControl.onRowsChanged = [this] { FormResize(); };
    lineControl.onOptionsChanged = [this](const LineOptions& options) {
        // A window built for the command line must not touch the user's files, so the changed
        // options are not stored there.
        if (preferencesFile != PreferencesFile::Used) return;
        if (!writeSettingsFile(state.StartDirectory, options))
            terminal.AddTerminalLine(std::string("Could not write the settings file ") + kSettingsFileName + ".");
    };
    serial.onModemLines = [this](std::optional<ModemLines> lines) { lineControl.showModemLines(lines); };
}

// For a window that leaves the preferences alone, the first test stops the condition before the
// file is opened, and the default options are applied.
void TForm1::readSettings() {
    LineOptions options;
    if (preferencesFile == PreferencesFile::Used &&
        readSettingsFile(state.StartDirectory, options) == SettingsRead::Damaged)
        terminal.AddTerminalLine(std::string("The settings file ") + kSettingsFileName +
                                 " could not be read: the reset wiring and break length are the defaults.");
    // Runs before wireEvents has set onOptionsChanged, so applying the options at start-up cannot
    // write them straight back to the file.
    lineControl.apply(options);
}

void TForm1::wireMemoryEvents() {
    Range_Begin.onChange = [this] { range.Range_BeginOnChange(); };
    Range_End.onChange = [this] { range.Range_EndOnChange(); };
    Range_Begin.onKeyPress = [this](char& key) { range.Range_BeginKeyPress(key); };
    Range_End.onKeyPress = [this](char& key) { range.Range_EndKeyPress(key); };
    // A double click also brings a click first: the type advances twice.
    Label_MemoryType.onClick = [this] { range.Label_MemoryTypeClick(); };
    Label_MemoryType.onDblClick = [this] { range.Label_MemoryTypeClick(); };
    Flash1.onClick = [this] { range.Flash1Click(); };
    External1.onClick = [this] { range.External1Click(); };
    Encryption1.onClick = [this] { range.Encryption1Click(); };
    Fixbadchecksumsonload1.onClick = [this] { range.Fixbadchecksumsonload1Click(); };
    CRCButton.onClick = [this] { crc.CRCButtonClick(); };
    EraseButton.onClick = [this] { erase.EraseButtonClick(); };
    Clearflash1.onClick = [this] { erase.Clearflash1Click(); };
    DumpButton.onClick = [this] { dump.DumpButtonClick(); };
    DisplayButton.onClick = [this] { dump.DisplayButtonClick(); };
    DumpDisplaytoFile1.onClick = [this] { dump.DumpDisplaytoFile1Click(); };
}

// Load, Verify, RELOAD and CANCEL, and what CANCEL must reach.
void TForm1::wireLoadEvents() {
    LoadButton.onClick = [this] { hexLoad.LoadButtonClick(); };
    VerifyButton.onClick = [this] { hexLoad.VerifyButtonClick(); };
    LoadFile1.onClick = [this] { hexLoad.LoadFile1Click(); };
    Verifyfile1.onClick = [this] { hexLoad.Verifyfile1Click(); };
    LoadblindLBonFlashLoads1.onClick = [this] { hexLoad.LoadblindLBonFlashLoads1Click(); };
    ReloadButton.onClick = [this] { reload.ReloadButtonClick(); };
    // reload is built without links to dump and tools, so its CANCEL reaches their workers through
    // these two calls. The paced send's answer is passed back to reload; the dump gives none.
    reload.cancelDumpAndWait = [this] { dump.cancelAndWait(); };
    reload.cancelPacedSendAndWait = [this] { return tools.sending.cancelAndWait(); };
    // Covers the three kinds of work that can be running: dump, file loader and paced send. A
    // further kind of worker has to be added here, or busy would take it for idle.
    busy.workerRunning = [this] { return dump.running() || hexLoad.running() || tools.sending.running(); };
}

void TForm1::wireLoopEvents() {
    Reloadwhenthefilechanges1.onClick = [this] { reloadOnChange.Reloadwhenthefilechanges1Click(); };
    // The end of an operation and the end of a job both lead to the same hand-over, so either can
    // release a waiting reload.
    busy.onLeft = [this] { handOverOperationEnd(); };
    // A job's verdict ends what a waiting reload waits for too.
    reloadOnChange.jobRunning = [this] { return jobs.running(); };
    jobs.onFinished = [this] { handOverOperationEnd(); };
    serial.onOpened = [this] { jobs.portOpened(ports.selectedPortName()); };
    ports.onClosed = [this] { jobs.portClosed(); };
    reload.beforeReload = [this] { appSpeed.backToLoaderRate(); };
}

void TForm1::handOverOperationEnd() {
    // One hand-over, after the operation's own last steps, in this order:
    // "Run at" may run the chip, and a job's next step or a waiting reload
    // must find it done. Apart, the later ones ran inside the first
    // wherever it served hand-overs, before the port switched.
    main.postToMain([this, live = live_] {
        // The window may have been destroyed between posting and running. The copied pointer keeps
        // the flag readable then, and no member may be used before this test.
        if (!*live) return;
        appSpeed.operationEnded();
        jobs.operationEnded();
        reloadOnChange.operationEnded();
    });
}

// Places controls from the outer window size less the frame corrections, so the bottom rows keep
// their distance from the lower edge and the terminal takes the rest.
void TForm1::FormResize() {
    const Bounds& outer = Form1.bounds();
    const int h = outer.height, w = outer.width;
    // Below the design size nothing is moved: the controls keep their last places instead of
    // overlapping or getting negative heights.
    if (h < kDesignHeight || w < kDesignWidth) return;
    const int dh = FrameHeightDelta, dw = FrameWidthDelta;
    Memo1.setWidth(w - dw - 20);
    // At 640 by 480 with no corrections this gives 304; at 120 dots per inch it gives 280.
    tools.layOut(h - dh - DpiDelta - 176);  // the terminal's height, less the rows shown below it
    // The casts give the list a single element type, since the controls are of different classes.
    for (Control* c :
         {static_cast<Control*>(&SETDTRBubble), static_cast<Control*>(&Label_DTRSET),
          static_cast<Control*>(&LoaderButton), static_cast<Control*>(&RunButton), static_cast<Control*>(&ClearButton)})
        c->setTop(h - dh - 80);
    // The second row sits 16 below the first: 416 against 400 at the design height.
    CLRDTRBubble.setTop(h - dh - 64);
    Label_DTRCLR.setTop(h - dh - 64);
    Label_PortSetting.setTop(h - dh - 86);
    OpenPortButton.setTop(h - dh - 68);
    ClosePortButton.setTop(h - dh - 68);
    Bevel5.setWidth(w - dw - 15);
}

bool TForm1::FormKeyDown(const KeyDown& key) {
    // Pressing Ctrl or Alt is part of the chord, not a press of its own: one
    // press of the chord's key is one colour step, whichever key was held
    // first and wherever the focus is.
    if (key.modifierKey) return false;
    bool taken = false;
    // Any key counts while Ctrl and Alt are held. The tests below still run, so Ctrl+Alt+R steps
    // the colour and also reloads, while Ctrl+Alt+F only steps the colour.
    if (key.ctrl && key.alt) {
        stepColour();
        taken = true;
    }
    // Shift is not looked at, so Ctrl+Shift+R reloads as well.
    if (key.ctrl && key.key == 'R') {
        reload.ReloadShortcut();  // RELOAD, never CANCEL
        taken = true;
    }
    if (key.ctrl && !key.alt && key.key == 'F') {
        tools.FindShortcut();
        taken = true;
    }
    return taken;
}

// Shows the current entry first and then advances, so the first press gives entry 0. After entry
// 17 the index returns to 0, which keeps it within the table on each call.
void TForm1::stepColour() {
    Form1.setColour(ColourTable[static_cast<std::size_t>(ColourIndex)]);
    if (++ColourIndex == static_cast<int>(ColourTable.size())) ColourIndex = 0;
}

void TForm1::ShowHints1Click() {
    // Each of the three is flipped from its own state, so the check mark matches the hints only as
    // long as they start out in agreement.
    ShowHints1.setChecked(!ShowHints1.checked());
    Label_MemoryType.setShowHint(!Label_MemoryType.showHint());
    Label_PortSetting.setShowHint(!Label_PortSetting.showHint());
}

void TForm1::Contents1Click() { shell.showHelp("Quillstar.hlp"); }

void TForm1::About1Click() {
    shell.messageBox(BoxKind::Information, "Quillstar\r\nVersion 0.01 Beta\r\n\r\nDate: March 22, 2001\r\n");
}

void TForm1::ExitClick() {
    // Has to happen here: the default endProcess is std::_Exit, which runs no destructors. A
    // failed write is reported by writePreferences, and the exit goes on regardless.
    if (preferencesFile == PreferencesFile::Used) writePreferences(*this);
    jobs.windowEnding();
    endProcess(0);
}

}  // namespace qs
