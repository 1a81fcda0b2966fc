// Works quillstar.exe as a person would, through window messages, keys
// through the system's input queue and what the screen shows: the flows
// of flows.h in the order of the table below, on a simulated chip behind
// COM5 that refuses the first record six times (tx9q52-sim --refuse
// 0:P:6). A failure names its flow and ends the run; the window is ended
// with it.
//
// Usage:
//   window_driver flows QUILLSTAR_EXE START_FOLDER HEX_FILE CHANGED_HEX_FILE DUMP_FILE SCREENSHOT_BMP LAYOUT_FILE
//                       SIM_LOG
//   window_driver layout QUILLSTAR_EXE START_FOLDER LAYOUT_FILE DPI
// The start folder must hold no preferences file yet. "layout" checks a
// window started at DPI against the places "flows" wrote down at 96 dpi.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "flows.h"
#include "input.h"
#include "probe.h"

namespace {

using namespace driver;

struct Flow {
    const char* name;
    std::function<void(Session&)> run;
};

const std::vector<Flow> kFlows = {
    {"first start: the note box", firstStart},
    {"the places at 96 dpi", recordLayout},
    {"Ports, Add Port: COM5", addPort},
    {"Ports, Select Port Settings: COM5", selectPort},
    {"OPEN", openPort},
    {"LOADER", loader},
    {"UPDATE reads the registers", readRegisters},
    {"WRITE writes the changed registers", writeRegisters},
    {"CRC", crc},
    {"the range label's colour", rangeColour},
    {"Erase", erase},
    {"a load with a refused record", loadRefused},
    {"Load", load},
    {"the screenshot", screenshot},
    {"Verify of the loaded file", verify},
    {"Verify of a file one byte off", verifyChanged},
    {"Dump to file", dumpToFile},
    {"CANCEL of a display", cancelDisplay},
    {"RELOAD by Ctrl+R", reloadByCtrlR},
    {"Ctrl+F shows the find row", findRow},
    {"the Ctrl+Alt colour cycle", colourCycle},
    {"AltGr types its character", altGrCharacter},
    {"the pacing dialog", pacingDialog},
    {"the remove port dialog", removePortDialog},
    {"the port's status under the mouse", portStatusByMouse},
    {"the reset wiring dialog", resetWiringDialog},
    {"CLOSE", closePort},
    {"File, Exit", exitWindow},
    {"second start: the preferences file", secondStart},
};

int runFlows(Session& s, const std::vector<Flow>& flows) {
    for (const Flow& f : flows) {
        std::printf("flow: %s\n", f.name);
        std::fflush(stdout);
        const DWORD started = GetTickCount();
        try {
            f.run(s);
        } catch (const Failure& e) {
            std::printf("FAILED flow \"%s\": %s\n", f.name, e.what());
            end(s);
            return 1;
        }
        std::printf("  (%lu ms)\n", GetTickCount() - started);
        std::fflush(stdout);
    }
    std::printf("all %zu flows passed\n", flows.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    Session s;
    if (mode == "flows" && argc == 10) {
        s.files = {argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8], argv[9]};
        return runFlows(s, kFlows);
    }
    if (mode == "layout" && argc == 6) {
        s.files.exe = argv[2];
        s.files.folder = argv[3];
        s.files.layout = argv[4];
        const int dpi = std::atoi(argv[5]);
        return runFlows(s, {{"first start at another dpi", firstStart},
                            {"the places scaled", [dpi](Session& x) { checkScaledLayout(x, dpi); }},
                            {"closing", [](Session& x) {
                                 PostMessageW(x.main, WM_CLOSE, 0, 0);
                                 waitForExit(x, "closing ends the process");
                             }}});
    }
    std::fprintf(stderr,
                 "usage: window_driver flows EXE FOLDER HEX CHANGED_HEX DUMP SCREENSHOT_BMP LAYOUT SIM_LOG\n"
                 "       window_driver layout EXE FOLDER LAYOUT DPI\n");
    return 2;
}
