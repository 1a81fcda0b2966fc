#include "qt/qt_shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

#include "qt/look.h"
#include "qt/main_thread_pump.h"

namespace qs::qt {
namespace {

const QString kTitle = QStringLiteral("Quillstar");
constexpr QSize kHelpWindowSize{720, 560};

QMessageBox::Icon iconOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::Information:
            return QMessageBox::Information;
        case BoxKind::Warning:
            return QMessageBox::Warning;
        case BoxKind::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Relative to the program only, so that an installed copy finds its own page
// wherever it was installed: <prefix>/bin/quillstar reads
// <prefix>/share/doc/quillstar, and the build folder holds the same tree
// beside (build/quillstar) or above (build/tests/...) its programs.
QStringList helpFolders() {
    const QString app = QCoreApplication::applicationDirPath();
    return {app + "/../share/doc/quillstar", app + "/share/doc/quillstar"};
}

// Qt's own dialog on every desktop, so that it looks and answers the same
// everywhere. In save mode it asks before replacing a file (Qt's default).
std::optional<std::string> runFileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const std::string& initialDir) {
    const QString title = mode == QFileDialog::AcceptSave ? QStringLiteral("Save") : QStringLiteral("Open");
    QFileDialog dialog(owner, title, QFile::decodeName(QByteArray::fromStdString(initialDir)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

}  // namespace

QtShell::QtShell(MainThreadPump* pump) : pump_(pump) {}

QtShell::~QtShell() = default;

void QtShell::messageBox(BoxKind kind, const std::string& text) {
    QString shown = fromLatin1(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(iconOf(kind), kTitle, shown, QMessageBox::Ok, owner_);
    box.setTextFormat(Qt::PlainText);
    if (pump_) pump_->hold();
    box.exec();
    if (pump_) pump_->release();
}

std::optional<std::string> QtShell::chooseFile(const std::string& initialDir) {
    return runFileDialog(owner_, QFileDialog::AcceptOpen, initialDir);
}

std::optional<std::string> QtShell::chooseSaveFile(const std::string& initialDir) {
    return runFileDialog(owner_, QFileDialog::AcceptSave, initialDir);
}

QString QtShell::helpDocument(const std::string& helpFile) {
    const QString name = QFileInfo(QString::fromStdString(helpFile)).completeBaseName().toLower() + "-help.html";
    for (const QString& folder : helpFolders()) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path)) return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

void QtShell::showHelp(const std::string& helpFile) {
    const QString doc = helpDocument(helpFile);
    if (doc.isEmpty()) {
        messageBox(BoxKind::Warning, "Cannot find the help document for " + helpFile + ".");
        return;
    }
    if (!help_) {
        help_ = std::make_unique<QTextBrowser>();
        help_->setWindowTitle(QStringLiteral("Quillstar Help"));
        help_->setOpenExternalLinks(true);
        help_->resize(kHelpWindowSize);
    }
    help_->setSource(QUrl::fromLocalFile(doc));
    help_->verticalScrollBar()->setValue(0);  // the contents: the document's top
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void QtShell::beep() { QApplication::beep(); }

}  // namespace qs::qt
