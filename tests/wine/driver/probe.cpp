/*
 * Finds another process's windows and reads their names, texts, places and pixels. A search starts
 * with windowsOf and topWindow; below the window found, a control is looked up by name, either as
 * a child window or as a painted entry the window reports on request. Those reports pass through
 * the shared lastAnswer, which answerProc fills while paintedOf is still inside its send, so both
 * belong on one thread. Failed checks and waits leave as exceptions through fail.
 */
#include "probe.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "win32/painted_query.h"

namespace driver {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr UINT kMessageTimeoutMs = 5000;

// The window's texts as the core's single bytes ('?' beyond Latin-1).
std::string narrow(std::wstring_view w) {
    std::string out;
    for (wchar_t c : w) out += c <= 0xFF ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

void fail(const std::string& what) { throw Failure(what); }

void check(bool ok, const std::string& what) {
    if (!ok) fail(what);
    std::printf("  ok: %s\n", what.c_str());
}

void waitUntil(const std::function<bool()>& probe, const std::string& what) {
    const auto end = Clock::now() + kDeadline;
    while (!probe()) {
        // The clock is read only after a failed probe, so a condition that already holds passes
        // without a sleep, and a slow probe can stretch the wait past the deadline.
        if (Clock::now() > end) fail("waiting for " + what);
        std::this_thread::sleep_for(kPoll);
    }
}

HWND waitForWindow(const std::function<HWND()>& probe, const std::string& what) {
    HWND found = nullptr;
    waitUntil([&] { return (found = probe()) != nullptr; }, what);
    return found;
}

std::string text(HWND w) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length) && IsWindow(w))
        fail("the window does not answer: its thread is stuck");
    // WM_GETTEXT counts the terminator in the size it is given but not in its result: for "OPEN"
    // length is 4, the buffer 5 and got 4, so substr drops the null.
    std::wstring buffer(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &got);
    return narrow(std::wstring_view(buffer).substr(0, got));
}

std::wstring wide(const std::string& s) {
    std::wstring w;
    for (unsigned char c : s) w += static_cast<wchar_t>(c);
    return w;
}

std::string className(HWND w) {
    wchar_t name[64] = {};
    return narrow(std::wstring_view(name, static_cast<std::size_t>(GetClassNameW(w, name, 64))));
}

