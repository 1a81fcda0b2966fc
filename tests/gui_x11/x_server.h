// An X server of the test program's own (Xvfb), for tests that need keys
// and focus as a real window system delivers them. Xvfb picks a free
// display itself (-displayfd), so programs running side by side never share
// one. Auto-repeat is off: a key held a moment long on a busy machine must
// not repeat.
#pragma once

#include <string>
#include <vector>

namespace qs::test {

// Starts Xvfb and points DISPLAY at it; false (and ownXServerProblem() says
// why) when it cannot. Called once, before the QApplication is made.
bool startOwnXServer();
// Ends the server; called after the QApplication is gone.
void stopOwnXServer();
// Why there is no server of our own; empty once one runs.
const std::string& ownXServerProblem();

// The full path of a program on PATH, or empty when it is not there.
std::string findProgram(const std::string& name);

// Runs xdotool with `args` on our display and waits for it; the empty text
// when it succeeded, else what went wrong.
std::string runXdotool(const std::vector<std::string>& args);

}  // namespace qs::test
