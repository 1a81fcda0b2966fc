/*
 * Starts and stops the link's byte trace from two menu items, and after each success enables the
 * one and disables the other.
 */
#include "serial/line_trace.h"

#include "terminal/operator_input.h"

namespace qs {
namespace {

constexpr const char* kTraceCreateFailed = "Failed to make trace file.";

}  // namespace

LineTrace::LineTrace(MainControls& ui, AppState& state, Shell& shell, SerialLink& link)
    : ui_(ui), state_(state), shell_(shell), link_(link) {}

void LineTrace::Tracetofile1Click() {
    const auto path = shell_.chooseSaveFile(state_.LogDirectory);
    if (!path) return;
    // Stored before the trace starts, so the folder is remembered even if the file cannot be made;
    // the menu items then stay as they were.
    state_.LogDirectory = OperatorInput::folderPart(*path);
    if (!link_.trace().start(*path)) {
        shell_.messageBox(BoxKind::Warning, kTraceCreateFailed);
        return;
    }
    showTracing(true);
}

void LineTrace::Stoptracing1Click() {
    link_.trace().stop();
    showTracing(false);
}

void LineTrace::showTracing(bool on) {
    ui_.Tracetofile1.setEnabled(!on);
    ui_.Stoptracing1.setEnabled(on);
}

}  // namespace qs
