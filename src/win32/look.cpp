/*
 * Converts the core's texts, colours, fonts and measures into what Win32 calls take. The
 * conversions keep no state, apart from two caches of GDI objects that grow with each new colour
 * or font and are shared by all callers, who must therefore not delete the handles.
 */
#include "win32/look.h"

#include <map>
#include <tuple>

namespace qs::win32 {
namespace {

bool isFixedPitchName(const std::string& name) {
    return name == "Lucida Console" || name == "Courier New" || name == "Courier" || name == "Fixedsys" ||
           name == "Terminal";
}

}  // namespace

std::wstring wide(std::string_view s) {
    std::wstring w(s.size(), L'\0');
    // The cast prevents sign extension: where char is signed, byte 0xE9 would otherwise become
    // 0xFFE9.
    for (std::size_t i = 0; i < s.size(); ++i) w[i] = static_cast<unsigned char>(s[i]);
    return w;
}

std::string latin1(std::wstring_view s) {
    // Starts as all '?', so units above 0xFF need no step of their own; a surrogate pair gives two
    // of them.
    std::string out(s.size(), '?');
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] <= 0xFF) out[i] = static_cast<char>(s[i]);
    return out;
}

COLORREF colourRef(Colour c) {
    switch (c.system) {
        case Colour::System::ButtonFace:
            return GetSysColor(COLOR_BTNFACE);
        case Colour::System::WindowText:
            return GetSysColor(COLOR_WINDOWTEXT);
        case Colour::System::None:
            break;
    }
    return RGB(c.r, c.g, c.b);
}

// Main thread only, like every view call: the caches need no lock.
HBRUSH solidBrush(COLORREF c) {
    static std::map<COLORREF, HBRUSH> brushes;
    HBRUSH& b = brushes[c];
    // A new key starts with a null handle, and a failed creation leaves it null, so the next call
    // tries again.
    if (!b) b = CreateSolidBrush(c);
    return b;
}

HFONT fontFor(const Font& font, int dpi) {
    static std::map<std::tuple<std::string, int, bool, int>, HFONT> fonts;
    HFONT& f = fonts[{font.name, font.pixelHeight, font.bold, dpi}];
    if (!f) {
        LOGFONTW lf{};
        // A negative height asks for character height rather than cell height. Zero or less counts
        // as 11, which at 144 dpi gives -17.
        lf.lfHeight = -scaled(font.pixelHeight > 0 ? font.pixelHeight : 11, dpi);
        lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = DEFAULT_QUALITY;
        // Where the face is missing (Wine has no Lucida Console) the system
        // takes one of the same kind: fixed pitch for the terminal.
        lf.lfPitchAndFamily = isFixedPitchName(font.name) ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
        const std::wstring face = wide(font.name);
        // Cuts a long name to 31 characters plus the terminator, the room lfFaceName has.
        lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
        f = CreateFontIndirectW(&lf);
    }
    return f;
}

RECT scaledRect(const Bounds& b, int dpi) {
    const int left = scaled(b.left, dpi), top = scaled(b.top, dpi);
    // Width is scaled by itself, so equal controls stay equal wherever they lie: at 120 dpi, left
    // 10 and width 10 give 13 and 26, while scaling the right edge 20 would give 25.
    return {left, top, left + scaled(b.width, dpi), top + scaled(b.height, dpi)};
}

std::string windowText(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    // The reported length may exceed the real one, so the text is cut to the count actually
    // copied; an empty window text gives an empty string.
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return latin1(text);
}

}  // namespace qs::win32
