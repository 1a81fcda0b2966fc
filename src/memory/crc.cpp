/*
 * Requests a CRC over the range in the fields and turns the reply into terminal text. crcOf()
 * makes its checks before anything is sent, then reads the range, sends the command, closes the
 * wait on screen and prints according to the status. The window steps go through onMain(), so they
 * also work from a worker.
 */
#include "memory/crc.h"

#include "protocol/outcome_texts.h"

namespace qs {

Crc::Crc(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal,
         LoaderCommands& commands, BusyState& busy)
    : ui_(ui), state_(state), main_(main), shell_(shell), terminal_(terminal), commands_(commands), busy_(busy) {}

std::optional<std::string> Crc::resultText(std::string_view reply, const RangeTexts& range) {
    auto eq = reply.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string text = "\r\nCRC-16 (range " + range.begin + "-" + range.end + ") = ";
    // The character right after "=" is the loader's blank.
    if (eq + 2 < reply.size()) {
        // In "CRC= 1A2B" the "=" is at index 3, so the value starts at index 5. A reply that ends
        // with the "=" or the blank gives the prefix alone.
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

RangeTexts Crc::fieldRange() {
    RangeTexts range;
    // Filling a local by reference works because onMain() returns only after the function has run.
    onMain([&] { range = {rangeField(ui_.Range_Begin.text()), rangeField(ui_.Range_End.text())}; });
    return range;
}

void Crc::showRangeAnswered(bool prompt) {
    onMain([&] {
        if (!prompt) shell_.messageBox(BoxKind::Warning, texts::kRangeNoResponse);
        focusTerminal();
    });
}

CrcResult Crc::crcOf(MemoryType memory) {
    if (!state_.RangeValid) {
        terminal_.AddTerminalLine(std::string(texts::kRangeInvalid) + "CRC");
        focusTerminal();
        return {};
    }
    // The memory type label re-enables CRC during a dump, whose reply the
    // command would take.
    if (terminal_.refuseWhileUnderWay(busy_, "CRC")) return {};
    const RangeTexts range = fieldRange();
    const CrcReply reply = commands_.crc(memory, range);
    // Comes before the switch, so the warning box and the focus change precede any result line.
    showRangeAnswered(reply.status != CrcReply::Status::NoResponse);
    switch (reply.status) {
        case CrcReply::Status::NoResponse:
            return {CrcResult::Status::NoResponse, {}};
        case CrcReply::Status::Value:
            // Relies on the Value status meaning that the reply holds "="; without one
            // resultText() gives nothing to dereference.
            terminal_.ReceiveRouter(*resultText(reply.reply, range));
            return {CrcResult::Status::Value, reply.value};
        case CrcReply::Status::NoValue:
            break;
    }
    terminal_.AddTerminalLine(texts::kCrcNoValue);
    terminal_.ReceiveRouter(reply.reply);
    return {CrcResult::Status::NoValue, {}};
}

}  // namespace qs
