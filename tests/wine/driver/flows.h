// The flows the driver works through, each as a person would do it, in the
// order the table of window_driver.cpp gives; each leaves the window as the
// next one expects it (the port open and the loader answering from "open"
// to "close port").
#pragma once

#include "session.h"

namespace driver {

// Start, ports, dialogs, exit (flows_window.cpp)
void firstStart(Session& s);
void addPort(Session& s);
void selectPort(Session& s);
void openPort(Session& s);
void pacingDialog(Session& s);
void removePortDialog(Session& s);
void portStatusByMouse(Session& s);
void resetWiringDialog(Session& s);
void closePort(Session& s);
void exitWindow(Session& s);
void secondStart(Session& s);

// The loader's operations (flows_loader.cpp)
void loader(Session& s);
void readRegisters(Session& s);
void writeRegisters(Session& s);
void crc(Session& s);
void rangeColour(Session& s);
void erase(Session& s);
void loadRefused(Session& s);
void load(Session& s);
void verify(Session& s);
void verifyChanged(Session& s);
void dumpToFile(Session& s);
void cancelDisplay(Session& s);

// Keys as the window system delivers them (flows_keys.cpp)
void reloadByCtrlR(Session& s);
void findRow(Session& s);
void colourCycle(Session& s);
void altGrCharacter(Session& s);

// Places (layout.cpp): the controls' places written down at 96 dpi, and
// checked at another dpi against the design and against those.
void recordLayout(Session& s);
void checkScaledLayout(Session& s, int dpi);
void screenshot(Session& s);

// Shared by the flows
void clearTerminal(Session& s);
// Waits until a label or button shows colour c on the screen, and neither
// of the status colours green and red unless that is c.
void checkColour(Session& s, const std::string& control, COLORREF c, const std::string& what);

}  // namespace driver
