/*
 * Gives the main window its starting state: positions, captions, fonts, enabled flags and the menu
 * tree. The constructor does this through place() for controls and menu() for menu items, then
 * adjusts single properties that these helpers do not take. registerLabels() and registerEdits()
 * return arrays in the same register order, which lets one loop lay out the whole register panel.
 * Menus refer to their items by address, as members of this same object, and checkRadio() walks
 * those lists to move a check mark.
 */
#include "window/main_controls.h"

namespace qs {
namespace {

Font sans(int px, bool bold = false) { return Font{"MS Sans Serif", px, bold, Colour::windowText()}; }

// Labels without a given size size themselves to their caption (width 0).
void place(Control& c, const char* caption, Bounds b, bool enabled = true, Font f = sans(11)) {
    c.setCaption(caption);
    c.setBounds(b);
    c.setEnabled(enabled);
    // Replaces the whole font, its colour included, so a special font colour has to be set after
    // place(), as for ReloadButton.
    c.setFont(f);
}

// Group 0 is the default and stands for no radio group; items that exclude each other share
// another number.
void menu(MenuItem& item, const char* caption, bool enabled = true, bool checked = false, int radioGroup = 0) {
    item.setCaption(caption);
    item.setEnabled(enabled);
    item.setChecked(checked);
    item.radioGroup = radioGroup;
}

}  // namespace

MainControls::MainControls() {
    Form1.setCaption("Quillstar (0.01 Beta)");
    Form1.setBounds({429, 197, 640, 480});
    Form1.setColour(Colour::buttonFace());
    Form1.setFont(sans(11));

    // Starts disabled because no hex file has been loaded yet, the same condition LeaveBusyMode()
    // tests through LastHexFile.
    place(ReloadButton, "RELOAD", {5, 8, 57, 25}, false, sans(12, true));
    ReloadButton.setFontColour(colours::black);  // the RELOAD face is black, as the busy state restores it
    // The line is drawn at the right edge, near x = 65 + 9 = 74, between RELOAD, which ends at 62,
    // and Load, which starts at 82.
    place(Bevel6, "", {65, 0, 9, 35});
    Bevel6.shape = Bevel::Shape::RightLine;
    place(LoadButton, "Load", {82, 8, 50, 25}, false);
    place(VerifyButton, "Verify", {132, 8, 50, 25}, false);
    place(EraseButton, "Erase", {182, 8, 50, 25}, false);
    place(Label4, "Memory Type:", {242, 0, 0, 0});
    // "Flash" has to agree with the initial AppState::memoryType and with the item checked under
    // MemoryType1 below.
    place(Label_MemoryType, "Flash", {242, 14, 45, 20}, false, sans(16, true));
    Label_MemoryType.setHint("Double click to change to External");
    Label_MemoryType.setShowHint(true);
    place(DumpButton, "Dump", {338, 5, 50, 25}, false);
    place(DisplayButton, "Display", {388, 5, 50, 25}, false);
    place(CRCButton, "CRC", {438, 5, 50, 25}, false);
    place(Label3, "Range:", {489, 8, 0, 0}, true, sans(16, true));
    place(Label1, "Begin", {548, 0, 0, 0});
    place(Label2, "End", {590, 0, 0, 0});
    place(Range_Begin, "0", {548, 12, 35, 21});
    place(Range_End, "3FFF", {590, 12, 35, 21});
    // The line falls at the bottom edge, near y = 28 + 9 = 37, just above the register labels at
    // 40.
    place(Bevel5, "", {0, 28, 625, 9});
    Bevel5.shape = Bevel::Shape::BottomLine;

    // Entry i of the names and of both position tables belongs to element i of registerLabels()
    // and registerEdits(); a new or moved register must change in all of them.
    static constexpr const char* kRegisterNames[kRegisterCount] = {"LB", "OCR", "ACON", "CKCON", "PMR",
                                                                   "P0", "P1",  "P2",   "P3",    "FCNTL"};
    static constexpr int kLabelLefts[kRegisterCount] = {16, 64, 114, 162, 224, 286, 340, 394, 448, 486};
    // The fields stand 54 apart and are 40 wide, leaving gaps of 14. The last ends at 493 + 40 =
    // 533, clear of the WRITE button at 545.
    static constexpr int kEditLefts[kRegisterCount] = {7, 61, 115, 169, 223, 277, 331, 385, 439, 493};
    auto labels = registerLabels();
    auto edits = registerEdits();
    for (int i = 0; i < kRegisterCount; ++i) {
        place(*labels[i], kRegisterNames[i], {kLabelLefts[i], 40, 0, 0}, true, sans(15, true));
        labels[i]->centred = true;
        // ACON, CKCON and PMR start enabled; the port opening enables the rest.
        place(*edits[i], "", {kEditLefts[i], 56, 40, 21}, i >= 2 && i <= 4);
    }
    place(WriteRegistersButton, "WRITE", {545, 40, 80, 21}, false);
    place(UpdateRegistersButton, "UPDATE", {545, 64, 80, 21}, false);

    // Ends at y = 88 + 304 = 392, two pixels above the port label; a taller terminal needs the
    // bottom bar moved as well.
    place(Memo1, "", {5, 88, 620, 304}, false, Font{"Lucida Console", 15, false, Colour::windowText()});
    Memo1.setColour(Colour::rgb(255, 255, 255));

    // The fixed size gives the label a place to double-click while its caption is still empty.
    place(Label_PortSetting, "", {5, 394, 213, 16}, true, sans(15, true));
    Label_PortSetting.setHint("Double click to select port and baud rate settings");
    Label_PortSetting.setShowHint(true);
    place(OpenPortButton, "OPEN", {5, 412, 90, 20}, true, sans(12, true));
    place(ClosePortButton, "CLOSE", {104, 412, 90, 20}, false, sans(12, true));
    place(LoaderButton, "Loader", {276, 400, 70, 25}, false);
    place(RunButton, "Run", {355, 400, 70, 25}, false);
    // Each bubble shares its top with the label beside it, 400 for SET and 416 for CLR, so the
    // pairs must move together.
    place(SETDTRBubble, "", {448, 400, 17, 12});
    place(CLRDTRBubble, "", {448, 416, 17, 12});
    place(Label_DTRSET, "DTR SET", {464, 400, 47, 13}, false, sans(12));
    place(Label_DTRCLR, "DTR CLR", {464, 416, 47, 13}, false);
    place(ClearButton, "Clear Window", {545, 400, 80, 25});

    // Placed by TerminalTools when shown.
    for (Control* c : std::initializer_list<Control*>{
             &SendLineModeBox, &SendLineEdit,    &SendLineButton, &FindEdit,     &FindNextButton, &FindPreviousButton,
             &FindCaseButton,  &FindCloseButton, &SETRTSBubble,   &CLRRTSBubble, &Label_RTSSET,   &Label_RTSCLR,
             &BreakButton,     &CTSLamp,         &DSRLamp,        &DCDLamp,      &RILamp,         &Label_CTS,
             &Label_DSR,       &Label_DCD,       &Label_RI}) {
        // Empty bounds are enough while the control is hidden. It is already enabled, so showing
        // it takes only a place and visibility.
        place(*c, "", {}, true);
        c->setVisible(false);
    }
    // These captions must follow the loop, because place() has just set each of them to an empty
    // string.
    SendLineButton.setCaption("Send");
    FindNextButton.setCaption("Next");
    FindPreviousButton.setCaption("Previous");
    FindCloseButton.setCaption("Close");
    Label_RTSSET.setCaption("RTS SET");
    Label_RTSCLR.setCaption("RTS CLR");
    BreakButton.setCaption("Break");
    Label_CTS.setCaption("CTS");
    Label_DSR.setCaption("DSR");
    Label_DCD.setCaption("DCD");
    Label_RI.setCaption("RI");

    menu(File1, "File");
    menu(SendFiletoSerialPort1, "Send File to Serial Port", false);
    menu(LoadFile1, "Load File", false);
    menu(Clearflash1, "Clear flash", false);
    menu(Verifyfile1, "Verify file", false);
    menu(Saveterminal1, "Save terminal...");
    menu(Exit, "Exit");
    // Holds addresses of members, not copies, so the list is valid only while this object lives
    // and stays where it is.
    File1.children = {&SendFiletoSerialPort1, &LoadFile1, &Clearflash1, &Verifyfile1, &Saveterminal1, &Exit};

    menu(Options1, "Options");
    menu(AutoScroll1, "Auto-Scroll", true, true);
    menu(Parsebackspaces1, "Parse backspaces", true, true);
    menu(ShowHints1, "Show Hints", true, true);
    menu(Fixbadchecksumsonload1, "Fix bad checksums on load");
    menu(LoadblindLBonFlashLoads1, "Load blind (LB) on Flash Loads");
    menu(PrintingMode1, "Printing Mode");
    // Exactly one item of a group starts checked. Group 1 is the printing mode and group 2 the
    // memory type.
    menu(ASCII1, "ASCII", true, true, 1);
    menu(HEX1, "HEX", true, false, 1);
    menu(MIXED1, "MIXED", true, false, 1);
    PrintingMode1.children = {&ASCII1, &HEX1, &MIXED1};
    // Disabling the parent item leaves the flags of its three children alone; they are enabled
    // from the start.
    menu(MemoryType1, "Memory Type", false);
    menu(Flash1, "Flash", true, true, 2);
    menu(External1, "External", true, false, 2);
    menu(Encryption1, "Encryption", true, false, 2);
    MemoryType1.children = {&Flash1, &External1, &Encryption1};
    menu(Timestamps1, "Timestamps");
    menu(Sendline1, "Send line");
    menu(Sendpacing1, "Send pacing...");
    // The tab sets off the shortcut text, which Win32 menus show in a column at the right. The
    // caption alone binds no key.
    menu(Find1, "Find...\tCtrl+F");
    menu(Reconnectautomatically1, "Reconnect automatically", true, true);
    menu(Linecontrol1, "Line control");
    menu(Sendbreak1, "Send break");
    menu(Resetwiring1, "Reset wiring...");
    menu(Reloadwhenthefilechanges1, "Reload when the file changes");
    menu(Afteraload1, "After a load: Run at");
    // No children are listed here, unlike the other submenus; the flag tells that they come later.
    Afteraload1.itemsMadeLater = true;
    Options1.children = {&AutoScroll1,
                         &Parsebackspaces1,
                         &ShowHints1,
                         &Fixbadchecksumsonload1,
                         &LoadblindLBonFlashLoads1,
                         &PrintingMode1,
                         &MemoryType1,
                         &Timestamps1,
                         &Sendline1,
                         &Sendpacing1,
                         &Find1,
                         &Reconnectautomatically1,
                         &Linecontrol1,
                         &Sendbreak1,
                         &Resetwiring1,
                         &Reloadwhenthefilechanges1,
                         &Afteraload1};

    menu(Ports1, "Ports");
    menu(Addport1, "Add Port");
    menu(RemovePort1, "Remove Port");
    menu(SelectPort1, "Select Port Settings");
    Ports1.children = {&Addport1, &RemovePort1, &SelectPort1};

    menu(Debug1, "Debug");
    menu(Capturelog1, "Capture log");
    // Nothing is being logged at the start, so there is nothing to stop; Stop tracing below starts
    // disabled for the same reason.
    menu(Stoplogging1, "Stop logging", false);
    menu(DumpDisplaytoFile1, "Dump/Display to File");
    menu(Tracetofile1, "Trace to file...");
    menu(Stoptracing1, "Stop tracing", false);
    Debug1.children = {&Capturelog1, &Stoplogging1, &DumpDisplaytoFile1, &Tracetofile1, &Stoptracing1};

    menu(Help1, "Help");
    menu(Contents1, "Contents");
    menu(About1, "About");
    Help1.children = {&Contents1, &About1};
}

// ACON comes before CKCON here and in registerEdits(). Swapping them in one list only would put a
// register's name over another's field.
std::array<Label*, MainControls::kRegisterCount> MainControls::registerLabels() {
    return {&Label_LB, &Label_OCR, &Label_ACON, &Label_CKCON, &Label_PMR,
            &Label_P0, &Label_P1,  &Label_P2,   &Label_P3,    &Label_FCNTL};
}

std::array<Edit*, MainControls::kRegisterCount> MainControls::registerEdits() {
    return {&Register_LB, &Register_OCR, &Register_ACON, &Register_CKCON, &Register_PMR,
            &Register_P0, &Register_P1,  &Register_P2,   &Register_P3,    &Register_FCNTL};
}

// The item must be among the parent's children: otherwise its whole group ends up unchecked and it
// gets no check itself. With HEX1 and PrintingMode1, ASCII1 and MIXED1 go off and HEX1 goes on,
// while children of another group keep their state.
void MainControls::checkRadio(MenuItem& item, MenuItem& parent) {
    for (MenuItem* sibling : parent.children)
        if (sibling->radioGroup == item.radioGroup) sibling->setChecked(sibling == &item);
}

}  // namespace qs
