#include "memory/crc.h"

#include <algorithm>

#include "protocol/loader_words.h"
#include "protocol/outcome_texts.h"

namespace qs {
namespace {

bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

Crc::Crc(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal, CommandChannel& channel,
         BusyState& busy)
    : ui_(ui), state_(state), main_(main), shell_(shell), terminal_(terminal), channel_(channel), busy_(busy) {}

std::string Crc::commandField(std::string_view fieldText) {
    auto first = std::find_if_not(fieldText.begin(), fieldText.end(), isBlankOrControl);
    auto last = std::find_if_not(fieldText.rbegin(), fieldText.rend(), isBlankOrControl).base();
    if (first >= last) return "0";
    return std::string(first, last);
}

std::optional<std::string> Crc::resultText(std::string_view reply, const RangeTexts& range) {
    auto eq = reply.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string text = "\r\nCRC-16 (range " + range.begin + "-" + range.end + ") = ";
    // The character right after "=" is the loader's blank.
    if (eq + 2 < reply.size()) {
        std::string_view rest = reply.substr(eq + 2);
        text.append(rest.substr(0, rest.find('\0')));
    }
    return text;
}

void Crc::onMain(const std::function<void()>& fn) {
    if (main_.isMainThread())
        fn();
    else
        main_.runOnMain(fn);
}

void Crc::focusTerminal() {
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
}

bool Crc::SendRangeCommand(std::string_view prefix, RangeTexts* used, const std::atomic<bool>* proceed) {
    RangeTexts range;
    onMain([&] { range = {commandField(ui_.Range_Begin.text()), commandField(ui_.Range_End.text())}; });
    std::string command(prefix);
    command += range.begin;
    command += ' ';
    command += range.end;
    command += "\r\n";

    bool prompt = channel_.SendCommandAndWait(command, loader::kCommandTimeout, proceed);
    onMain([&] {
        if (!prompt) shell_.messageBox(BoxKind::Warning, "No response from the Q52\r\nTry resetting the loader");
        focusTerminal();
    });
    if (used) *used = std::move(range);
    return prompt;
}

std::optional<std::string> Crc::valueOf(std::string_view reply) {
    const std::size_t eq = reply.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    if (eq + 2 >= reply.size()) return std::string();
    const std::string_view rest = reply.substr(eq + 2);
    return std::string(rest.substr(0, rest.find_first_of(std::string_view("\r\n>\0", 4))));
}

CrcResult Crc::CRCButtonClick() {
    if (!state_.RangeValid) {
        terminal_.AddTerminalLine(std::string(texts::kRangeInvalid) + "CRC");
        focusTerminal();
        return {};
    }
    // The memory type label re-enables CRC during a dump, whose reply the
    // command would take.
    if (busy_.refuseWhileUnderWay(terminal_, "CRC")) return {};
    const char* prefix = state_.memoryType == MemoryType::Flash ? "C " : "CX ";
    RangeTexts range;
    if (!SendRangeCommand(prefix, &range)) return {CrcResult::Status::NoResponse, {}};

    const std::string reply = channel_.takeAnswer();

    if (auto result = resultText(reply, range)) {
        terminal_.ReceiveRouter(*result);
        return {CrcResult::Status::Value, valueOf(reply).value_or("")};
    }
    terminal_.AddTerminalLine("Could not get CRC, response from Q52:\r\n");
    terminal_.ReceiveRouter(reply);
    return {CrcResult::Status::NoValue, {}};
}

}  // namespace qs
