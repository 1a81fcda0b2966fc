// The Qt shell's boxes and dialogs, answered by a timer the way an operator
// would answer them.
#include "qt/qt_shell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/form1.h"
#include "platform/main_thread.h"
#include "qt/core.h"

namespace qs::test {
namespace {

// Milliseconds between two looks for the dialog. It appears only once the call under test is
// inside its modal loop, so the helper has to keep looking.
constexpr int kPollMs = 10;

// Calls answer() with the first visible top-level widget of type W, as
// soon as one is shown (the modal loop of the call under test runs it).
template <typename W>
void whenShown(std::function<void(W*)> answer) {
    // The timer belongs to qApp because whenShown returns before the dialog exists. Locals that
    // answer captures by reference must therefore live until the modal call has returned.
    auto* timer = new QTimer(qApp);
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) {
                // Stopped before answer runs, since answer may open a nested modal loop (the
                // overwrite question below) in which a running timer would answer the same dialog
                // again. deleteLater puts off the deletion, so the lambda being executed stays
                // alive.
                timer->stop();
                timer->deleteLater();
                answer(found);
                return;
            }
        }
    });
    timer->start();
}

TEST(QtShellTest, MessageBoxesAreTitledQuillstarWithOneOkButton) {
    struct Case {
        BoxKind kind;
        QMessageBox::Icon icon;
    };
    for (const Case& c : {Case{BoxKind::Information, QMessageBox::Information},
                          Case{BoxKind::Warning, QMessageBox::Warning}, Case{BoxKind::Error, QMessageBox::Critical}}) {
        qt::QtShell shell;
        QString title, text;
        // NoIcon and zero buttons match none of the expectations, so the checks fail if the
        // callback never runs.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        qsizetype buttons = 0;
        // Armed before messageBox is called, because that call returns only after the box has been
        // answered. The values are copied out while the box is still open.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            box->button(QMessageBox::Ok)->click();
        });
        shell.messageBox(c.kind, "Failed to write to the log file.\r\nCancelling log...");
        EXPECT_EQ(title, "Quillstar");
        // The CR LF passed in is expected as a single LF in the box.
        EXPECT_EQ(text, "Failed to write to the log file.\nCancelling log...");
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, 1);
    }
}

TEST(QtShellTest, FileDialogStartsInTheFolderAndTakesANameThatDoesNotExistYet) {
    const QString folder = QDir::temp().absoluteFilePath("quillstar-shell-test");
    QDir().mkpath(folder);
    qt::QtShell shell;
    // Starts as a mode other than the expected AnyFile, so a dialog that is never seen fails the
    // check.
    QFileDialog::FileMode mode = QFileDialog::ExistingFile;
    QString shownFolder;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        mode = dialog->fileMode();
        shownFolder = dialog->directory().absolutePath();
        // The search for fileNameEdit below relies on Qt's own widget dialog; a native one has no
        // such child.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // What the operator types into the name field.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        // The dialog is rejected on this path as well: returning with it still open would leave
        // chooseFile waiting in its modal loop.
        if (!name) {
            ADD_FAILURE() << "no name field";
            dialog->reject();
            return;
        }
        name->setText("new.log");
        // QFileDialog::accept is protected, so it is invoked by name. The direct connection runs
        // it before invokeMethod returns.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    const auto chosen = shell.chooseFile(folder.toStdString());
    EXPECT_EQ(mode, QFileDialog::AnyFile);
    EXPECT_EQ(shownFolder, folder);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QDir(folder).filePath("new.log").toStdString());

    // A cancelled dialog must give an empty optional, not an empty path.
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(shell.chooseFile(folder.toStdString()).has_value());
    QDir(folder).removeRecursively();
}

// Gives an empty string when the file cannot be opened, so a missing file and an empty one look
// the same; callers should compare with non-empty content.
std::string readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// File, Save terminal... on the Qt shell: a save dialog (Save button), which
// asks before replacing a file; No leaves the file as it was.
TEST(QtShellTest, SaveTerminalAsksWithASaveDialogThatConfirmsReplacing) {
    const QString folder = QDir::temp().absoluteFilePath("quillstar-save-dialog-test");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString existing = QDir(folder).filePath("terminal.txt");
    // The form is declared after the shell and the main thread object it is built with, so it is
    // destroyed before them.
    qt::QtShell shell;
    MainThread main;
    TForm1 form(main, shell, {}, PreferencesFile::Untouched);
    // The bare name typed below must resolve to the existing file, so the dialog has to open in
    // this folder.
    form.state.LogDirectory = folder.toStdString();
    form.terminal.AddTerminalLine("saved text");

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        {
            // Each pass starts again from "old". The inner block closes the file, which flushes it
            // to disk before the dialog looks at it.
            QFile f(existing);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        bool confirms = false;
        QString button, question;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            mode = dialog->acceptMode();
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            // Without a Save button the string stays empty and the check below fails. Removing the
            // ampersand drops the shortcut mark, so "&Save" compares as "Save".
            if (auto* box = dialog->findChild<QDialogButtonBox*>(); box && box->button(QDialogButtonBox::Save))
                button = box->button(QDialogButtonBox::Save)->text().remove('&');
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!name) {
                ADD_FAILURE() << "no name field";
                dialog->reject();
                return;
            }
            name->setText("terminal.txt");
            // The question comes up inside accept(), which does not return until it is answered,
            // so its answer has to be armed first.
            whenShown<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            // After No the save dialog stays open and onClick would never return; after Yes it has
            // already closed and this is skipped.
            if (dialog->isVisible()) dialog->reject();  // the operator said No, then gave up
        });
        form.Saveterminal1.onClick();
        EXPECT_EQ(mode, QFileDialog::AcceptSave);
        EXPECT_TRUE(confirms);
        EXPECT_EQ(button, "Save");
        EXPECT_TRUE(question.contains("already exists")) << question.toStdString();
        EXPECT_EQ(readAll(existing), replace ? "saved text" : "old");
    }
    QDir(folder).removeRecursively();
}

TEST(QtShellTest, HelpShowsTheHtmlDocumentForTheHelpFile) {
    const QString doc = qt::QtShell::helpDocument("Quillstar.hlp");
    if (doc.isEmpty()) GTEST_SKIP() << "no help document in this tree";
    EXPECT_TRUE(doc.endsWith("/quillstar-help.html"));
    qt::QtShell shell;
    // No answer is armed here: showHelp must return with its window still open, and the loop below
    // then finds it.
    shell.showHelp("Quillstar.hlp");
    QTextBrowser* browser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible()) browser = b;
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().toLocalFile(), doc);
    EXPECT_FALSE(browser->toPlainText().isEmpty());
}

}  // namespace
}  // namespace qs::test
