/*
 * Answers the switches that only print something, and gives the exit status or nothing when the
 * window should open. When several are given, the order of the tests decides, not their order on
 * the command line: --version, then --help-path, then --help.
 */
#include "win32/command_line.h"

#include <cstdio>
#include <string_view>

#include "app/window_usage.h"
#include "platform/build_info.h"
#include "win32/core.h"
#include "win32/win32_shell.h"

namespace qs::win32 {
namespace {

// Starts at 1 to pass over the program's name. An option must match whole and in the same case.
bool has(int argc, char** argv, std::string_view option) {
    for (int i = 1; i < argc; ++i)
        if (option == argv[i]) return true;
    return false;
}

// Started from a console on Windows, the program's output has nowhere to go
// until it joins that console; under Wine, or redirected, it already has.
void joinConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // Attaching alone does not redirect the C streams, so both are reopened on the console before
    // anything is printed.
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

bool exitWhenShown(int argc, char** argv) { return has(argc, argv, "--exit-when-shown"); }

std::optional<int> runCommandLine(int argc, char** argv) {
    if (has(argc, argv, "--version")) {
        joinConsole();
        std::printf("%s\n", versionLine("quillstar").c_str());
        return 0;
    }
    if (has(argc, argv, "--help-path")) {
        joinConsole();
        const std::string doc = Win32Shell::helpDocument("Quillstar.hlp");
        // The message goes to stderr, so a script reading stdout gets a path or nothing.
        if (doc.empty()) {
            std::fputs("quillstar: no help page found\n", stderr);
            return 1;
        }
        std::printf("%s\n", doc.c_str());
        return 0;
    }
    if (has(argc, argv, "--help")) {
        joinConsole();
        std::fputs(kWindowUsage, stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace qs::win32
