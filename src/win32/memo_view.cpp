#include "win32/memo_view.h"

#include <algorithm>

#include "win32/container.h"
#include "win32/look.h"

namespace qs::win32 {
namespace {

constexpr wchar_t kNoLetter = 0xFFFD;       // C1 codes: no caret letter of their own
constexpr UINT_PTR kCatchUpTimer = 0x5153;  // clear of the ids the EDIT class uses itself

wchar_t shownChar(unsigned char b) {
    if (b == '\t') return L'\t';
    if (b < 0x20) return static_cast<wchar_t>('@' + b);  // ^@ ^A .. ^_
    if (b == 0x7F) return L'?';                          // ^?
    if (b >= 0x80 && b < 0xA0) return kNoLetter;
    return b;
}

}  // namespace

std::wstring shownText(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += L"\r\n";
            ++i;
            continue;
        }
        out += shownChar(static_cast<unsigned char>(text[i]));
    }
    return out;
}

MemoView::MemoView(Memo& model, Container& parent)
    : ControlView(model, parent,
                  makeChild(model, parent, WC_EDITW,
                            WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_NOHIDESEL, WS_EX_CLIENTEDGE)),
      memo_(model),
      shown_(model.text()) {
    SendMessageW(hwnd(), EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SetWindowTextW(hwnd(), shownText(shown_).c_str());
    model.observeEdits([this](const Memo::Edit& e) { note(e); });
}

void MemoView::followKind(Property) {}

HBRUSH MemoView::colours(HDC dc) {
    SetTextColor(dc, colourRef(model().font().colour));
    SetBkColor(dc, colourRef(model().colour()));
    return solidBrush(colourRef(model().colour()));
}

LRESULT MemoView::message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        case WM_CHAR:
            if (wp <= 0xFF && memo_.onKeyPress) {
                char key = static_cast<char>(wp);
                memo_.onKeyPress(key);
            }
            return 0;
        case WM_TIMER:
            if (wp != kCatchUpTimer) break;
            catchUp();
            return 0;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            catchUp();
            break;
        default:
            break;
    }
    return ControlView::message(msg, wp, lp);
}

void MemoView::note(const Memo::Edit& edit) {
    switch (edit.kind) {
        case Memo::Edit::Kind::Append:
        case Memo::Edit::Kind::ReplaceLastLine:
        case Memo::Edit::Kind::ReplaceLastLines:
            break;
        case Memo::Edit::Kind::CutFront:
            cut_ += edit.count;
            break;
        case Memo::Edit::Kind::Clear:
            cleared_ = true;
            caretToEnd_ = false;
            break;
        case Memo::Edit::Kind::CaretToEnd:
            caretToEnd_ = true;
            break;
        case Memo::Edit::Kind::Select:
            // On the text as it is now, and after any scroll asked before.
            behind_ = true;
            catchUp();
            SendMessageW(hwnd(), EM_SETSEL, edit.position, edit.position + edit.count);
            SendMessageW(hwnd(), EM_SCROLLCARET, 0, 0);
            return;
    }
    behind_ = true;
    const auto since = std::chrono::steady_clock::now() - lastCatchUp_;
    // Twice as long as the last catch-up took, at least: following the
    // text takes a third of the window's time at most.
    const auto interval = std::max<std::chrono::steady_clock::duration>(kRepaintInterval, 2 * lastCatchUpTook_);
    if (since >= interval) {
        // A steady stream keeps the queue busy, and timers and paints come
        // only when it is empty: every interval is shown here, at once.
        catchUp();
        UpdateWindow(hwnd());
        return;
    }
    if (timerSet_) return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(interval - since);
    timerSet_ = SetTimer(hwnd(), kCatchUpTimer, static_cast<UINT>(wait.count()), nullptr) != 0;
}

void MemoView::catchUp() {
    if (!behind_ || catchingUp_) return;
    catchingUp_ = true;
    behind_ = false;
    const auto start = std::chrono::steady_clock::now();
    if (timerSet_) KillTimer(hwnd(), kCatchUpTimer);
    timerSet_ = false;
    // Where none of the text shown stays, the control is given the whole
    // text at once: one layout of it instead of a cut and an insertion.
    if (cleared_ || cut_ >= shown_.size()) {
        const auto first = SendMessageW(hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
        shown_ = memo_.text();
        SetWindowTextW(hwnd(), shownText(shown_).c_str());
        // The view stays at the line it showed, as far as the text reaches.
        if (!cleared_ && !caretToEnd_) SendMessageW(hwnd(), EM_LINESCROLL, 0, first);
    } else {
        if (cut_ > 0) cutFront(cut_);
        followTail();
    }
    cleared_ = false;
    cut_ = 0;
    if (caretToEnd_) {
        const std::size_t end = shown_.size();
        SendMessageW(hwnd(), EM_SETSEL, end, end);
        SendMessageW(hwnd(), EM_SCROLLCARET, 0, 0);
    }
    caretToEnd_ = false;
    catchingUp_ = false;
    // Counted from the end: a catch-up that took long (a whole terminal
    // put in anew) leaves the window its interval all the same.
    lastCatchUp_ = std::chrono::steady_clock::now();
    lastCatchUpTook_ = lastCatchUp_ - start;
}

// Replaces characters from..to of the control by `text`, leaving the
// selection and the first line shown as they were.
void MemoView::replace(std::size_t from, std::size_t to, const std::wstring& text) {
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    const auto first = SendMessageW(hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(hwnd(), EM_SETSEL, from, to);
    SendMessageW(hwnd(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // A selection behind the change moves with it.
    const auto shift = [&](DWORD p) -> DWORD {
        if (p <= from) return p;
        if (p < to) return static_cast<DWORD>(from);
        return static_cast<DWORD>(p - (to - from) + text.size());
    };
    SendMessageW(hwnd(), EM_SETSEL, shift(selStart), shift(selEnd));
    const auto now = SendMessageW(hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0);
    if (now != first) SendMessageW(hwnd(), EM_LINESCROLL, 0, first - now);
}

// The core cuts its text in large steps (30000 characters at a time), so
// this runs seldom and the tail changes stay small.
void MemoView::cutFront(std::size_t count) {
    std::size_t to = count;
    std::wstring keep;
    // A cut between CR and LF leaves a lone LF, shown as its letter.
    if (to > 0 && to < shown_.size() && shown_[to - 1] == '\r' && shown_[to] == '\n') {
        ++to;
        keep = shownText("\n");
    }
    replace(0, to, keep);
    shown_.erase(0, count);
}

// Everything after the first character that differs from the Memo's text
// is put in anew: the appended text, a replaced last line.
void MemoView::followTail() {
    const std::string& text = memo_.text();
    std::size_t from = 0;
    const std::size_t common = std::min(shown_.size(), text.size());
    while (from < common && shown_[from] == text[from]) ++from;
    if (from == shown_.size() && from == text.size()) return;
    // A CR just before the change may pair with an LF after it, or lose
    // the LF it paired with: it is put in anew with what follows.
    if (from > 0 && text[from - 1] == '\r') --from;
    replace(from, shown_.size(), shownText(std::string_view(text).substr(from)));
    shown_.replace(from, std::string::npos, text, from);
}

}  // namespace qs::win32
