// The loader's operations on the simulated chip, from LOADER to CANCEL.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "flows.h"
#include "input.h"
#include "probe.h"

namespace driver {
namespace {

constexpr COLORREF kGreen = RGB(0, 128, 0), kRed = RGB(255, 0, 0), kBlack = RGB(0, 0, 0);

HWND terminal(Session& s) { return s["Memo1"]; }

void waitForTerminal(Session& s, const std::string& part, const std::string& what) {
    waitForText(terminal(s), [&](const std::string& t) { return contains(t, part); }, what);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

int hexValue(const std::string& s, std::size_t at, std::size_t digits) {
    return std::stoi(s.substr(at, digits), nullptr, 16);
}

// The data bytes of an Intel HEX text by address; every record checked
// (colon, length, checksum) and, when `crlf`, ended by CR LF.
std::map<int, int> hexBytes(const std::string& hex, bool crlf, const std::string& what) {
    std::map<int, int> bytes;
    std::size_t at = 0;
    int records = 0;
    while (at < hex.size()) {
        const std::size_t end = hex.find('\n', at);
        if (end == std::string::npos) fail(what + ": record " + std::to_string(records) + " has no line end");
        std::string line = hex.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        else if (crlf) fail(what + ": record " + std::to_string(records) + " ends without CR LF");
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] != ':' || line.size() < 11) fail(what + ": not a record: " + line);
        const int n = hexValue(line, 1, 2), address = hexValue(line, 3, 4), type = hexValue(line, 7, 2);
        if (line.size() != 11 + 2 * static_cast<std::size_t>(n)) fail(what + ": bad length: " + line);
        int sum = 0;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2) sum += hexValue(line, i, 2);
        if ((sum & 0xFF) != 0) fail(what + ": bad checksum: " + line);
        if (type == 0)
            for (int i = 0; i < n; ++i) bytes[address + i] = hexValue(line, 9 + 2 * i, 2);
        ++records;
    }
    return bytes;
}

void loadThroughDialog(Session& s, const std::string& button, const std::string& file) {
    clearTerminal(s);
    click(s[button], button);
    fillFileDialog(s.pid(), "Open", file);
    waitForTerminal(s, "Loading file " + file, "the worker names " + file);
}

}  // namespace

// A pseudo-terminal has no DTR line: the chip was reset by the port's
// opening (its banner), and LOADER's CR LF gets the prompt.
void loader(Session& s) {
    waitForTerminal(s, "TX9Q52 ROM loader V1.0\r\n>", "the banner of the chip reset by the opening");
    clearTerminal(s);
    click(s["LoaderButton"], "LOADER");
    waitForText(terminal(s), [](const std::string& t) { return endsWith(t, ">"); }, "LOADER shows the prompt");
    check(!contains(text(terminal(s)), "No response on reset"), "LOADER got the loader's answer");
}

void readRegisters(Session& s) {
    click(s["UpdateRegistersButton"], "UPDATE");
    waitForText(s["Register_FCNTL"], [](const std::string& t) { return t == "80"; }, "UPDATE fills FCNTL with 80");
    check(text(s["Register_LB"]) == "FF" && text(s["Register_P0"]) == "FF" && text(s["Register_OCR"]) == "00",
          "UPDATE fills LB, OCR and P0 with the chip's values");
}

// P1 gets a valid value (green), P2 an invalid one (red); WRITE sends P1,
// drops P2, and reads back what the chip holds; both labels end black.
void writeRegisters(Session& s) {
    typeOver(s["Register_P1"], "3F");
    checkColour(s, "Label_P1", kGreen, "P1's label with a valid value");
    typeOver(s["Register_P2"], "G");
    checkColour(s, "Label_P2", kRed, "P2's label with an invalid value");
    click(s["WriteRegistersButton"], "WRITE");
    waitUntil([&] { return !IsWindowEnabled(s["WriteRegistersButton"]); }, "WRITE disabled after writing");
    waitForText(s["Register_P2"], [](const std::string& t) { return t == "FF"; }, "P2 read back as FF");
    check(text(s["Register_P1"]) == "3F", "P1 read back as 3F");
    checkColour(s, "Label_P1", kBlack, "P1's label once written");
    checkColour(s, "Label_P2", kBlack, "P2's label once handled");
}

void crc(Session& s) {
    clearTerminal(s);
    click(s["CRCButton"], "CRC");
    waitForText(terminal(s),
                [](const std::string& t) { return contains(t, "CRC-16 (range 0-3FFF) = ") && endsWith(t, ">"); },
                "CRC shows the range's CRC");
}

void rangeColour(Session& s) {
    typeOver(s["Range_End"], "4000");
    checkColour(s, "Label3", kRed, "\"Range:\" with an end beyond 3FFF");
    typeOver(s["Range_End"], "3FFF");
    checkColour(s, "Label3", kBlack, "\"Range:\" with the range valid again");
    // With the caret after its last character the field shows all of it:
    // its first character is not scrolled out of sight.
    const auto first = SendMessageW(s["Range_End"], EM_POSFROMCHAR, 0, 0);
    check(static_cast<short>(LOWORD(first)) >= 0, "the End field shows all of 3FFF");
}

