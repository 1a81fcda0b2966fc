#include "qt/memo_view.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "qt/control_views.h"
#include "qt/keys.h"
#include "qt/look.h"

namespace qs::qt {
namespace {

constexpr char16_t kNoLetter = 0xFFFD;  // C1 codes: no caret letter of their own
constexpr char kLoneLineFeed = '\n';

bool isMarked(unsigned char b) { return b < 0x20 ? b != '\t' : b == 0x7F; }

QChar shownChar(unsigned char b) {
    if (b == '\t') return QChar(u'\t');
    if (b < 0x20) return QChar(static_cast<char16_t>('@' + b));  // ^@ ^A .. ^_
    if (b == 0x7F) return QChar(u'?');                           // ^?
    if (b >= 0x80 && b < 0xA0) return QChar(kNoLetter);
    return QChar(static_cast<char16_t>(b));
}

}  // namespace

QString renderTerminalText(std::string_view text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.append(QChar(u'\n'));  // a new block when inserted
            ++i;
            continue;
        }
        out.append(shownChar(static_cast<unsigned char>(text[i])));
    }
    return out;
}

// Inserts the text as shown: runs of plain characters in the plain format,
// control codes in the marked one. Every run names its format, since an
// insertion otherwise takes the format of the character before it.
void MemoView::insertShown(QTextCursor& c, std::string_view text) {
    const QString shown = renderTerminalText(text);
    qsizetype runStart = 0;
    bool runMarked = false;
    qsizetype at = 0;  // position in `shown`
    for (std::size_t i = 0; i < text.size(); ++i, ++at) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // one character shown
        const bool marked = isMarked(b) && shown[at] != QChar(u'\n');
        if (marked != runMarked) {
            if (at > runStart) c.insertText(shown.mid(runStart, at - runStart), runMarked ? marked_ : plain_);
            runStart = at;
            runMarked = marked;
        }
    }
    if (shown.size() > runStart) c.insertText(shown.mid(runStart), runMarked ? marked_ : plain_);
}

void MemoView::updateFormats() {
    // Inverse video, like a terminal's: the text colour behind the letter.
    marked_.setForeground(palette().color(QPalette::Active, QPalette::Base));
    marked_.setBackground(palette().color(QPalette::Active, QPalette::Text));
}

MemoView::MemoView(Memo& model, QWidget* parent) : QPlainTextEdit(parent), model_(model) {
    setObjectName(QString::fromStdString(model.name()));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateFormats();
    QTextCursor start(document());
    insertShown(start, model.text());
    bindControl(model, this, [this](Property p) {
        if (p == Property::Font) {
            // Terminal text needs no shaping; skipping it halves the cost
            // of laying out each received line.
            QFont f = font();
            f.setStyleStrategy(QFont::PreferNoShaping);
            setFont(f);
        }
        if (p == Property::Repaint) {
            setUpdatesEnabled(true);
            repaint();
        }
        if (p == Property::Colour) {
            QPalette pal = palette();
            const QColor base = qtColour(model_.colour());
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                pal.setColor(group, QPalette::Base, base);
            setPalette(pal);
        }
        if (p == Property::Colour || p == Property::Font) updateFormats();
    });
    QPointer<MemoView> guard(this);
    model.observeEdits([guard](const Memo::Edit& e) {
        if (guard) guard->applyEdit(e);
    });
}

