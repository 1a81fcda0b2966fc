/*
 * Builds the loader's text commands, sends them through the CommandChannel and turns what comes
 * back into outcome values. An answer is taken only after the wait has succeeded; it is then cut
 * apart by searching for a marker: "=" for a CRC, ":" for records, "LB:" for registers. A wait
 * that fails leaves a CRC, range or register result at its default NoResponse. LoaderCommands
 * holds nothing but references to the channel and the router, so both must outlive it; the router
 * serves only to empty the receive buffers around an erase.
 */
#include "protocol/loader_commands.h"

#include <algorithm>

#include "hex/dump_text.h"
#include "protocol/chunk_router.h"
#include "protocol/command_channel.h"
#include "protocol/loader_words.h"

namespace qs {
namespace {

constexpr std::string_view kReadRegisters = "R\r\n";
constexpr std::string_view kRegisterAnswerStart = "LB:";
constexpr std::size_t kRegisterValueLength = 2;  // characters taken after each colon
constexpr char kLoaderErrorMark = 'E';           // just before the first record: the range was refused

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// blank.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The CRC a reply gives: from two characters after its first "=" (the
// character right after it is the loader's blank) up to the next CR, LF,
// ">" or zero byte.
std::optional<std::string> crcValueOf(std::string_view reply) {
    const std::size_t eq = reply.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // A reply that ends at "=" or one character later still counts as a value, an empty one; only
    // a missing "=" gives nullopt.
    if (eq + 2 >= reply.size()) return std::string();
    const std::string_view rest = reply.substr(eq + 2);
    // "= 1A2B\r\n>" gives "1A2B"; with no terminator the rest is taken whole. The length 4 is
    // spelled out because a view built from the bare literal would stop before its zero byte.
    return std::string(rest.substr(0, rest.find_first_of(std::string_view("\r\n>\0", 4))));
}

}  // namespace

std::string rangeField(std::string_view fieldText) {
    auto first = std::find_if_not(fieldText.begin(), fieldText.end(), isBlankOrControl);
    auto last = std::find_if_not(fieldText.rbegin(), fieldText.rend(), isBlankOrControl).base();
    // Blank text drives the searches past each other (first at the end, last at the beginning) and
    // empty text makes them equal, so this test must precede building the string.
    if (first >= last) return "0";
    return std::string(first, last);
}

LoaderCommands::LoaderCommands(CommandChannel& channel, ChunkRouter& router) : channel_(channel), router_(router) {}

EraseResult LoaderCommands::erase() {
    // LongReply stands unless an attempt changes it, so running out of attempts needs no code of
    // its own.
    EraseResult result{EraseOutcome::LongReply, {}};
    for (int attempt = 1; attempt <= kEraseAttempts; ++attempt) {
        // Whatever came before belongs to no command: the length judged
        // below must be this attempt's alone.
        router_.ResetReceiveBuffers();
        if (!channel_.SendCommandAndWait(loader::kEraseCommand, loader::kEraseTimeout)) {
            result.outcome = EraseOutcome::NoResponse;
            break;
        }
        if (channel_.ResponseLength() <= kLongestEraseReply) {
            result.outcome = EraseOutcome::Erased;
            break;
        }
        // Taken before the reset below empties the buffers; an earlier attempt's long reply is
        // dropped by the next attempt's reset.
        if (attempt == kEraseAttempts) result.lastReply = channel_.takeAnswer();
    }
    router_.ResetReceiveBuffers();
    return result;
}

bool LoaderCommands::sendRangeCommand(std::string_view prefix, const RangeTexts& range,
                                      const std::atomic<bool>* proceed) {
    // The prefix brings its own trailing blank: "C " with begin "0" and end "FF" becomes "C 0 FF"
    // and CR LF.
    std::string command(prefix);
    command += range.begin;
    command += ' ';
    command += range.end;
    command += loader::kLineEnd;
    return channel_.SendCommandAndWait(command, loader::kCommandTimeout, proceed);
}

CrcReply LoaderCommands::crc(MemoryType type, const RangeTexts& range) {
    CrcReply result;
    if (!sendRangeCommand(crcCommandPrefix(type), range)) return result;
    result.reply = channel_.takeAnswer();
    // The reply is kept whole in both cases, so a front end can show what the loader said when no
    // value was found.
    if (auto value = crcValueOf(result.reply)) {
        result.status = CrcReply::Status::Value;
        result.value = std::move(*value);
    } else {
        result.status = CrcReply::Status::NoValue;
    }
    return result;
}

RangeReply LoaderCommands::readRange(MemoryType type, const RangeTexts& range, const std::atomic<bool>* proceed) {
    RangeReply result;
    if (!sendRangeCommand(dumpCommandPrefix(type), range, proceed)) return result;
    std::string reply = channel_.takeAnswer();
    // A cancelled wait also returns true from sendRangeCommand, so the flag alone tells it from a
    // prompt. It is tested before parsing, since a reply cut short could pass for NoData or
    // Records.
    if (proceed && !proceed->load()) {
        result.status = RangeReply::Status::Cancelled;
        return result;
    }
    const std::size_t colon = reply.find(':');
    // The test for colon > 0 keeps the index from wrapping below zero when the reply starts with
    // ":".
    if (colon == std::string::npos || (colon > 0 && reply[colon - 1] == kLoaderErrorMark)) {
        result.status = colon == std::string::npos ? RangeReply::Status::NoData : RangeReply::Status::LoaderError;
        result.reply = std::move(reply);
        return result;
    }
    result.status = RangeReply::Status::Records;
    result.records = extractDumpText(reply);
    result.check = checkRangeRecords(result.records);
    return result;
}

RegisterReply parseRegisterAnswer(std::string answer) {
    RegisterReply result;
    result.answer = std::move(answer);
    // The view points into result.answer, so it is made after the move, and that string must stay
    // unchanged while parsing goes on.
    const std::string_view a(result.answer);
    std::size_t p = a.find(kRegisterAnswerStart);
    if (p == std::string_view::npos) {
        // A lone prompt (or nothing) is no answer to complain about.
        result.status = a.size() >= 2 ? RegisterReply::Status::Unparsable : RegisterReply::Status::NoAnswer;
        return result;
    }
    std::size_t read = 0;
    // Starts on the "L" of "LB:", so the first search finds that label's own colon. In "LB:30
    // OCR:00" p goes from 0 to 3, the value is "30", and the next search runs on from there to the
    // colon after OCR. The loop ends early once no more than two characters are left from p on,
    // which gives Short.
    for (; read < kRegisterCount && p + kRegisterValueLength < a.size(); ++read) {
        p = a.find(':', p);
        if (p == std::string_view::npos) {
            result.status = RegisterReply::Status::Unparsable;
            return result;
        }
        ++p;
        std::string_view value = a.substr(p, kRegisterValueLength);
        result.values[read] = std::string(value.substr(0, value.find('\0')));
    }
    result.status = read == kRegisterCount ? RegisterReply::Status::Read : RegisterReply::Status::Short;
    return result;
}

RegisterReply LoaderCommands::readRegisters() {
    if (!channel_.SendCommandAndWait(kReadRegisters, loader::kCommandTimeout)) return {};
    return parseRegisterAnswer(channel_.takeAnswer());
}

std::string LoaderCommands::writeCommand(std::string_view name, std::string_view value) {
    std::string command = "W ";
    command += name;
    command += ' ';
    if (value.empty()) {
        command += '0';
    } else {
        // Only a to f are raised, other characters pass unchanged: "ACON" with "8f" gives "W ACON
        // 8F" and CR LF. The value is not checked here, so callers must pass a valid one.
        for (char c : value) command += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    command += loader::kLineEnd;
    return command;
}

bool LoaderCommands::writeRegister(std::string_view name, std::string_view value) {
    return channel_.SendCommandAndWait(writeCommand(name, value), loader::kCommandTimeout);
}

}  // namespace qs