void erase(Session& s) {
    clearTerminal(s);
    click(s["EraseButton"], "Erase");
    waitForTerminal(s, "Successfully Erased the Q52\r\n> ", "Erase reports success");
}

// The chip refuses the first record at every try (tx9q52-sim --refuse
// 0:P:6): the box of the last refusal, then the verdict.
void loadRefused(Session& s) {
    loadThroughDialog(s, "LoadButton", s.files.image);
    const std::string box = answerBox(s.pid(), "the refusal's box");
    check(box == "Programming error (P)\r\nCannot write 1's to 0's", "the refusal's box: " + box);
    waitForTerminal(s, "(5 retries)", "the progress counts the retries");
    waitForTerminal(s, "File loading failed.", "the verdict of the refused load");
    waitForText(terminal(s), [](const std::string& t) { return endsWith(t, "> "); }, "the prompt after the verdict");
}

void load(Session& s) {
    loadThroughDialog(s, "LoadButton", s.files.image);
    waitForTerminal(s, "100 % loaded.\r\nDone loading file.", "the load is done");
    waitUntil([&] { return IsWindowEnabled(s["ReloadButton"]) && text(s["ReloadButton"]) == "RELOAD"; },
              "RELOAD enabled after the load");
}

void verify(Session& s) {
    loadThroughDialog(s, "VerifyButton", s.files.image);
    waitForTerminal(s, "100 % verified.\r\nFile verified.", "the loaded file verifies");
}

void verifyChanged(Session& s) {
    loadThroughDialog(s, "VerifyButton", s.files.changedImage);
    const std::string box = answerBox(s.pid(), "the verify error's box");
    check(box == "Verify Error (V)\r\nData written not same as Data Read", "the verify error's box: " + box);
    waitForTerminal(s, "File verify failed.", "the changed file fails to verify");
}

// Debug, Dump/Display to File, then Dump: the file holds the whole range,
// record by record, and its bytes are the loaded file's (erased FF
// elsewhere).
void dumpToFile(Session& s) {
    chooseMenu(s.main, "DumpDisplaytoFile1");
    clearTerminal(s);
    click(s["DumpButton"], "Dump");
    fillFileDialog(s.pid(), "Save As", s.files.dump);
    waitForTerminal(s, "Wrote results to file " + s.files.dump + "\r\n> ", "the dump is written");
    chooseMenu(s.main, "DumpDisplaytoFile1");
    const auto dumped = hexBytes(readFile(s.files.dump), true, "the dump file");
    const auto loaded = hexBytes(readFile(s.files.image), false, s.files.image);
    check(dumped.size() == 0x4000 && dumped.begin()->first == 0 && dumped.rbegin()->first == 0x3FFF,
          "the dump covers 0-3FFF, " + std::to_string(dumped.size()) + " bytes");
    int wrong = 0;
    for (const auto& [address, value] : dumped) {
        const auto l = loaded.find(address);
        if (value != (l == loaded.end() ? 0xFF : l->second)) ++wrong;
    }
    check(wrong == 0, "the dump is the loaded file byte for byte (" + std::to_string(wrong) + " bytes differ)");
}

// Display of the whole range, CANCEL while it runs: the button reads
// CANCEL in red, then RELOAD again; no listing is shown; the loader answers
// the cancel's CR LF once the rest of the dump it was sending has come
// (a pseudo-terminal has no DTR line to stop it), and a CRC works.
void cancelDisplay(Session& s) {
    clearTerminal(s);
    const std::string command = "received D 0 3FFF";
    const std::size_t sent = count(readFile(s.files.simLog), command);
    click(s["DisplayButton"], "Display");
    const HWND button = s["ReloadButton"];
    waitForText(button, [](const std::string& t) { return t == "CANCEL"; }, "the button reads CANCEL");
    checkColour(s, "ReloadButton", kRed, "CANCEL");
    // Pressed while the chip sends the range (before the command went out,
    // CANCEL keeps it from going).
    waitUntil([&] { return count(readFile(s.files.simLog), command) > sent; }, "the chip got the display's command");
    click(button, "CANCEL");
    waitForText(button, [](const std::string& t) { return t == "RELOAD"; }, "the button reads RELOAD again");
    waitUntil([&] { return IsWindowEnabled(button) != FALSE; }, "RELOAD enabled after the cancel");
    waitForText(terminal(s),
                [](const std::string& t) {
                    const auto end = t.rfind(":00000001FF\r\n");
                    return end != std::string::npos && count(t.substr(end), ">") == 2;
                },
                "the rest of the dump, then the prompt for the cancel's CR LF");
    check(!contains(text(terminal(s)), "0000  "), "no listing shown for the cancelled display");
    crc(s);
}

}  // namespace driver