bool MemoView::event(QEvent* e) {
    // Caught before QWidget::event so that Tab is typed, not a focus move.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const std::string bytes = typedBytes(*key, true);
        if (!bytes.empty()) {
            for (char b : bytes) {
                char k = b;
                if (model_.onKeyPress) model_.onKeyPress(k);
            }
            key->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void MemoView::paintEvent(QPaintEvent* e) {
    sinceRepaint_.start();
    QPlainTextEdit::paintEvent(e);
}

// Updates wait (Qt drops them) until the interval since the last repaint
// has passed; turning them on again repaints the whole terminal once.
void MemoView::holdRepaint() {
    if (!updatesEnabled() || !sinceRepaint_.isValid()) return;
    const auto elapsed = std::chrono::milliseconds(sinceRepaint_.elapsed());
    if (elapsed >= kRepaintInterval) return;
    setUpdatesEnabled(false);
    QTimer::singleShot(kRepaintInterval - elapsed, this, [this] { setUpdatesEnabled(true); });
}

void MemoView::applyEdit(const Memo::Edit& edit) {
    holdRepaint();
    QTextCursor c(document());
    c.beginEditBlock();
    switch (edit.kind) {
        case Memo::Edit::Kind::Append: {
            std::string_view s = edit.text;
            c.movePosition(QTextCursor::End);
            // A CR at the end of the text (shown as a lone CR) and an LF at
            // the start of the appended text make a pair: a line break.
            const std::string& all = model_.text();
            if (!s.empty() && s.front() == '\n' && all.size() > s.size() && all[all.size() - s.size() - 1] == '\r') {
                c.deletePreviousChar();
                c.insertText(QStringLiteral("\n"), plain_);
                s.remove_prefix(1);
            }
            insertShown(c, s);
            break;
        }
        case Memo::Edit::Kind::ReplaceLastLine:
        case Memo::Edit::Kind::ReplaceLastLines: {
            // The last block is the last line: blocks end only at CR LF pairs.
            const std::size_t lines = edit.kind == Memo::Edit::Kind::ReplaceLastLine ? 1 : edit.count;
            c.movePosition(QTextCursor::End);
            c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            for (std::size_t i = 1; i < lines; ++i)
                if (!c.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor)) break;
            c.removeSelectedText();
            insertShown(c, edit.text);
            break;
        }
        case Memo::Edit::Kind::CutFront:
            cutFront(edit.count);
            break;
        case Memo::Edit::Kind::Clear:
            c.select(QTextCursor::Document);
            c.removeSelectedText();
            break;
        case Memo::Edit::Kind::CaretToEnd:
        case Memo::Edit::Kind::Select:
            break;
    }
    c.endEditBlock();
    if (edit.kind == Memo::Edit::Kind::CaretToEnd) {
        QTextCursor end = textCursor();
        end.movePosition(QTextCursor::End);
        setTextCursor(end);
        ensureCursorVisible();
    }
    if (edit.kind == Memo::Edit::Kind::Select) select(edit.position, edit.count);
}

// A position in the core's text less the CR LF pairs before it, which are
// one block break each here.
int MemoView::documentPosition(std::size_t position) const {
    const std::string& text = model_.text();
    const std::size_t end = std::min(position, text.size());
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < end; ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') ++pairs;
    return static_cast<int>(end - pairs);
}

void MemoView::select(std::size_t position, std::size_t count) {
    QTextCursor c(document());
    c.setPosition(documentPosition(position));
    c.setPosition(documentPosition(position + count), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
}

// Cuts `count` characters of the text, counted as the core counts them: a
// CR LF pair is two characters but one block break here.
void MemoView::cutFront(std::size_t count) {
    std::size_t left = count;
    int docPos = 0;
    bool splitPair = false;
    for (QTextBlock b = document()->begin(); b.isValid() && left > 0; b = b.next()) {
        const auto len = static_cast<std::size_t>(b.length() - 1);  // without the break
        const bool last = !b.next().isValid();
        if (last || left <= len) {
            docPos += static_cast<int>(std::min(left, len));
            break;
        }
        if (left == len + 1) {  // the cut falls between CR and LF
            docPos += static_cast<int>(len) + 1;
            splitPair = true;
            break;
        }
        left -= len + 2;
        docPos += b.length();
    }
    QTextCursor c(document());
    c.setPosition(docPos, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // What is left starts with the pair's LF, now a lone one.
    if (splitPair) insertShown(c, std::string_view(&kLoneLineFeed, 1));
}

}  // namespace qs::qt
