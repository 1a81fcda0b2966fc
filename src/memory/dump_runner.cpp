#include "memory/dump_runner.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "hexload/hex_check_message.h"
#include "protocol/outcome_texts.h"

namespace qs {
namespace {

constexpr std::size_t kHalfLine = 8;             // the "- " and the extra blank come after this byte
constexpr std::int32_t kAddressMask = 0xFFFF;    // the listing shows four digits
constexpr int kLastControlByte = 0x19;           // this and below show as "."
constexpr std::size_t kRecordAddressOffset = 3;  // after ":" and the count
constexpr int kAddressDigits = 4;
constexpr std::size_t kRecordDataOffset = 9;  // ":", count, address, type
constexpr std::size_t kChecksumChars = 2;

constexpr char kHexDigits[] = "0123456789abcdef";

bool endsWithLineBreak(const std::string& s) { return s.size() >= 2 && s[s.size() - 2] == '\r' && s.back() == '\n'; }

}  // namespace

std::size_t FormatDumpLine(std::string& line, std::int32_t address, std::string_view text, std::size_t position,
                           std::size_t count) {
    const std::size_t available = position < text.size() ? (text.size() - position) / 2 : 0;
    count = std::min({count, kDumpLineBytes, available});

    line.clear();
    const std::int32_t shown = address & kAddressMask;
    for (int shift = 12; shift >= 0; shift -= 4) line.push_back(kHexDigits[(shown >> shift) & 0xF]);
    if (count == 0) return position;

    line.append("  ");
    for (std::size_t i = 0; i < count; ++i) {
        // The digits as the record has them: the chip's case is kept.
        line.append(text.substr(position + 2 * i, 2));
        line.push_back(' ');
        if (i + 1 == kHalfLine && count > kHalfLine) line.append("- ");
    }
    line.resize(kDumpCharColumn, ' ');
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t value = ParseHex(text, position + 2 * i, 2);
        line.push_back(value > kLastControlByte ? static_cast<char>(value) : '.');
        if (i + 1 == kHalfLine && count > kHalfLine) line.push_back(' ');
    }
    return position + 2 * count;
}

std::string extractDumpText(std::string_view reply) {
    const std::size_t first = reply.find(':');
    if (first == std::string_view::npos) return {};

    // At most two characters more per record, for repaired breaks.
    const std::string_view from = reply.substr(first);
    std::string copy;
    copy.reserve(from.size() + 2 * static_cast<std::size_t>(std::count(from.begin(), from.end(), ':')));
    copy.push_back(':');
    for (std::size_t i = 1; i < from.size(); ++i) {
        const char c = from[i];
        if (c == ':') {
            const char last = copy.back();
            if (last == '\r') {
                copy.push_back('\n');
            } else if (last == '\n') {
                if (copy[copy.size() - 2] != '\r') copy.insert(copy.size() - 1, 1, '\r');
            } else {
                copy.append("\r\n");
            }
        } else if (endsWithLineBreak(copy)) {
            break;  // the prompt, an empty line, or whatever follows the records
        }
        copy.push_back(c);
    }
    return copy;
}

DumpRunner::DumpRunner(DumpContext context, DumpRequest request) : context_(context), request_(std::move(request)) {}

DumpRunner::~DumpRunner() { join(); }

void DumpRunner::CancelDump() {
    DumpProceed = false;
    context_.channel.CancelWait();
}

void DumpRunner::Execute() {
    const DumpOutcome outcome = run();
    finish();
    outcome_ = outcome;
}

void DumpRunner::finish() {
    onMain([this] {
        context_.busy.LeaveBusyMode();
        if (context_.ui.Memo1.canFocus()) context_.ui.Memo1.setFocus();
    });
}

