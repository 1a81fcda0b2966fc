/*
 * Connects the operator's keys, log capture and file sending to the serial link and the terminal.
 * Typed bytes go straight to the link, while a file is read whole before its first byte goes out.
 * The file then passes through PacedSending once usePacing has been called, or else directly
 * through SendBlock. Both file dialogs store the chosen folder in the shared AppState, where the
 * next one starts.
 */
#include "terminal/operator_input.h"

#include <cstdio>

#include "platform/paths.h"
#include "platform/whole_file.h"
#include "terminal/paced_sending.h"

namespace qs {
namespace {

constexpr const char* kLogCreateFailed = "Failed to make log file.";
constexpr const char* kSendOpenFailed = "Failed to open file for serial writing.";
constexpr const char* kSendShortRead = "COULD NOT READ THE ENTIRE FILE!!!";

}  // namespace

OperatorInput::OperatorInput(AppState& state, Shell& shell, Terminal& terminal, SerialLink& link)
    : state_(state), shell_(shell), terminal_(terminal), link_(link) {}

std::string OperatorInput::folderPart(const std::string& path) {
    const auto slash = lastPathSeparator(path);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void OperatorInput::EditKeyPress(char& key) {
    link_.SendByte(static_cast<std::uint8_t>(key));
    key = 0;
}

void OperatorInput::Capturelog1Click() {
    const auto path = shell_.chooseSaveFile(state_.LogDirectory);
    if (!path) return;
    // Stored before the file is opened, so the next dialog starts in this folder even when fopen
    // fails.
    state_.LogDirectory = folderPart(*path);
    std::FILE* file = std::fopen(path->c_str(), "wb");
    if (!file) {
        shell_.messageBox(BoxKind::Warning, kLogCreateFailed);
        return;
    }
    // The open FILE is handed over here; nothing in this class closes it.
    terminal_.startLogging(file);
}

void OperatorInput::Stoplogging1Click() { terminal_.Stoplogging1Click(); }

void OperatorInput::SendFiletoSerialPort1Click() {
    const auto path = shell_.chooseFile(state_.FileDirectory);
    if (!path) return;
    state_.FileDirectory = folderPart(*path);

    const WholeFile file = readWholeFile(*path);
    switch (file.status) {
        case WholeFile::Status::NotOpened:
            shell_.messageBox(BoxKind::Warning, kSendOpenFailed);
            return;
        case WholeFile::Status::Short:  // also a file larger than the memory at hand
            shell_.messageBox(BoxKind::Error, kSendShortRead);
            return;
        case WholeFile::Status::Read:
            break;
    }
    if (file.bytes.empty()) return;
    if (pacing_)
        pacing_->send(file.bytes, "Send File", true);
    else
        link_.SendBlock(file.bytes);
}

}  // namespace qs
