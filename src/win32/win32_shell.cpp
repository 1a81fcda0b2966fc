/*
 * Carries out the program's requests for boxes, file dialogs, help and sound through Win32. Boxes
 * and dialogs run a message loop of their own, so each call stands between pump_.hold() and
 * pump_.release(). Help turns a help file name into the path of an HTML page, which the system
 * then opens, and falls back to messageBox() when there is no page.
 */
#include "win32/win32_shell.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "win32/look.h"
#include "win32/main_thread_pump.h"

namespace qs::win32 {
namespace {

UINT iconOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::Information:
            return MB_ICONINFORMATION;
        case BoxKind::Warning:
            return MB_ICONWARNING;
        case BoxKind::Error:
            return MB_ICONERROR;
    }
    return 0;
}

std::string programFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    // Keeps the trailing separator so that names can be appended directly: C:\app\q.exe gives
    // C:\app\. Without a separator npos + 1 wraps to 0 and the result is empty.
    return p.substr(0, p.find_last_of("\\/") + 1);
}

bool fileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void Win32Shell::messageBox(BoxKind kind, const std::string& text) {
    pump_.hold();
    MessageBoxW(owner_, wide(text).c_str(), L"Quillstar", MB_OK | iconOf(kind));
    pump_.release();
}

std::optional<std::string> Win32Shell::fileDialog(bool save, const std::string& initialDir) {
    // The dialog reads this buffer as the initial file name, so it must start with a zero.
    std::vector<char> file(32768, '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : 0);
    pump_.hold();
    const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    pump_.release();
    // Cancelling and a failure of the dialog both return FALSE, and callers see no difference.
    if (!chosen) return std::nullopt;
    return std::string(file.data());
}

std::optional<std::string> Win32Shell::chooseFile(const std::string& initialDir) {
    return fileDialog(false, initialDir);
}

std::optional<std::string> Win32Shell::chooseSaveFile(const std::string& initialDir) {
    return fileDialog(true, initialDir);
}

std::string Win32Shell::helpDocument(const std::string& helpFile) {
    std::string base = helpFile.substr(helpFile.find_last_of("\\/") + 1);
    // Cuts at the first dot: "A.b.hlp" ends up as "a-help.html". Without a dot, npos keeps the
    // whole name.
    base = base.substr(0, base.find('.'));
    // The unsigned char matters: std::tolower is undefined for the negative values a plain char
    // can hold.
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string name = base + "-help.html";
    const std::string folder = programFolder();
    for (const std::string& candidate :
         {folder + name, folder + "share\\doc\\quillstar\\" + name, folder + "..\\share\\doc\\quillstar\\" + name})
        if (fileExists(candidate)) return candidate;
    return {};
}

void Win32Shell::showHelp(const std::string& helpFile) {
    const std::string doc = helpDocument(helpFile);
    if (doc.empty()) {
        messageBox(BoxKind::Warning, "Cannot find the help document for " + helpFile + ".");
        return;
    }
    ShellExecuteA(owner_, "open", doc.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32Shell::beep() { MessageBeep(MB_OK); }

}  // namespace qs::win32
