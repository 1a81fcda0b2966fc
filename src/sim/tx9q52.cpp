/*
 * Turns timestamped bytes from the host into the loader's answers and queues each answer byte with
 * the time it reaches the host. Input passes from hostBytes through process to commandByte or
 * recordByte according to mode_; a finished line goes to runCommand and a finished record to
 * finishRecord, and their output meets again in send, which fills output_. The taking and waiting
 * members then release bytes from the front of that queue by time. All of this shares one
 * non-recursive mutex_: the private members expect it to be held and must not call a public member
 * that locks it.
 */
#include "sim/tx9q52.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qs::sim {
namespace {

constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kDelete = 0x7F;
// Longest record line kept: 255 data bytes and the fixed fields, with room to
// spare; a longer one is answered L.
constexpr std::size_t kMaxRecordChars = 1 + 10 + 2 * 255 + 16;
constexpr std::size_t kMaxHexDigits = 4;  // of an address argument

// Gives -1 for a character that is not a hex digit, so callers must test for that before they
// calculate with the result.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// 1 to maxDigits hex digits, or nothing.
std::optional<std::size_t> parseHexNumber(const std::string& s, std::size_t maxDigits) {
    // The length limit also keeps the value in range: two digits give at most 0xFF and four at
    // most 0xFFFF, so the sum below cannot overflow.
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    std::size_t v = 0;
    for (char c : s) {
        int d = hexValue(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::size_t>(d);
    }
    return v;
}

std::string upper(std::string s) {
    // Bytes of 0x80 and above can be typed, and std::toupper is undefined for negative values,
    // hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> splitBlanks(const std::string& line) {
    std::vector<std::string> words;
    std::string w;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            // A run of blanks yields no empty words. The clear below is needed because a
            // moved-from string is left with unspecified contents.
            if (!w.empty()) words.push_back(std::move(w));
            w.clear();
        } else {
            w.push_back(c);
        }
    }
    if (!w.empty()) words.push_back(std::move(w));
    return words;
}

void appendHexByte(std::string& out, unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out.push_back(digits[(v >> 4) & 0xF]);
    out.push_back(digits[v & 0xF]);
}

std::string hexRecord(std::size_t address, const std::uint8_t* data, std::size_t n) {
    std::string r = ":";
    // The checksum covers length, both address bytes, type and data; the type is 0 and adds
    // nothing. One byte FF at address 0010 sums to 01 + 10 + FF = 110 hex, so the checksum is F0
    // and the record reads ":01001000FFF0".
    unsigned sum = static_cast<unsigned>(n) + ((address >> 8) & 0xFF) + (address & 0xFF);
    appendHexByte(r, static_cast<unsigned>(n));
    appendHexByte(r, static_cast<unsigned>(address >> 8));
    appendHexByte(r, static_cast<unsigned>(address));
    appendHexByte(r, 0);
    for (std::size_t i = 0; i < n; ++i) {
        appendHexByte(r, data[i]);
        sum += data[i];
    }
    // The outer mask matters when the low byte of the sum is 0: 0x100 - 0 would not fit in a byte
    // and has to become 00.
    appendHexByte(r, (0x100 - (sum & 0xFF)) & 0xFF);
    r += "\r\n";
    return r;
}

// Maps a command word to the mode it enters and the memory that mode works on. Names are stored in
// upper case because runCommand compares them with the upper-cased word.
struct LoadCommand {
    std::string_view name;
    Mode mode;
    Memory memory;
};
constexpr LoadCommand kLoadCommands[] = {
    {"L", Mode::Load, Memory::Flash},         {"LB", Mode::LoadBlind, Memory::Flash},
    {"LX", Mode::Load, Memory::External},     {"LE", Mode::Load, Memory::Encryption},
    {"V", Mode::Verify, Memory::Flash},       {"VX", Mode::Verify, Memory::External},
    {"VE", Mode::Verify, Memory::Encryption},
};

}  // namespace

