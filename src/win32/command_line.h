// The few switches quillstar.exe answers without opening its window; every
// other argument is ignored, so a plain start is unchanged.
//
//   --version    "quillstar 0.01 (built 2025-06-01)" on stdout, status 0
//   --help-path  the full path of the help page Help, Contents shows, on
//                stdout, status 0; "quillstar: no help page found" on
//                stderr, status 1, when there is none
//   --help       a short usage text on stdout, status 0
//
// and one that changes how the window runs:
//
//   --exit-when-shown  the window starts as usual and the program ends,
//                      status 0, preferences not written, as soon as it is
//                      first shown and painted: what start-up timing measures
//
// A program built for the window has no console: the output goes to the
// console it was started from, where there is one.
#pragma once

#include <optional>

namespace qs::win32 {

// Carries out a switch before the window exists: the exit status, or nothing
// when the window should open.
std::optional<int> runCommandLine(int argc, char** argv);

bool exitWhenShown(int argc, char** argv);

}  // namespace qs::win32
