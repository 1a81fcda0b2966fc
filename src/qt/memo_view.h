// The terminal: a QPlainTextEdit that applies the Memo's edits one by one
// (append, replace the last line or lines, cut front, clear, caret to end),
// so that a received chunk costs one small document change and one repaint,
// however long the text is.
//
// What the single-byte text looks like (renderTerminalText): a CR LF pair
// ends a line; Tab is a Tab; every other control code, a lone CR or LF
// among them, shows as the letter of its caret notation in inverse video
// (0x01 as an inverse A for ^A, CR as M, LF as J, ESC as [, DEL as ?); bytes
// 0xA0-0xFF are Latin-1; bytes 0x80-0x9F, control codes in Latin-1, show as
// U+FFFD. Every byte but the pairs is one character on screen, so positions
// in the text map one to one onto the document. (Unicode's control pictures
// would need a font that few desktops have; these letters show everywhere.)
//
// Repaints: the document follows every edit at once, but the screen at most
// every kRepaintInterval. A fast line (a dump at full speed) then costs one
// repaint per interval instead of one per chunk, and the text shown is
// never older than one interval.
//
// Selection: Memo::select (Find) selects the characters it names and
// scrolls them into view.
//
// Typing: the text belongs to the core. Every key that types a character
// (keys.h, Tab included) goes to Memo::onKeyPress as one byte and is never
// inserted; keys that type nothing (arrows, Page Up...) move the caret and
// the view as usual.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCharFormat>
#include <chrono>
#include <string_view>

#include "qt/core.h"

namespace qs::qt {

QString renderTerminalText(std::string_view text);

class MemoView : public QPlainTextEdit {
public:
    static constexpr std::chrono::milliseconds kRepaintInterval{20};

    MemoView(Memo& model, QWidget* parent);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void holdRepaint();
    void insertShown(QTextCursor& c, std::string_view text);
    void updateFormats();
    void applyEdit(const Memo::Edit& edit);
    void cutFront(std::size_t count);
    int documentPosition(std::size_t position) const;
    void select(std::size_t position, std::size_t count);
    Memo& model_;
    QElapsedTimer sinceRepaint_;
    QTextCharFormat plain_;
    QTextCharFormat marked_;
};

}  // namespace qs::qt
