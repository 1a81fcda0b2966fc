/*
 * Decides from the arguments whether to answer on the console or let the window open, and does the
 * answering. runCommandLine acts on the one switch commandLineAction picks and returns an exit
 * status, or nothing when start-up should continue. exitWhenShown scans the arguments separately,
 * because that switch still opens the window.
 */
#include "qt/command_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>  // qt_shell.h's inline setOwner needs the whole class
#include <cstdio>
#include <string_view>

#include "app/window_usage.h"
#include "platform/build_info.h"
#include "qt/qt_shell.h"

namespace qs::qt {

CommandLineAction commandLineAction(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program. The first match wins: "--help --version" prints
    // the usage. Arguments must match whole, so "--help-path" isn't taken for "--help".
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--version") return CommandLineAction::Version;
        if (a == "--help-path") return CommandLineAction::HelpPath;
        if (a == "--help") return CommandLineAction::Usage;
    }
    return CommandLineAction::OpenWindow;
}

bool exitWhenShown(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--exit-when-shown") return true;
    return false;
}

std::optional<int> runCommandLine(int argc, char** argv) {
    switch (commandLineAction(argc, argv)) {
        case CommandLineAction::OpenWindow:
            return std::nullopt;
        case CommandLineAction::Version:
            std::printf("%s\n", versionLine("quillstar").c_str());
            return 0;
        case CommandLineAction::Usage:
            std::fputs(kWindowUsage, stdout);
            return 0;
        case CommandLineAction::HelpPath: {
            // The lookup is relative to the program's own folder, which only
            // an application object knows; a core one needs no display.
            QCoreApplication app(argc, argv);
            const QString doc = QtShell::helpDocument("Quillstar.hlp");
            if (doc.isEmpty()) {
                // The failure goes to stderr, so a script capturing stdout gets either a path or
                // nothing.
                std::fputs("quillstar: no help page found\n", stderr);
                return 1;
            }
            std::printf("%s\n", QDir::toNativeSeparators(doc).toLocal8Bit().constData());
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace qs::qt
