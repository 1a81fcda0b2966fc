/*
 * Turns jobs, progress and results into text payloads and back, and cuts payloads into
 * length-prefixed frames for a byte stream. On the way out an encoder builds the payload through
 * Writer and frame() wraps it. On the way in takeFrame() collects bytes until a payload is whole,
 * kindOf() tells which decoder fits, and the decoder splits the lines and applies each field to a
 * default-constructed struct. Decoding is strict: an unknown key, a bad escape or an unlisted name
 * refuses the whole payload. The name tables serve both directions, so the two sides of the
 * conversion cannot drift apart.
 */
#include "batch/job_wire.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <vector>

#include "protocol/baud_rates.h"

namespace qs::wire {
namespace {

// The trailing space lets the kind follow directly, and the number before it is the format version
// that otherVersion() compares.
constexpr std::string_view kHeader = "quillstar-job 1 ";
// The longest length prefix accepted. It bounds how many digits a peer can send without an LF
// before takeFrame() gives up on it.
constexpr std::size_t kLengthDigits = 10;

// These names are the wire format, so changing one breaks the exchange with a peer that still has
// the old name. A command added to the enum needs a row here, or it is sent as an empty name that
// the decoder refuses.
constexpr std::array<std::pair<JobCommand, std::string_view>, 9> kCommands{{
    {JobCommand::Load, "load"},
    {JobCommand::Verify, "verify"},
    {JobCommand::Erase, "erase"},
    {JobCommand::Crc, "crc"},
    {JobCommand::Dump, "dump"},
    {JobCommand::Display, "display"},
    {JobCommand::ReadRegisters, "read-registers"},
    {JobCommand::WriteRegisters, "write-registers"},
    {JobCommand::Reset, "reset"},
}};
constexpr std::array<std::pair<JobVerdict, std::string_view>, 9> kVerdicts{{
    {JobVerdict::Success, "success"},
    {JobVerdict::Refused, "refused"},
    {JobVerdict::PortUnavailable, "port-unavailable"},
    {JobVerdict::NoAnswer, "no-answer"},
    {JobVerdict::FileUnreadable, "file-unreadable"},
    {JobVerdict::InvalidFile, "invalid-file"},
    {JobVerdict::OutputFailed, "output-failed"},
    {JobVerdict::NotAvailable, "not-available"},
    {JobVerdict::Cancelled, "cancelled"},
}};
constexpr std::array<std::pair<JobProgress::Phase, std::string_view>, 7> kPhases{{
    {JobProgress::Phase::Opening, "opening"},
    {JobProgress::Phase::EnteringLoader, "loader"},
    {JobProgress::Phase::Erasing, "erasing"},
    {JobProgress::Phase::Loading, "loading"},
    {JobProgress::Phase::Verifying, "verifying"},
    {JobProgress::Phase::Reading, "reading"},
    {JobProgress::Phase::Ended, "ended"},
}};
constexpr std::array<std::pair<MemoryType, std::string_view>, 3> kMemories{{
    {MemoryType::Flash, "flash"},
    {MemoryType::External, "external"},
    {MemoryType::Encryption, "encryption"},
}};

// Gives an empty name for a value the table lacks. No table holds an empty name, so the receiver's
// lookup then fails instead of picking a wrong value.
template <typename T, std::size_t N>
std::string_view nameOf(const std::array<std::pair<T, std::string_view>, N>& table, T value) {
    for (const auto& [v, name] : table)
        if (v == value) return name;
    return {};
}

template <typename T, std::size_t N>
std::optional<T> valueOf(const std::array<std::pair<T, std::string_view>, N>& table, std::string_view name) {
    for (const auto& [v, n] : table)
        if (n == name) return v;
    return std::nullopt;
}

// Sets `to` to the value `name` names in `table`; false for a name it lacks.
template <typename T, std::size_t N>
bool setFromName(const std::array<std::pair<T, std::string_view>, N>& table, std::string_view name, T& to) {
    const std::optional<T> value = valueOf(table, name);
    if (value) to = *value;
    return value.has_value();
}

// Keeps a value on one line, since LF ends a field. The backslash itself has to be doubled: the
// path C:\new travels as C:\\new, and without that its \n would come back as a line feed.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has lost its partner, so the value is refused rather than
        // guessed at; an escape letter other than n, r or a second backslash is refused below too.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

// Builds a payload line by line in the order of the calls. Values are escaped but keys are not, so
// a key must hold no space and no line break.
class Writer {
public:
    explicit Writer(std::string_view kind) : text_(std::string(kHeader) + std::string(kind) + "\n") {}
    Writer& field(std::string_view key, std::string_view value) {
        text_ += std::string(key) + " " + escaped(value) + "\n";
        return *this;
    }
    Writer& number(std::string_view key, long long value) { return field(key, std::to_string(value)); }
    std::string text() const { return text_; }

private:
    std::string text_;
};

using Field = std::pair<std::string, std::string>;

// The fields after the header of `kind`; nothing when a line is malformed.
std::optional<std::vector<Field>> fieldsOf(std::string_view payload, std::string_view kind) {
    // The header is compared with its LF, so a kind that merely begins with the wanted word does
    // not match. A payload of the header alone is valid and gives an empty list.
    const std::string header = std::string(kHeader) + std::string(kind) + "\n";
    if (payload.substr(0, header.size()) != header) return std::nullopt;
    payload.remove_prefix(header.size());
    std::vector<Field> fields;
    while (!payload.empty()) {
        const std::size_t end = payload.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // every line ends with LF
        const std::string_view line = payload.substr(0, end);
        payload.remove_prefix(end + 1);
        // The first space divides key from value, so a value may hold spaces itself. An empty
        // value is still a field, its line ending in the space; a line with no space or with no
        // key is malformed.
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) return std::nullopt;
        auto value = unescaped(line.substr(space + 1));
        if (!value) return std::nullopt;
        fields.emplace_back(std::string(line.substr(0, space)), std::move(*value));
    }
    return fields;
}

// The whole text has to be the number: "12x", "+5", an empty text and a value too large for long
// long are all refused, while "-5" is accepted.
std::optional<long long> numberOf(const std::string& text) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<bool> flagOf(const std::string& text) {
    if (text == "1") return true;
    if (text == "0") return false;
    return std::nullopt;
}

// Applies each field through `take`, which says whether it knew it.
bool applyAll(const std::vector<Field>& fields, const std::function<bool(const std::string&, const std::string&)>& take) {
    // Stops at the first refused field, by which time the earlier ones are already applied. The
    // decoders therefore drop their half-filled struct when this returns false.
    for (const auto& [key, value] : fields)
        if (!take(key, value)) return false;
    return true;
}

// Splits at the first equals sign, so a further one belongs to the value. "A=" gives an empty
// value, while "=5" has no name and is refused.
std::optional<RegisterValue> registerOf(const std::string& text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    return RegisterValue{text.substr(0, eq), text.substr(eq + 1)};
}

}  // namespace

