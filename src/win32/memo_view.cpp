#include "win32/memo_view.h"


#include "win32/container.h"
#include "win32/look.h"

namespace qs::win32 {
namespace {

constexpr wchar_t kNoLetter = 0xFFFD;  // C1 codes: no caret letter of their own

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
                  makeChild(parent, WC_EDITW, WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_NOHIDESEL,
                            WS_EX_CLIENTEDGE)),
      memo_(model) {
    SendMessageW(hwnd(), EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SetWindowTextW(hwnd(), shownText(model.text()).c_str());
    model.observeEdits([this](const Memo::Edit& e) { applyEdit(e); });
}

void MemoView::followKind(Property) {}

HBRUSH MemoView::colours(HDC dc) {
    SetTextColor(dc, colourRef(model().font().colour));
    SetBkColor(dc, colourRef(model().colour()));
    return solidBrush(colourRef(model().colour()));
}

LRESULT MemoView::message(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    if (msg == WM_CHAR) {
        if (wp <= 0xFF && memo_.onKeyPress) {
            char key = static_cast<char>(wp);
            memo_.onKeyPress(key);
        }
        return 0;
    }
    return ControlView::message(msg, wp, lp);
}

std::size_t MemoView::length() const { return static_cast<std::size_t>(GetWindowTextLengthW(hwnd())); }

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

void MemoView::applyEdit(const Memo::Edit& edit) {
    const std::string& all = memo_.text();
    switch (edit.kind) {
        case Memo::Edit::Kind::Append: {
            std::string_view s = edit.text;
            std::size_t at = length();
            // A CR at the end of the text (shown as a lone CR) and an LF at
            // the start of the appended text make a pair: a line break.
            if (!s.empty() && s.front() == '\n' && all.size() > s.size() && all[all.size() - s.size() - 1] == '\r') {
                replace(at - 1, at, L"\r\n" + shownText(s.substr(1)));
                break;
            }
            replace(at, at, shownText(s));
            break;
        }
        case Memo::Edit::Kind::ReplaceLastLine:
        case Memo::Edit::Kind::ReplaceLastLines: {
            // The replaced lines end the text: what precedes them is the
            // core's text less the new lines.
            const std::size_t from = all.size() - edit.text.size();
            replace(from, length(), shownText(edit.text));
            break;
        }
        case Memo::Edit::Kind::CutFront: {
            std::size_t to = edit.count;
            std::wstring keep;
            // A cut between CR and LF leaves a lone LF, shown as its letter.
            if (!all.empty() && all.front() == '\n' && to > 0) {
                std::wstring head(to + 2, L'\0');
                GetWindowTextW(hwnd(), head.data(), static_cast<int>(head.size()));
                if (head[to - 1] == L'\r' && head[to] == L'\n') {
                    ++to;
                    keep = shownText("\n");
                }
            }
            replace(0, to, keep);
            break;
        }
        case Memo::Edit::Kind::Clear:
            SetWindowTextW(hwnd(), L"");
            break;
        case Memo::Edit::Kind::CaretToEnd: {
            const std::size_t end = length();
            SendMessageW(hwnd(), EM_SETSEL, end, end);
            SendMessageW(hwnd(), EM_SCROLLCARET, 0, 0);
            break;
        }
        case Memo::Edit::Kind::Select:
            SendMessageW(hwnd(), EM_SETSEL, edit.position, edit.position + edit.count);
            SendMessageW(hwnd(), EM_SCROLLCARET, 0, 0);
            break;
    }
}

}  // namespace qs::win32