std::uint16_t crc16(const std::uint8_t* data, std::size_t n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        // Each byte enters at the top of the register and is shifted out bit by bit, high bit
        // first. With n = 0 the result is the initial value FFFF.
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// No lock is taken here, since no other thread can know the object before its constructor has
// finished.
Tx9q52::Tx9q52() { resetLocked(); }

// Expects mutex_ to be held, except from the constructor. wakeGeneration_ is left alone on
// purpose: a waiter recognises a wake by a changed count, and setting it back could hide one.
void Tx9q52::resetLocked() {
    flash_.assign(kFlashSize, 0xFF);
    external_.assign(kExternalSize, 0x00);
    encryption_.assign(kEncryptionSize, 0xFF);
    regs_ = kRegisterResetValues;
    dtr_ = true;
    mode_ = Mode::Command;
    modeMemory_ = Memory::Flash;
    line_.clear();
    record_.clear();
    inRecord_ = false;
    faults_ = FaultPlan{};
    form_ = AnswerForm{};
    application_.reset();
    applicationRunning_ = false;
    acceptedRecords_ = 0;
    bytesSincePlan_ = 0;
    vanished_ = false;
    output_.clear();
    lastReady_ = {};
    lastInput_ = {};
    log_ = ChipLog{};
}

void Tx9q52::setAnswerForm(AnswerForm form) {
    std::lock_guard lock(mutex_);
    form_ = std::move(form);
}

AnswerForm Tx9q52::answerForm() const {
    std::lock_guard lock(mutex_);
    return form_;
}

void Tx9q52::resetForTest() {
    std::lock_guard lock(mutex_);
    resetLocked();
    // Makes a waitOutput in progress return false instead of waiting on for output that has just
    // been cleared.
    ++wakeGeneration_;
    outputChanged_.notify_all();
}

std::vector<std::uint8_t>& Tx9q52::mem(Memory m) {
    // The cast is legitimate because this overload is only reached through a non-const object; it
    // keeps the choice of memory in one place.
    return const_cast<std::vector<std::uint8_t>&>(static_cast<const Tx9q52*>(this)->mem(m));
}

const std::vector<std::uint8_t>& Tx9q52::mem(Memory m) const {
    switch (m) {
        case Memory::External:
            return external_;
        case Memory::Encryption:
            return encryption_;
        case Memory::Flash:
            break;
    }
    return flash_;
}

// ---- input ----

void Tx9q52::hostBytes(std::string_view text, Clock::time_point at) {
    // Takes no lock of its own: the overload it calls locks mutex_, and locking twice would
    // deadlock.
    hostBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), at);
}

void Tx9q52::hostBytes(const std::uint8_t* data, std::size_t n, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    // Input times never run backwards, so log entries and reply times stay in order. setDtr shares
    // lastInput_, which also orders bytes against changes of the reset line.
    at = std::max(at, lastInput_);
    lastInput_ = at;
    for (std::size_t i = 0; i < n; ++i) {
        if (vanished_) return;
        // Tested before the byte is counted or logged: with a limit of 3, three bytes are handled
        // and the arrival of the fourth makes the chip vanish. Answers still queued are lost, and
        // waiters are woken because vanishing ends their wait.
        if (faults_.vanishAfterBytes && bytesSincePlan_ >= *faults_.vanishAfterBytes) {
            vanished_ = true;
            output_.clear();
            outputChanged_.notify_all();
            return;
        }
        ++bytesSincePlan_;
        if (log_.received.size() < kMaxLoggedBytes)
            log_.received.push_back({at, data[i]});
        else
            ++log_.receivedNotLogged;
        // Ignored bytes have already been logged and counted towards the vanishing limit by this
        // point.
        if (faults_.silent || !dtr_ || applicationRunning_) continue;
        process(data[i], at);
    }
}

void Tx9q52::process(std::uint8_t b, Clock::time_point at) {
    // Handled ahead of the mode, so it works both at the prompt and in the middle of a record.
    // Records already written stay in memory.
    if (b == kCtrlC) {
        line_.clear();
        record_.clear();
        inRecord_ = false;
        mode_ = Mode::Command;
        answer("", at);
        return;
    }
    if (mode_ == Mode::Command)
        commandByte(b, at);
    else
        recordByte(b, at);
}