std::vector<HWND> windowsOf(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{pid, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->pid && IsWindowVisible(w)) s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND topWindow(DWORD pid, const std::string& cls, const std::string& title) {
    // The class is compared first, so only windows of that class are sent text messages and can
    // fail the search by being stuck.
    for (HWND w : windowsOf(pid))
        if (className(w) == cls && text(w) == title) return w;
    return nullptr;
}

std::vector<HWND> children(HWND top) {
    std::vector<HWND> out;
    EnumChildWindows(
        top,
        [](HWND w, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::string nameOf(HWND child) {
    // The property holds a global atom, not a pointer: the number resolves in this process too,
    // where an address from the other would not. A missing property gives 0 and so an empty name.
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(child, L"QuillstarName")));
    if (!atom) return {};
    wchar_t name[128] = {};
    return narrow(std::wstring_view(name, GlobalGetAtomNameW(atom, name, 128)));
}

namespace {

// Where the window's answers to the painted controls' query arrive: a
// message-only window of the driver's, which gets them while the driver
// waits in SendMessageTimeout.
qs::win32::PaintedControl lastAnswer;

LRESULT CALLBACK answerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // Only a reply of the exact size is taken, and it is copied at once, because the sender's
        // data is valid just while this message is handled.
        if (data->dwData == qs::win32::kPaintedReply && data->cbData == sizeof lastAnswer)
            std::memcpy(&lastAnswer, data->lpData, sizeof lastAnswer);
        return TRUE;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND answerWindow() {
    static const HWND window = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = answerProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"WindowDriverAnswers";
        RegisterClassW(&c);
        return CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
    }();
    return window;
}

}  // namespace

std::vector<Painted> paintedOf(HWND top) {
    static const UINT query = RegisterWindowMessageW(qs::win32::kPaintedQueryName);
    std::vector<Painted> out;
    for (WPARAM i = 0;; ++i) {
        DWORD_PTR answered = 0;
        // Cleared for each index, so an accepted query that sent no data cannot repeat the
        // previous control.
        lastAnswer = {};
        // Without SMTO_BLOCK the thread still handles sent messages during this wait, which lets
        // the WM_COPYDATA reply in before the call returns. Indexes 0, 1, 2 and so on are asked
        // until one is answered with zero.
        if (!SendMessageTimeoutW(top, query, i, reinterpret_cast<LPARAM>(answerWindow()), SMTO_ABORTIFHUNG,
                                 kMessageTimeoutMs, &answered)) {
            if (IsWindow(top)) fail("the window does not answer: its thread is stuck");
            return out;
        }
        if (!answered) return out;
        out.push_back(
            {narrow(lastAnswer.name), narrow(lastAnswer.text), lastAnswer.place, lastAnswer.visible != FALSE});
    }
}

std::optional<Painted> painted(HWND top, const std::string& name) {
    for (Painted& p : paintedOf(top))
        if (p.name == name) return p;
    return std::nullopt;
}

std::string textOf(HWND top, const std::string& name) {
    if (const auto p = painted(top, name)) return p->text;
    // control throws when the name is no child window either, so an unknown name never reads as
    // empty text.
    return text(control(top, name));
}

RECT screenPlace(HWND top, const std::string& name) {
    RECT r;
    if (const auto p = painted(top, name)) {
        r = p->place;
        // The RECT is passed as its two corner points: with the client origin at (100, 50) on the
        // screen, (10, 20)-(60, 40) becomes (110, 70)-(160, 90).
        MapWindowPoints(top, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetWindowRect(control(top, name), &r);
    }
    return r;
}

HWND findControl(HWND top, const std::string& name) {
    for (HWND w : children(top))
        if (nameOf(w) == name) return w;
    return nullptr;
}

HWND control(HWND top, const std::string& name) {
    if (HWND w = findControl(top, name)) return w;
    fail("no control " + name);
}

void waitForText(HWND w, const std::function<bool(const std::string&)>& ok, const std::string& what) {
    waitForText(w, std::string(), ok, what);
}

// With a name: the text of that control of `top`; without: that of `top`.
void waitForText(HWND top, const std::string& name, const std::function<bool(const std::string&)>& ok,
                 const std::string& what) {
    const auto end = Clock::now() + kDeadline;
    std::string last;
    // Each text read is kept in last for the time-out message. A named control that does not exist
    // yet ends the wait at once, since textOf throws.
    while (!ok(last = name.empty() ? text(top) : textOf(top, name))) {
        if (Clock::now() > end) {
            if (last.size() > 3000) last = "..." + last.substr(last.size() - 3000);
            fail("waiting for " + what + "; the text is:\n" + last);
        }
        std::this_thread::sleep_for(kPoll);
    }
    std::printf("  ok: %s\n", what.c_str());
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::size_t count(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    // The search resumes behind each match, so matches do not overlap: "aa" counts 2 in "aaaa".
    for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
    return n;
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

RECT placeIn(HWND top, HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void waitForPainting(HWND w) {
    waitUntil(
        [&] {
            // A null rectangle and FALSE only ask whether an update is pending, without erasing
            // anything. Children have update regions of their own, so each visible one is asked
            // too.
            if (GetUpdateRect(w, nullptr, FALSE)) return false;
            for (HWND c : children(w))
                if (IsWindowVisible(c) && GetUpdateRect(c, nullptr, FALSE)) return false;
            return true;
        },
        "the window painted");
}

bool Pixels::has(COLORREF c) const {
    // COLORREF keeps red in the low byte and the pixels keep it in the third, so RGB(255, 128, 0)
    // is 0x0080FF there and 0xFF8000 here. The mask below drops the pixels' top byte.
    const DWORD want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    for (DWORD p : rgb)
        if ((p & 0xFFFFFF) == want) return true;
    return false;
}

Pixels grab(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return grab(r);
}

Pixels grab(const RECT& r) {
    Pixels p;
    p.width = r.right - r.left;
    p.height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height puts the top row first, and 32 bits a pixel leave no padding between
    // rows, so the bits can be copied as one block.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), p.width, -p.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, p.width, p.height, screen, r.left, r.top, SRCCOPY);
    // GDI may batch the BitBlt; the flush finishes it before the bits are read directly.
    GdiFlush();
    const auto* px = static_cast<const DWORD*>(bits);
    p.rgb.assign(px, px + static_cast<std::size_t>(p.width) * p.height);
    // The bitmap must leave the DC before it can be deleted, and its bits go with it, so the copy
    // above comes first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

COLORREF colourAt(HWND w, POINT client) {
    ClientToScreen(w, &client);
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, client.x, client.y);
    ReleaseDC(nullptr, screen);
    return c;
}

std::string colourName(COLORREF c) {
    char s[32];
    std::snprintf(s, sizeof s, "(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return s;
}

// A 24-bit BMP, rows from the bottom as the format has them.
void saveBmp(const Pixels& p, const std::string& path) {
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get 16.
    const DWORD rowBytes = (static_cast<DWORD>(p.width) * 3 + 3) & ~3u;
    const DWORD size = rowBytes * static_cast<DWORD>(p.height);
    BITMAPINFOHEADER info{sizeof info, p.width, p.height, 1, 24, BI_RGB, size, 0, 0, 0, 0};
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof file + sizeof info + size), 0, 0,
                          sizeof file + sizeof info};
    std::vector<unsigned char> rows(size, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Output row 0 is the bottom of the picture: at height 100 it takes row 99 of p.
            const DWORD c = p.at(x, p.height - 1 - y);
            unsigned char* out = &rows[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3];
            out[0] = c & 0xFF;
            out[1] = (c >> 8) & 0xFF;
            out[2] = (c >> 16) & 0xFF;
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot write " + path);
    std::fwrite(&file, sizeof file, 1, f);
    std::fwrite(&info, sizeof info, 1, f);
    std::fwrite(rows.data(), 1, rows.size(), f);
    std::fclose(f);
}

}  // namespace driver
