// The Shell with Win32: message boxes titled "Quillstar" with one OK button,
// the open-file and save-file dialogs, the help page and the beep.
//
//   messageBox  MessageBox with the kind's icon, modal to the main window;
//               hand-overs wait while it is open
//   chooseFile  the system's open dialog (GetOpenFileNameA), no filter,
//               accepting names that do not exist yet, starting in the
//               given folder; the chosen path in the ANSI code page, as the
//               core's file functions take it, or nothing when cancelled
//   chooseSaveFile  the system's save dialog, which asks before an
//               existing file is replaced
//   showHelp    the HTML page that stands for the named help file
//               ("Quillstar.hlp" -> quillstar-help.html) in the browser the
//               system opens HTML with, looked up beside the program, in
//               share\doc\quillstar below it (the build folder) and in
//               ..\share\doc\quillstar; a warning box when it is nowhere
//   beep        MessageBeep
#pragma once

#include <optional>
#include <string>

#include "win32/core.h"

namespace qs::win32 {

class MainThreadPump;

class Win32Shell : public Shell {
public:
    explicit Win32Shell(MainThreadPump& pump) : pump_(pump) {}

    // The window that boxes and dialogs belong to; none until it exists.
    void setOwner(HWND owner) { owner_ = owner; }

    void messageBox(BoxKind kind, const std::string& text) override;
    std::optional<std::string> chooseFile(const std::string& initialDir) override;
    std::optional<std::string> chooseSaveFile(const std::string& initialDir) override;
    void showHelp(const std::string& helpFile) override;
    void beep() override;

    // The HTML page for a help file name; empty when none is found.
    static std::string helpDocument(const std::string& helpFile);

private:
    std::optional<std::string> fileDialog(bool save, const std::string& initialDir);
    MainThreadPump& pump_;
    HWND owner_ = nullptr;
};

}  // namespace qs::win32