void Tx9q52::commandByte(std::uint8_t b, Clock::time_point at) {
    if (b == '\r') {
        // Empties line_ before the command runs, so the next typed byte starts a new line whatever
        // the command does.
        std::string line;
        line.swap(line_);
        runCommand(line, at);
        return;
    }
    if (b == '\n') return;
    if (b == kBackspace || b == kDelete) {
        if (!line_.empty()) {
            line_.pop_back();
            // Moves back, overwrites the character with a blank and moves back again. On an empty
            // line nothing is echoed, so the prompt is not rubbed out.
            send("\b \b", at);
        }
        return;
    }
    // CR and the deleting bytes are dealt with above, so a full line can still be run or
    // shortened.
    if (line_.size() >= kMaxCommandLine) return;
    line_.push_back(static_cast<char>(b));
    const char c = static_cast<char>(b);
    send(std::string_view(&c, 1), at);
}

void Tx9q52::runCommand(const std::string& line, Clock::time_point at) {
    const std::vector<std::string> words = splitBlanks(line);
    if (words.empty()) {
        answer("", at);
        // Both answers have the same base time; send places these bytes behind the first prompt
        // however short the delay is.
        if (faults_.secondPromptAfter.count() > 0) send("\r\n>", at, faults_.secondPromptAfter);
        return;
    }
    // Logged as typed, before upper-casing. Blank lines have returned above and do not appear in
    // the log.
    log_.commands.push_back(line);
    const std::string cmd = upper(words[0]);

    if (cmd == "R" && words.size() == 1) {
        answer(registerLine() + "\r\n", at);
        return;
    }
    // A wrong number of words is not reported as a bad register; it falls through to the "?"
    // answer at the end.
    if (cmd == "W" && words.size() == 3) {
        const std::string name = upper(words[1]);
        auto it = std::find(kRegisterNames.begin(), kRegisterNames.end(), name);
        std::optional<std::size_t> value = parseHexNumber(words[2], 2);
        if (it == kRegisterNames.end() || !value) {
            answer("E: bad register\r\n", at);
            return;
        }
        regs_[static_cast<std::size_t>(it - kRegisterNames.begin())] = static_cast<std::uint8_t>(*value);
        answer("", at);
        return;
    }
    if (cmd == "C" || cmd == "CX" || cmd == "D" || cmd == "DX") {
        const Memory m = cmd.size() == 2 ? Memory::External : Memory::Flash;
        const std::vector<std::uint8_t>& memory = mem(m);
        std::optional<std::size_t> begin, end;
        if (words.size() == 3) {
            begin = parseHexNumber(words[1], kMaxHexDigits);
            end = parseHexNumber(words[2], kMaxHexDigits);
        }
        // With a word count other than three both values are still empty and land here too. Since
        // begin <= end is checked, testing end against the size covers both, and the short-circuit
        // order keeps empty values from being dereferenced.
        if (!begin || !end || *end < *begin || *end >= memory.size()) {
            answer("E: bad range\r\n", at);
            return;
        }
        if (cmd[0] == 'C') {
            char text[32];
            std::snprintf(text, sizeof text, "CRC16 = %04X\r\n", crc16(memory.data() + *begin, *end - *begin + 1));
            answer(text, at);
            return;
        }
        std::string records;
        for (std::size_t a = *begin; a <= *end; a += kMaxDumpRecordBytes) {
            // The last record takes what is left of the inclusive range. "D 10 35" covers 38
            // bytes: 32 from 0010, then 0x35 - 0x30 + 1 = 6 from 0030.
            const std::size_t n = std::min(kMaxDumpRecordBytes, *end - a + 1);
            records += hexRecord(a, memory.data() + a, n);
        }
        records += ":00000001FF\r\n";
        answer(records, at, {}, Body::Records);
        return;
    }
    if (cmd == "K" && words.size() == 1) {
        std::fill(flash_.begin(), flash_.end(), 0xFF);
        std::fill(encryption_.begin(), encryption_.end(), 0xFF);
        // The memories are already erased at this point; only the answer is held back by
        // kEraseTime.
        answer("OK\r\n", at, kEraseTime);
        return;
    }
    if (words.size() == 1) {
        for (const LoadCommand& lc : kLoadCommands) {
            if (cmd != lc.name) continue;
            mode_ = lc.mode;
            modeMemory_ = lc.memory;
            inRecord_ = false;
            record_.clear();
            // Uses send rather than answer because no prompt may follow, so the answer form and
            // the plan's garbage have no effect here.
            send("\r\n", at);
            return;
        }
    }
    answer("?\r\n", at);
}

