/*
 * Translates Qt key events into the core's two forms, typed bytes and key-down records.
 * typedBytes() settles keys with a fixed meaning first, then Ctrl and Alt combinations, and takes
 * the event's text only for what is left, so the order of these steps decides the result. Neither
 * function keeps any state.
 */
#include "qt/keys.h"

namespace qs::qt {
namespace {

constexpr char kCr = 0x0D, kBackspace = 0x08, kTab = 0x09, kEscape = 0x1B;

bool held(const QKeyEvent& e, Qt::KeyboardModifier m) { return (e.modifiers() & m) != 0; }

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Shift:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:  // the X11 names of Meta
        case Qt::Key_Super_R:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string typedBytes(const QKeyEvent& e, bool tabIsText) {
    const int key = e.key();
    const bool ctrl = held(e, Qt::ControlModifier);
    const bool alt = held(e, Qt::AltModifier);
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return std::string(1, kCr);
        case Qt::Key_Backspace:
            return std::string(1, kBackspace);
        case Qt::Key_Escape:
            return std::string(1, kEscape);
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Shift+Tab arrives as Backtab and types the same byte; with Ctrl or Alt held, Tab
            // types nothing.
            return tabIsText && !ctrl && !alt ? std::string(1, kTab) : std::string();
        case Qt::Key_Delete:
            return {};  // edits text but types no character
        default:
            break;
    }
    if (ctrl && !alt) {
        // Control codes do not depend on the platform's text for the key,
        // which some platforms leave empty.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>(key - Qt::Key_A + 1));
        if (key == Qt::Key_BracketLeft) return std::string(1, 0x1B);
        if (key == Qt::Key_Backslash) return std::string(1, 0x1C);
        if (key == Qt::Key_BracketRight) return std::string(1, 0x1D);
        return {};
    }
    // Ctrl and Alt held together pass both tests, so a character typed with AltGr on a platform
    // that reports it as Ctrl+Alt still comes from the text.
    if (alt && !ctrl) return {};  // a menu key, not a character
    std::string bytes;
    for (QChar c : e.text()) {
        const char16_t u = c.unicode();
        // An e with acute accent (U+00E9) becomes the byte 0xE9, while the euro sign (U+20AC) is
        // dropped, not replaced.
        if (u >= 0x20 && u != 0x7F && u <= 0xFF) bytes.push_back(static_cast<char>(u));
    }
    return bytes;
}

KeyDown keyDownOf(const QKeyEvent& e) {
    KeyDown k;
    k.key = e.key();
    // A modifier's own press may not yet show in modifiers(), so the key itself is checked as
    // well.
    k.ctrl = held(e, Qt::ControlModifier) || e.key() == Qt::Key_Control;
    k.alt = held(e, Qt::AltModifier) || e.key() == Qt::Key_Alt || e.key() == Qt::Key_AltGr;
    k.shift = held(e, Qt::ShiftModifier) || e.key() == Qt::Key_Shift;
    k.modifierKey = isModifierKey(e.key());
    return k;
}

}  // namespace qs::qt
