// What the operator sends to the chip directly: typed keys, one byte each,
// and whole files; and the start and end of log capture. All handlers run on
// the main thread.
#pragma once

#include <string>

#include "platform/shell.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/app_state.h"

namespace qs {

class PacedSending;

class OperatorInput {
public:
    OperatorInput(AppState& state, Shell& shell, Terminal& terminal, SerialLink& link);
    OperatorInput(const OperatorInput&) = delete;
    OperatorInput& operator=(const OperatorInput&) = delete;

    // A key that produces a character, pressed while Memo1 has the focus:
    // sends its byte (Enter 0x0D, Backspace 0x08, Ctrl+C 0x03, ...) and sets
    // key to 0 so that the terminal does not insert it. A failed write is
    // not reported. Keys the window takes (Ctrl+F, Ctrl+R, Ctrl+Alt chords)
    // never get here: TForm1::FormKeyDown says so to the view.
    void EditKeyPress(char& key);

    // Asks for a file with the save dialog (starting at LogDirectory; it
    // asks before an existing file is emptied), remembers its folder,
    // creates or empties it and starts logging. A cancelled dialog changes
    // nothing; a file that cannot be created shows "Failed to make log
    // file." and logging stays off.
    void Capturelog1Click();
    void Stoplogging1Click();

    // Asks for a file (starting at FileDirectory), remembers its folder and
    // sends its bytes unchanged: in one block, or paced (paced_sending.h)
    // once usePacing has been given the window's pacing. Open failure and short read are
    // reported in a box and send nothing (a file too large to hold in memory
    // counts as a short read); an empty file sends nothing.
    void SendFiletoSerialPort1Click();

    void usePacing(PacedSending& sending) { pacing_ = &sending; }

    // Everything before the last '/' of path; empty when it has none.
    static std::string folderPart(const std::string& path);

private:
    AppState& state_;
    Shell& shell_;
    Terminal& terminal_;
    SerialLink& link_;
    PacedSending* pacing_ = nullptr;
};

}  // namespace qs
