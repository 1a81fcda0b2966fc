// The few switches quillstar answers without opening its window. Every other
// argument is left to Qt and otherwise ignored, as it always was, so a plain
// start (from a menu, with or without Qt's own options) is unchanged.
//
//   --version    "quillstar 0.01 (built 2025-06-01)" on stdout, status 0
//   --help-path  the full path of the help page Help, Contents shows, on
//                stdout, status 0; "quillstar: no help page found" on stderr,
//                status 1, when there is none. Needs no display.
//   --help       a short usage text on stdout, status 0
//
// and one that changes how the window runs:
//
//   --exit-when-shown  the window starts as usual and the program ends,
//                      status 0, preferences not written, as soon as it is
//                      first shown: what start-up timing measures
#pragma once

#include <optional>

namespace qs::qt {

enum class CommandLineAction { OpenWindow, Version, HelpPath, Usage };

// The first of the switches above among the arguments; OpenWindow when
// there is none.
CommandLineAction commandLineAction(int argc, const char* const* argv);

// Whether --exit-when-shown is among the arguments.
bool exitWhenShown(int argc, const char* const* argv);

// Carries out a switch before the window exists: the exit status, or nothing
// when the window should open.
std::optional<int> runCommandLine(int argc, char** argv);

}  // namespace qs::qt