// Runs at least once, so an empty payload still becomes a frame, "0" and LF. With 70000 bytes the
// first piece is headed "65536+" and the second "4464".
std::string frame(std::string_view payload) {
    std::string out;
    do {
        const std::string_view piece = payload.substr(0, kMaxFrameBytes);
        payload.remove_prefix(piece.size());
        // Tested after the piece has been taken off, so a payload of exactly 65536 bytes goes as a
        // single frame without the plus.
        out += std::to_string(piece.size()) + (payload.empty() ? "\n" : "+\n");
        out += piece;
    } while (!payload.empty());
    return out;
}

// Parses from the start of the buffer at each call and erases nothing until the last frame is
// complete. After Incomplete the caller appends more bytes to the same buffer and calls again.
Taken takeFrame(std::string& buffer, std::size_t limit) {
    const Taken malformed{Taken::Status::Malformed, {}};
    // Where each frame's payload lies; copied out once the last has come.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::size_t at = 0, total = 0;
    for (bool more = true; more;) {
        const std::size_t lf = buffer.find('\n', at);
        // Without an LF yet, the head is whatever has arrived so far. It is checked even then, so
        // that garbage is refused at once instead of being waited on.
        std::string_view head(buffer.data() + at, (lf == std::string::npos ? buffer.size() : lf) - at);
        more = !head.empty() && head.back() == '+';
        if (more) head.remove_suffix(1);
        const std::size_t digits = head.find_first_not_of("0123456789");
        // A length still coming may be a number yet; anything else is not one.
        if (lf == std::string::npos) {
            if (head.size() > kLengthDigits || digits != std::string_view::npos) return malformed;
            return {};
        }
        if (head.empty() || head.size() > kLengthDigits || digits != std::string_view::npos) return malformed;
        std::size_t length = 0;
        std::from_chars(head.data(), head.data() + head.size(), length);
        // An empty piece with more to come carries nothing: without this a
        // peer could send them for ever under the limit.
        if (length > kMaxFrameBytes || length > limit - total || (more && length == 0)) return malformed;
        // The length is in but its bytes are not, so the call ends as Incomplete.
        if (buffer.size() - lf - 1 < length) return {};
        pieces.emplace_back(lf + 1, length);
        total += length;
        at = lf + 1 + length;
    }
    Taken taken{Taken::Status::Frame, {}};
    taken.payload.reserve(total);
    for (const auto& [from, length] : pieces) taken.payload.append(buffer, from, length);
    // Bytes after the last frame belong to the next payload and stay in the buffer.
    buffer.erase(0, at);
    return taken;
}