std::string Tx9q52::registerLine() const {
    std::string s;
    // Clamped so that a plan can shorten the line but cannot make the loop index past the
    // registers.
    const std::size_t fields =
        static_cast<std::size_t>(std::clamp(faults_.registerFields, 0, static_cast<int>(kRegisterCount)));
    for (std::size_t i = 0; i < fields; ++i) {
        unsigned v = regs_[i];
        // Changes only what is reported, not regs_: the reset value 80 is shown as 40, with bit 7
        // clear and bit 6 set.
        if (i == kFcntl && faults_.fcntlNotReady) v = (v & 0x3F) | 0x40;
        if (i > 0) s += ' ';
        s += kRegisterNames[i];
        s += ':';
        appendHexByte(s, v);
    }
    return s;
}

void Tx9q52::recordByte(std::uint8_t b, Clock::time_point at) {
    if (b == ':') {
        record_ = ":";
        inRecord_ = true;
        return;
    }
    if (!inRecord_ || b == '\r') return;
    if (b == '\n') {
        finishRecord(at);
        inRecord_ = false;
        record_.clear();
        return;
    }
    // An over-long line is kept at the limit plus one, which judgeRecord
    // refuses as a bad length.
    if (record_.size() <= kMaxRecordChars) record_.push_back(static_cast<char>(b));
}

void Tx9q52::finishRecord(Clock::time_point at) {
    Clock::duration delay{0};
    std::string trail;
    for (RecordFault& f : faults_.records) {
        // Faults are matched by the number of records accepted so far, so a refused record that is
        // sent again meets the same fault. A Refuse for record 2 with times 2 refuses the third
        // record twice and lets the third attempt be judged.
        if (f.record != acceptedRecords_ || f.times <= 0) continue;
        --f.times;
        // Drop and Refuse return before judgeRecord, so nothing is written and the accepted count
        // stays put. Late and Trail only alter how the real verdict is sent.
        if (f.action == RecordAction::Drop) {
            log_.recordAnswers.push_back('-');
            return;
        }
        if (f.action == RecordAction::Refuse) {
            log_.recordAnswers.push_back(f.letter);
            send(faults_.garbage + f.letter, at);
            return;
        }
        if (f.action == RecordAction::Late) delay = f.delay;
        if (f.action == RecordAction::Trail) trail = f.letter;
        break;
    }
    bool endRecord = false;
    const char letter = judgeRecord(endRecord);
    log_.recordAnswers.push_back(letter);
    std::string text = faults_.garbage + letter;
    if (letter == 'G') {
        ++acceptedRecords_;
        if (endRecord) {
            // Set before answering, because endModeAnswer only builds the text. It adds the
            // garbage itself, so the text prepared above is not used on this path.
            mode_ = Mode::Command;
            endModeAnswer(at, delay, trail);
            return;
        }
    }
    send(text + trail, at, delay);
}

