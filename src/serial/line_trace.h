// Debug, "Trace to file..." and "Stop tracing": every byte the port sends
// and receives, and the load's and verify's decisions, traced into a file
// (protocol/byte_trace.h) until stopped, across closing and opening ports.
// Main thread.
#pragma once

#include "platform/shell.h"
#include "serial/serial_link.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class LineTrace {
public:
    LineTrace(MainControls& ui, AppState& state, Shell& shell, SerialLink& link);

    // Asks for a file with the save dialog (starting at LogDirectory, which
    // then follows the file's folder), creates or empties it and starts the
    // trace: the item turns off, Stop tracing on. A cancelled dialog
    // changes nothing; a file that cannot be created shows "Failed to make
    // trace file." and no trace runs.
    void Tracetofile1Click();
    void Stoptracing1Click();

private:
    void showTracing(bool on);

    MainControls& ui_;
    AppState& state_;
    Shell& shell_;
    SerialLink& link_;
};

}  // namespace qs