std::optional<std::string> otherVersion(std::string_view payload) {
    constexpr std::string_view format = "quillstar-job ";
    if (payload.substr(0, format.size()) != format || payload.substr(0, kHeader.size()) == kHeader)
        return std::nullopt;
    payload.remove_prefix(format.size());
    // The version comes from the peer, so at most 16 characters of it are repeated, with line
    // breaks escaped. For "quillstar-job 2 request" it is "2"; where no space follows, the minimum
    // also covers find() returning npos.
    const std::string_view version = payload.substr(0, std::min(payload.find(' '), std::size_t{16}));
    return "The other end speaks job format " + escaped(version) + ", this Quillstar " +
           std::string(kHeader.substr(format.size(), kHeader.size() - format.size() - 1)) +
           ": the window and quillstar-cli must be of the same version.";
}

// Looks at the first line alone, so a payload can have a known kind and still be refused by its
// decoder. Another format version has no kind here; otherVersion() recognises that case.
std::optional<Kind> kindOf(std::string_view payload) {
    for (const auto& [kind, name] : {std::pair{Kind::Request, "request"}, std::pair{Kind::Progress, "progress"},
                                     std::pair{Kind::Result, "result"}, std::pair{Kind::Cancel, "cancel"}}) {
        const std::string header = std::string(kHeader) + name + "\n";
        if (payload.substr(0, header.size()) == header) return kind;
    }
    return std::nullopt;
}

// The flags go out as 1 or 0, the two texts flagOf() accepts. The trace file, the reset settings
// and the serial number settings have no field, so a decoded request holds their defaults.
std::string encodeRequest(const JobRequest& r) {
    Writer w("request");
    w.field("command", nameOf(kCommands, r.command)).field("port", r.port).field("baud", r.baudText);
    w.field("memory", nameOf(kMemories, r.memory)).field("file", r.file);
    w.number("erase", r.eraseFirst).number("verify", r.verifyAfter).number("blind", r.loadBlind);
    w.number("fix", r.fixChecksums).number("crc-after", r.crcAfterLoad);
    w.field("begin", r.begin).field("end", r.end).field("output", r.outputFile);
    // One line for each write, in order, because a later write to the same register replaces an
    // earlier one when the job runs.
    for (const RegisterValue& v : r.writes) w.field("write", v.name + "=" + v.value);
    return w.text();
}

std::optional<JobRequest> decodeRequest(std::string_view payload, std::string& error) {
    if (payload.size() > kMaxRequestBytes) {
        error = "The request is too long.";
        return std::nullopt;
    }
    // Asked before the fields are parsed, since fieldsOf() would turn down another version's
    // header as simply malformed and the sender would not learn why.
    if (auto other = otherVersion(payload)) {
        error = std::move(*other);
        return std::nullopt;
    }
    const auto fields = fieldsOf(payload, "request");
    if (!fields) {
        error = "The request is not one.";
        return std::nullopt;
    }
    JobRequest r;
    // The struct holds a command from the start, so a missing command field can be noticed by this
    // flag alone.
    bool commandGiven = false;
    auto flag = [](bool& to, const std::string& v) {
        const auto f = flagOf(v);
        if (f) to = *f;
        return f.has_value();
    };
    // Each branch returns whether its value was acceptable, and the comma expressions store a text
    // that is accepted as it stands. When a key is repeated the last value wins, except for
    // "write", which adds to the list.
    const bool known = applyAll(*fields, [&](const std::string& key, const std::string& v) {
        if (key == "command") return commandGiven = setFromName(kCommands, v, r.command);
        if (key == "memory") return setFromName(kMemories, v, r.memory);
        if (key == "baud") {
            r.baudText = v;
            return isListedBaudText(v);
        }
        if (key == "write") {
            const auto reg = registerOf(v);
            if (reg) r.writes.push_back(*reg);
            return reg.has_value();
        }
        if (key == "port") return r.port = v, true;
        if (key == "file") return r.file = v, true;
        if (key == "begin") return r.begin = v, true;
        if (key == "end") return r.end = v, true;
        if (key == "output") return r.outputFile = v, true;
        if (key == "erase") return flag(r.eraseFirst, v);
        if (key == "verify") return flag(r.verifyAfter, v);
        if (key == "blind") return flag(r.loadBlind, v);
        if (key == "fix") return flag(r.fixChecksums, v);
        if (key == "crc-after") return flag(r.crcAfterLoad, v);
        return false;
    });
    // Command and port are the two fields a request must have; one left out otherwise keeps the
    // struct's default.
    if (!known || !commandGiven || r.port.empty()) {
        error = "The request has a field that is unknown, malformed or missing.";
        return std::nullopt;
    }
    return r;
}