// Returns the answer letter and sets endRecord only for an accepted end record; the caller must
// pass it in as false. Memory is written only after the checks that can refuse the record.
char Tx9q52::judgeRecord(bool& endRecord) {
    const std::string_view digits = std::string_view(record_).substr(1);
    if (digits.size() > kMaxRecordChars) return 'L';
    for (char c : digits)
        if (hexValue(c) < 0) return 'H';
    // Ten digits are the smallest record: length, two address bytes, type and checksum, with no
    // data. The hex check has to come first, or the conversion below would calculate with -1.
    if (digits.size() < 10 || digits.size() % 2 != 0) return 'L';
    std::vector<std::uint8_t> bytes(digits.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]));
    const std::size_t n = bytes[0];
    // The length byte must agree with what arrived: a length of 02 needs 7 bytes, which is 14
    // digits.
    if (bytes.size() != 5 + n) return 'L';
    unsigned sum = 0;
    // The checksum byte is part of the sum, so an intact record adds up to a multiple of 256.
    for (std::uint8_t v : bytes) sum += v;
    if ((sum & 0xFF) != 0) return 'S';
    const unsigned type = bytes[3];
    if (type == 0x01) {
        endRecord = true;
        return 'G';
    }
    if (type != 0x00) return 'R';

    const std::size_t address = static_cast<std::size_t>(bytes[1]) << 8 | bytes[2];
    std::vector<std::uint8_t>& memory = mem(modeMemory_);
    // A record may end exactly at the end of memory: in flash, 16 bytes at 3FF0 reach 4000 and
    // pass, while 17 are answered A.
    if (address + n > memory.size()) return 'A';
    const std::uint8_t* data = bytes.data() + 4;
    std::uint8_t* cell = memory.data() + address;

    if (mode_ == Mode::Verify) return std::equal(data, data + n, cell) ? 'G' : 'V';
    if (mode_ == Mode::LoadBlind) {
        for (std::size_t i = 0; i < n; ++i) cell[i] &= data[i];
        return 'G';
    }
    // A bit set in the data must already be set in the cell. Over a cell of F0, data 30 passes,
    // but 0F gives F0 & 0F = 00 and is refused. External memory skips this and is simply
    // overwritten.
    if (modeMemory_ != Memory::External) {
        // Programming only clears bits: check the whole record before any byte changes.
        for (std::size_t i = 0; i < n; ++i)
            if ((cell[i] & data[i]) != data[i]) return 'P';
    }
    std::copy(data, data + n, cell);
    return 'G';
}

// ---- output ----

void Tx9q52::answer(std::string_view body, Clock::time_point at, Clock::duration extraDelay, Body kind) {
    std::string lines(body);
    // The form's text stands in only for an empty body; an answer with lines of its own does not
    // get it.
    if (lines.empty() && !form_.textBeforePrompt.empty()) lines = form_.textBeforePrompt + "\r\n";
    std::string text = faults_.garbage;
    if (form_.lineEndBeforePrompt || kind == Body::Records) {
        text += "\r\n";
    } else if (!lines.empty()) {
        text += "\r\n";
        // Relies on a non-empty body ending in CR LF. Without the line end before the prompt,
        // "OK\r\n" goes out as "\r\nOK>" and an empty body as a lone ">".
        lines.resize(lines.size() - 2);  // the prompt follows the last line's text
    }
    text += lines;
    if (!faults_.noPrompt) text += '>';
    send(text, at, extraDelay);
}

void Tx9q52::endModeAnswer(Clock::time_point at, Clock::duration extraDelay, const std::string& trail) {
    std::string text = faults_.garbage;
    // Without faults or extra text the three forms give "G\r\n>", "\r\n>" and ">". The extra text
    // appears only in the first, and lineEndBeforePrompt is not consulted.
    switch (form_.endRecord) {
        case EndRecordAnswer::LetterThenPrompt:
            text += "G\r\n";
            if (!form_.textBeforePrompt.empty()) text += form_.textBeforePrompt + "\r\n";
            break;
        case EndRecordAnswer::PromptAlone:
            text += "\r\n";
            break;
        case EndRecordAnswer::BarePrompt:
            break;
    }
    if (!faults_.noPrompt) text += '>';
    // A trailing fault letter comes after the prompt here, whereas finishRecord puts it right
    // after the record's letter.
    send(text + trail, at, extraDelay);
}

void Tx9q52::send(std::string_view bytes, Clock::time_point at, Clock::duration extraDelay) {
    if (faults_.silent || vanished_ || bytes.empty()) return;
    const Clock::time_point start = at + faults_.replyDelay + extraDelay;
    const Clock::duration spacing =
        std::max<Clock::duration>(std::chrono::duration_cast<Clock::duration>(charTime_), faults_.trickle);
    for (char c : bytes) {
        // Starts at the reply time or behind the last queued byte, whichever is later. With 1 ms
        // spacing, three bytes due from 10 ms arrive at 11, 12 and 13; a reply due at 12 continues
        // at 14. This keeps output_ sorted by time, which the code that takes bytes from its front
        // depends on.
        lastReady_ = std::max(start, lastReady_) + spacing;
        output_.push_back({lastReady_, static_cast<std::uint8_t>(c)});
    }
    outputChanged_.notify_all();
}

