#include "terminal/operator_input.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>

namespace qs {
namespace {

constexpr const char* kLogCreateFailed = "Failed to make log file.";
constexpr const char* kSendOpenFailed = "Failed to open file for serial writing.";
constexpr const char* kSendShortRead = "COULD NOT READ THE ENTIRE FILE!!!";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

OperatorInput::OperatorInput(MainControls& ui, AppState& state, Shell& shell, Terminal& terminal, SerialLink& link)
    : ui_(ui), state_(state), shell_(shell), terminal_(terminal), link_(link) {}

std::string OperatorInput::folderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void OperatorInput::EditKeyPress(char& key) {
    link_.SendByte(static_cast<std::uint8_t>(key));
    key = 0;
}

void OperatorInput::Capturelog1Click() {
    const auto path = shell_.chooseFile(state_.LogDirectory);
    if (!path) return;
    state_.LogDirectory = folderPart(*path);
    std::FILE* file = std::fopen(path->c_str(), "wb");
    if (!file) {
        shell_.messageBox(BoxKind::Warning, kLogCreateFailed);
        return;
    }
    terminal_.startLogging(file);
}

void OperatorInput::Stoplogging1Click() { terminal_.Stoplogging1Click(); }

void OperatorInput::SendFiletoSerialPort1Click() {
    const auto path = shell_.chooseFile(state_.FileDirectory);
    if (!path) return;
    state_.FileDirectory = folderPart(*path);

    File file(std::fopen(path->c_str(), "rb"));
    struct stat info {};
    // A folder opens for reading here but is not a file to send.
    if (!file || ::fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        shell_.messageBox(BoxKind::Warning, kSendOpenFailed);
        return;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) return;
    // A file larger than the memory at hand cannot be read whole: reported
    // like a short read, nothing sent.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size]);
    if (!bytes || std::fread(bytes.get(), 1, size, file.get()) != size) {
        shell_.messageBox(BoxKind::Error, kSendShortRead);
        return;
    }
    link_.SendBlock(bytes.get(), size);
}

}  // namespace qs