std::string encodeProgress(const JobProgress& p) {
    Writer w("progress");
    w.field("phase", nameOf(kPhases, p.phase)).number("sent", p.transfer.dataSent);
    w.number("total", p.transfer.dataTotal).number("percent", p.transfer.percent);
    w.number("retries", p.transfer.fileRetries);
    return w.text();
}

std::optional<JobProgress> decodeProgress(std::string_view payload) {
    const auto fields = fieldsOf(payload, "progress");
    if (!fields) return std::nullopt;
    JobProgress p;
    const bool known = applyAll(*fields, [&](const std::string& key, const std::string& v) {
        if (key == "phase") return setFromName(kPhases, v, p.phase);
        // The phase is a name and is dealt with above; the remaining progress fields are numbers,
        // so one conversion serves them all and a text that is no number refuses the payload.
        const auto n = numberOf(v);
        if (!n) return false;
        if (key == "sent") return p.transfer.dataSent = *n, true;
        if (key == "total") return p.transfer.dataTotal = *n, true;
        if (key == "percent") return p.transfer.percent = static_cast<long>(*n), true;
        if (key == "retries") return p.transfer.fileRetries = static_cast<int>(*n), true;
        return false;
    });
    if (!known) return std::nullopt;
    return p;
}

std::string encodeResult(const JobResult& r) {
    Writer w("result");
    w.field("verdict", nameOf(kVerdicts, r.verdict)).number("retries", r.retries);
    w.field("crc", r.crc).field("crc-range", r.crcRange).field("output", r.output);
    // Cut to whole milliseconds, so 1999 microseconds travel as 1.
    w.number("ms", std::chrono::duration_cast<std::chrono::milliseconds>(r.elapsed).count());
    // Messages keep their order, which matters where one line explains the line before it.
    for (const std::string& m : r.messages) w.field("message", m);
    for (const RegisterValue& v : r.registers) w.field("register", v.name + "=" + v.value);
    return w.text();
}

std::optional<JobResult> decodeResult(std::string_view payload) {
    const auto fields = fieldsOf(payload, "result");
    if (!fields) return std::nullopt;
    JobResult r;
    const bool known = applyAll(*fields, [&](const std::string& key, const std::string& v) {
        if (key == "verdict") return setFromName(kVerdicts, v, r.verdict);
        if (key == "register") {
            const auto reg = registerOf(v);
            if (reg) r.registers.push_back(*reg);
            return reg.has_value();
        }
        if (key == "message") return r.messages.push_back(v), true;
        if (key == "crc") return r.crc = v, true;
        if (key == "crc-range") return r.crcRange = v, true;
        if (key == "output") return r.output = v, true;
        // The text fields and lists have to be handled before this conversion, or a CRC or a
        // message that is not a decimal number would refuse the result.
        const auto n = numberOf(v);
        if (!n) return false;
        if (key == "retries") return r.retries = static_cast<int>(*n), true;
        if (key == "ms") return r.elapsed = std::chrono::milliseconds(*n), true;
        return false;
    });
    if (!known) return std::nullopt;
    return r;
}

// The first line is the whole payload. It has no decoder, as kindOf() already says everything it
// carries.
std::string encodeCancel() { return Writer("cancel").text(); }

}  // namespace qs::wire