void Tx9q52::sendUnsolicited(std::string_view bytes, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    // Goes the same way as an answer, so the plan's reply delay and trickle apply to these bytes
    // as well.
    send(bytes, at);
}

std::size_t Tx9q52::takeOutput(std::uint8_t* buf, std::size_t max, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // Stops at the first byte not yet due; as the queue is in time order, nothing behind it can be
    // due either.
    while (n < max && !output_.empty() && output_.front().ready <= now) {
        buf[n++] = output_.front().value;
        // Logged when taken, not when queued, so bytes lost to a reset or to vanishing do not show
        // up as sent.
        logTaken(output_.front().value);
        output_.pop_front();
    }
    return n;
}

std::string Tx9q52::takeOutput(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::string s;
    while (!output_.empty() && output_.front().ready <= now) {
        s.push_back(static_cast<char>(output_.front().value));
        logTaken(output_.front().value);
        output_.pop_front();
    }
    return s;
}

void Tx9q52::logTaken(std::uint8_t value) {
    if (log_.sent.size() < kMaxLoggedBytes)
        log_.sent.push_back(static_cast<char>(value));
    else
        ++log_.sentNotLogged;
}

std::optional<Clock::time_point> Tx9q52::nextOutputTime() const {
    std::lock_guard lock(mutex_);
    if (output_.empty()) return std::nullopt;
    return output_.front().ready;
}

bool Tx9q52::waitOutput(Clock::time_point deadline, const std::atomic<bool>* stop) {
    std::unique_lock lock(mutex_);
    // A count instead of a flag lets one wake end the waits in progress and leaves nothing to
    // clear. Only wakes after this point count, so a stopping thread must set `stop` before it
    // calls wakeWaiters.
    const std::uint64_t generation = wakeGeneration_;
    for (;;) {
        if (vanished_) return true;
        const Clock::time_point now = Clock::now();
        // Tested before the deadline and the stop flag, so a byte that is due by then still gives
        // true.
        if (!output_.empty() && output_.front().ready <= now) return true;
        if (now >= deadline || wakeGeneration_ != generation || (stop && stop->load())) return false;
        Clock::time_point until = deadline;
        // Sleeps no longer than until the first byte is due. If the queue changes meanwhile, the
        // notification leads to another pass that works the time out again.
        if (!output_.empty()) until = std::min(until, output_.front().ready);
        outputChanged_.wait_until(lock, until);
    }
}

void Tx9q52::wakeWaiters() {
    std::lock_guard lock(mutex_);
    // Changed under the mutex so that a waiter cannot slip between its test and its sleep and miss
    // the notification.
    ++wakeGeneration_;
    outputChanged_.notify_all();
}

void Tx9q52::discardArrivedOutput(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    while (!output_.empty() && output_.front().ready <= now) output_.pop_front();
}

void Tx9q52::setCharTime(std::chrono::nanoseconds t) {
    std::lock_guard lock(mutex_);
    // A negative time would make successive bytes arrive ever earlier and break the order of the
    // queue.
    charTime_ = std::max(t, std::chrono::nanoseconds(0));
}

// ---- reset line ----

void Tx9q52::setDtr(bool level, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    at = std::max(at, lastInput_);
    lastInput_ = at;
    log_.dtr.push_back({at, level});
    // Setting the level it already has neither resets nor boots the chip. A vanished chip keeps
    // its old level, though the call has been logged.
    if (vanished_ || level == dtr_) return;
    dtr_ = level;
    if (!level) {
        enterReset(at);
        return;
    }
    boot(at);
}

