// Every control of the main window, with its design position, caption, font
// and start state. The subsystems act on these models; a view mirrors them.
#pragma once

#include <array>

#include "platform/controls.h"

namespace qs {

struct MainControls {
    MainControls();

    Form Form1{"Form1"};

    // Top bar
    Button ReloadButton{"ReloadButton"};
    Bevel Bevel6{"Bevel6"};
    Button LoadButton{"LoadButton"};
    Button VerifyButton{"VerifyButton"};
    Button EraseButton{"EraseButton"};
    Label Label4{"Label4"};
    Label Label_MemoryType{"Label_MemoryType"};
    Button DumpButton{"DumpButton"};
    Button DisplayButton{"DisplayButton"};
    Button CRCButton{"CRCButton"};
    Label Label3{"Label3"};
    Label Label1{"Label1"};
    Label Label2{"Label2"};
    Edit Range_Begin{"Range_Begin"};
    Edit Range_End{"Range_End"};
    Bevel Bevel5{"Bevel5"};

    // Register panel, in register order LB, OCR, ACON, CKCON, PMR, P0..P3, FCNTL
    Label Label_LB{"Label_LB"}, Label_OCR{"Label_OCR"}, Label_ACON{"Label_ACON"}, Label_CKCON{"Label_CKCON"},
        Label_PMR{"Label_PMR"}, Label_P0{"Label_P0"}, Label_P1{"Label_P1"}, Label_P2{"Label_P2"}, Label_P3{"Label_P3"},
        Label_FCNTL{"Label_FCNTL"};
    Edit Register_LB{"Register_LB"}, Register_OCR{"Register_OCR"}, Register_ACON{"Register_ACON"},
        Register_CKCON{"Register_CKCON"}, Register_PMR{"Register_PMR"}, Register_P0{"Register_P0"},
        Register_P1{"Register_P1"}, Register_P2{"Register_P2"}, Register_P3{"Register_P3"},
        Register_FCNTL{"Register_FCNTL"};
    Button WriteRegistersButton{"WriteRegistersButton"};
    Button UpdateRegistersButton{"UpdateRegistersButton"};

    static constexpr int kRegisterCount = 10;
    std::array<Label*, kRegisterCount> registerLabels();
    std::array<Edit*, kRegisterCount> registerEdits();

    // Terminal
    Memo Memo1{"Memo1"};

    // Bottom bar
    Label Label_PortSetting{"Label_PortSetting"};
    Button OpenPortButton{"OpenPortButton"};
    Button ClosePortButton{"ClosePortButton"};
    Button LoaderButton{"LoaderButton"};
    Button RunButton{"RunButton"};
    Shape SETDTRBubble{"SETDTRBubble"};
    Shape CLRDTRBubble{"CLRDTRBubble"};
    Label Label_DTRSET{"Label_DTRSET"};
    Label Label_DTRCLR{"Label_DTRCLR"};
    Button ClearButton{"ClearButton"};

    // Rows below the terminal, hidden until turned on (terminal/terminal_tools.h)
    ComboBox SendLineModeBox{"SendLineModeBox"};
    Edit SendLineEdit{"SendLineEdit"};
    Button SendLineButton{"SendLineButton"};
    Edit FindEdit{"FindEdit"};
    Button FindNextButton{"FindNextButton"}, FindPreviousButton{"FindPreviousButton"}, FindCaseButton{"FindCaseButton"},
        FindCloseButton{"FindCloseButton"};

    // The line control row below the terminal, hidden until Options, Line
    // control turns it on (serial/line_control.h): RTS as the DTR bubbles
    // are, a break, and the four input lines' lamps.
    Shape SETRTSBubble{"SETRTSBubble"};
    Shape CLRRTSBubble{"CLRRTSBubble"};
    Label Label_RTSSET{"Label_RTSSET"};
    Label Label_RTSCLR{"Label_RTSCLR"};
    Button BreakButton{"BreakButton"};
    Shape CTSLamp{"CTSLamp"}, DSRLamp{"DSRLamp"}, DCDLamp{"DCDLamp"}, RILamp{"RILamp"};
    Label Label_CTS{"Label_CTS"}, Label_DSR{"Label_DSR"}, Label_DCD{"Label_DCD"}, Label_RI{"Label_RI"};
    std::array<Shape*, 4> modemLamps() { return {&CTSLamp, &DSRLamp, &DCDLamp, &RILamp}; }
    std::array<Label*, 4> modemLabels() { return {&Label_CTS, &Label_DSR, &Label_DCD, &Label_RI}; }

    // Main menu
    MenuItem File1{"File1"}, SendFiletoSerialPort1{"SendFiletoSerialPort1"}, LoadFile1{"LoadFile1"},
        Clearflash1{"Clearflash1"}, Verifyfile1{"Verifyfile1"}, Saveterminal1{"Saveterminal1"}, Exit{"Exit"};
    MenuItem Options1{"Options1"}, AutoScroll1{"AutoScroll1"}, Parsebackspaces1{"Parsebackspaces1"},
        ShowHints1{"ShowHints1"}, Fixbadchecksumsonload1{"Fixbadchecksumsonload1"},
        LoadblindLBonFlashLoads1{"LoadblindLBonFlashLoads1"}, PrintingMode1{"PrintingMode1"}, ASCII1{"ASCII1"},
        HEX1{"HEX1"}, MIXED1{"MIXED1"}, MemoryType1{"MemoryType1"}, Flash1{"Flash1"}, External1{"External1"},
        Encryption1{"Encryption1"}, Timestamps1{"Timestamps1"}, Sendline1{"Sendline1"}, Sendpacing1{"Sendpacing1"},
        Find1{"Find1"}, Reconnectautomatically1{"Reconnectautomatically1"}, Linecontrol1{"Linecontrol1"},
        Sendbreak1{"Sendbreak1"}, Resetwiring1{"Resetwiring1"};
    // The edit, compile, load loop: its items are filled in by
    // hexload/reload_on_change.h and loader/app_speed.h.
    MenuItem Reloadwhenthefilechanges1{"Reloadwhenthefilechanges1"}, Afteraload1{"Afteraload1"};
    MenuItem Ports1{"Ports1"}, Addport1{"Addport1"}, RemovePort1{"RemovePort1"}, SelectPort1{"SelectPort1"};
    MenuItem Debug1{"Debug1"}, Capturelog1{"Capturelog1"}, Stoplogging1{"Stoplogging1"},
        DumpDisplaytoFile1{"DumpDisplaytoFile1"}, Tracetofile1{"Tracetofile1"}, Stoptracing1{"Stoptracing1"};
    MenuItem Help1{"Help1"}, Contents1{"Contents1"}, About1{"About1"};

    // The top-level menus in menu-bar order.
    std::array<MenuItem*, 5> menuBar() { return {&File1, &Options1, &Ports1, &Debug1, &Help1}; }

    // Checks `item` and unchecks the other items of its radio group.
    static void checkRadio(MenuItem& item, MenuItem& parent);
};

}  // namespace qs
