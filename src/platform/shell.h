// What the desktop offers besides controls: message boxes, the file-open
// and file-save dialogs, the help viewer, the beep. The Qt view implements it for real;
// tests use ScriptedShell. Every call is made on the main thread.
#pragma once

#include <optional>
#include <string>

namespace qs {

enum class BoxKind { Information, Warning, Error };

class Shell {
public:
    virtual ~Shell() = default;
    // A modal box with one OK button; returns when the operator closed it.
    virtual void messageBox(BoxKind kind, const std::string& text) = 0;
    // The open-file dialog without filter, starting in initialDir, for a
    // file to read. It accepts names that do not exist yet. Empty result:
    // the operator cancelled.
    virtual std::optional<std::string> chooseFile(const std::string& initialDir) = 0;
    // The save-file dialog without filter, starting in initialDir, for a
    // file that will be created or emptied: its button reads Save, and it
    // asks before an existing file is replaced (a No leaves the dialog
    // open). Empty result: the operator cancelled.
    virtual std::optional<std::string> chooseSaveFile(const std::string& initialDir) = 0;
    // Shows the contents page of the named help document.
    virtual void showHelp(const std::string& helpFile) = 0;
    virtual void beep() = 0;
};

}  // namespace qs
