// The Shell with Qt: message boxes titled "Quillstar" with one OK button,
// the open-file and save-file dialogs, the help viewer and the beep.
//
//   messageBox  QMessageBox of the kind's icon, plain text (CR LF shown as a
//               line break), modal; hand-overs wait while it is open
//   chooseFile  Qt's own (non-native) file dialog, "Open" mode but
//               accepting names that do not exist yet, no filter, starting
//               in the given folder; the chosen path in the system's
//               file-name encoding, or nothing when cancelled
//   chooseSaveFile  the same dialog in "Save" mode (AcceptSave), which asks
//               before an existing file is replaced
//   showHelp    a help window (QTextBrowser) showing the HTML help document
//               that stands for the named help file: "Quillstar.hlp" ->
//               quillstar-help.html, looked up relative to the program in
//               ../share/doc/quillstar (installed), then share/doc/quillstar
//               (the build folder's copy); a warning box when it is nowhere
//   beep        QApplication::beep
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "qt/core.h"

class QWidget;
class QTextBrowser;

namespace qs::qt {

class MainThreadPump;

class QtShell : public Shell {
public:
    explicit QtShell(MainThreadPump* pump = nullptr);
    ~QtShell() override;

    // The window that boxes and dialogs belong to; none (centred on the
    // screen) until the main window exists.
    void setOwner(QWidget* owner) { owner_ = owner; }

    void messageBox(BoxKind kind, const std::string& text) override;
    std::optional<std::string> chooseFile(const std::string& initialDir) override;
    std::optional<std::string> chooseSaveFile(const std::string& initialDir) override;
    void showHelp(const std::string& helpFile) override;
    void beep() override;

    // The HTML document for a help file name; empty when none is found.
    static QString helpDocument(const std::string& helpFile);

private:
    MainThreadPump* pump_;
    QPointer<QWidget> owner_;
    std::unique_ptr<QTextBrowser> help_;
};

}  // namespace qs::qt