DumpOutcome DumpRunner::run() {
    Terminal& terminal = context_.terminal;
    onMain([this] { context_.busy.EnterBusyMode(); });
    terminal.AddTerminalLine("");

    // CANCEL may come before the wait has begun (the range is read on the
    // main thread first): DumpProceed then stops the command from going out.
    if (!context_.crc.SendRangeCommand(request_.commandPrefix, nullptr, &DumpProceed)) return DumpOutcome::NoResponse;
    std::string reply = context_.channel.takeAnswer();
    if (!DumpProceed) return DumpOutcome::Cancelled;

    const std::size_t colon = reply.find(':');
    if (colon == std::string::npos) {
        terminal.AddTerminalLine(texts::kNoDumpData);
        return DumpOutcome::NoData;
    }
    if (colon > 0 && reply[colon - 1] == 'E') {
        terminal.AddTerminalLine("An error occurred, dumping all data:");
        terminal.ReceiveRouter(reply);
        return DumpOutcome::LoaderError;
    }
    std::string text = extractDumpText(reply);
    reply = {};

    bool toFile = request_.toFile;
    bool formatted = request_.formatted;
    std::optional<OutputFile> file;
    std::string fullPath;
    if (toFile) {
        std::optional<std::string> chosen;
        onMain([&] { chosen = context_.shell.chooseSaveFile(request_.startDirectory); });
        if (!chosen) return DumpOutcome::NoFile;
        file.emplace(*chosen);
        if (!file->isOpen()) {
            terminal.AddTerminalLine(texts::kCreateFailed);
            return DumpOutcome::CreateFailed;
        }
        std::error_code ignored;
        fullPath = std::filesystem::absolute(*chosen, ignored).string();
        if (fullPath.empty()) fullPath = *chosen;
    }

    DumpOutcome outcome = DumpOutcome::Done;
    if (auto message = hexCheckMessage(CheckHexRecords(text, false, false), HexSubject::Data)) {
        outcome = DumpOutcome::BadRecords;
        onMain([&] { context_.shell.messageBox(BoxKind::Error, *message); });
        // The file stays as created, empty; nothing is written or shown.
        file.reset();
        toFile = false;
        formatted = false;
        DumpProceed = false;
    }

    if (formatted) {
        if (!display(text, toFile ? &*file : nullptr)) return DumpOutcome::WriteFailed;
        if (toFile) {
            terminal.AddTerminalLine("Wrote results to file " + fullPath);
            file->close();
        }
    } else if (toFile) {
        const bool written = file->write(text);
        file->close();
        if (!written) {
            terminal.AddTerminalLine("Failed to write to file.");
            return DumpOutcome::WriteFailed;
        }
        terminal.AddTerminalLine("Wrote results to file " + fullPath);
    } else if (DumpProceed) {
        terminal.ReceiveRouter(text);
    }
    terminal.AddTerminalLine("> ");
    return outcome;
}

bool DumpRunner::display(std::string_view text, OutputFile* file) {
    Terminal& terminal = context_.terminal;
    std::string line;
    std::size_t position = 0;
    while (position < text.size()) {
        std::int32_t address = ParseHex(text, position + kRecordAddressOffset, kAddressDigits);
        position = std::min(position + kRecordDataOffset, text.size());
        // The record's characters up to its line end are data and checksum;
        // the type is not looked at, so the end record simply has no data.
        std::size_t lineEnd = text.find_first_of("\r\n", position);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        const std::size_t chars = lineEnd - position;
        std::size_t bytes = chars >= kChecksumChars ? std::min((chars - kChecksumChars) / 2, kDumpRecordBytes) : 0;

        while (bytes > 0) {
            const std::size_t next = FormatDumpLine(line, address, text, position, std::min(bytes, kDumpLineBytes));
            const std::size_t taken = (next - position) / 2;
            if (taken == 0) break;
            position = next;
            bytes -= taken;
            if (file) {
                line.append("\r\n");
                if (!file->write(line)) {
                    terminal.AddTerminalLine("Failed to write to file.");
                    return false;
                }
            } else {
                const int length = static_cast<int>(line.size());
                terminal.AddTerminalLine(line);
                terminal.CountDisplayed(length);
            }
            address += static_cast<std::int32_t>(kDumpLineBytes);
        }

        position = text.find(':', position);
        if (position == std::string_view::npos) break;
    }
    return true;
}

}  // namespace qs