void Tx9q52::boot(Clock::time_point at) {
    // Leaves Mode::Reset even when the chip is silent, so that only the banner is missing.
    mode_ = Mode::Command;
    if (faults_.silent) return;
    std::string_view banner = kBanner;
    // The prompt is the banner's last character, so cutting one character removes just that.
    if (faults_.noPrompt) banner.remove_suffix(1);
    send(banner, at, kBootTime);
}

void Tx9q52::setApplication(std::optional<Application> application) {
    std::lock_guard lock(mutex_);
    application_ = std::move(application);
    // Storing an application does not start it; that happens when lineRate next reports its rate.
    applicationRunning_ = false;
}

bool Tx9q52::applicationRunning() const {
    std::lock_guard lock(mutex_);
    return applicationRunning_;
}

void Tx9q52::lineRate(long rate, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    if (!application_ || vanished_) return;
    at = std::max(at, lastInput_);
    const bool atApplicationRate = rate == application_->rate;
    // Acts only when the line moves to or from the application's rate. With an application at
    // 57600, going from 9600 to 19200 does nothing, going to 57600 starts it, and leaving that
    // rate resets the chip into the loader.
    if (atApplicationRate == applicationRunning_) return;
    if (atApplicationRate) {
        enterReset(at);
        // Must follow enterReset, which clears this flag.
        applicationRunning_ = true;
        send(application_->text, at, kBootTime);
        return;
    }
    enterReset(at);
    boot(at);
}

// Clears what a reset loses but leaves the memories alone. It ends in Mode::Reset; the caller
// decides whether the loader or the application starts next.
void Tx9q52::enterReset(Clock::time_point at) {
    mode_ = Mode::Reset;
    applicationRunning_ = false;
    line_.clear();
    record_.clear();
    inRecord_ = false;
    regs_ = kRegisterResetValues;
    // What the transmitter had not yet put on the line dies with the reset.
    while (!output_.empty() && output_.back().ready > at) output_.pop_back();
    // Pulled back together with the discarded bytes, or the next output would queue behind them:
    // with output booked up to 500 ms and a reset at 100 ms, a banner due at 110 ms would wait
    // until 500.
    lastReady_ = std::min(lastReady_, at);
    outputChanged_.notify_all();
}

// ---- faults, log, inspection ----

void Tx9q52::setFaults(FaultPlan plan) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(plan);
    acceptedRecords_ = 0;
    bytesSincePlan_ = 0;
    // A new plan brings a vanished chip back, with its memories and registers as they were.
    vanished_ = false;
    // hostBytes tests the limit only when a byte arrives, so a limit of 0 is applied here to make
    // the chip vanish at once.
    if (faults_.vanishAfterBytes && *faults_.vanishAfterBytes == 0) {
        vanished_ = true;
        output_.clear();
    }
    outputChanged_.notify_all();
}

FaultPlan Tx9q52::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

bool Tx9q52::vanished() const {
    std::lock_guard lock(mutex_);
    return vanished_;
}

ChipLog Tx9q52::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void Tx9q52::clearLog() {
    std::lock_guard lock(mutex_);
    log_ = ChipLog{};
}

std::vector<std::uint8_t> Tx9q52::memory(Memory m) const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can look at it after the lock is released while the chip goes
    // on changing.
    return mem(m);
}

void Tx9q52::poke(Memory m, std::size_t address, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t>& memory = mem(m);
    // An address at or beyond the end writes nothing, and a block that crosses the end is written
    // up to it.
    for (std::size_t i = 0; i < bytes.size() && address + i < memory.size(); ++i) memory[address + i] = bytes[i];
}

std::array<std::uint8_t, kRegisterCount> Tx9q52::registers() const {
    std::lock_guard lock(mutex_);
    return regs_;
}

Mode Tx9q52::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

Memory Tx9q52::modeMemory() const {
    std::lock_guard lock(mutex_);
    return modeMemory_;
}

bool Tx9q52::dtr() const {
    std::lock_guard lock(mutex_);
    return dtr_;
}

Tx9q52& simChip() {
    // Built on the first call. C++ initialises a local static once even when several threads
    // arrive together, so they all get the same chip.
    static Tx9q52* const chip = new Tx9q52;
    return *chip;
}

}  // namespace qs::sim
