/*
 * Turns progress and results into text: bars or plain lines while the ports run, then verdict
 * lines, data, JSON or a table when they have ended. The functions return strings or exit codes,
 * keep no state and write nothing, so the caller decides on the stream and the locking. The
 * current time is passed in too, which lets the bars of one drawing share the same moment. Phase
 * and result words come from phaseName and resultName, which keeps them alike across the outputs.
 */
#include "cli/report.h"

#include <algorithm>
#include <cstdio>

#include "cli/json_text.h"

namespace qs::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Least widths, not limits: a longer port name pushes the rest of its bar to the right.
constexpr std::size_t kPortColumn = 14;
constexpr std::size_t kPhaseColumn = 10;
constexpr int kBarWidth = 24;
constexpr long kPlainStep = 10;  // percent between plain progress lines

// Longer text is kept whole, and one space is added in either case, so columns never touch: "COM3"
// at width 4 gives five characters.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text + ' ';
}

// The format must take exactly one double; a result over 63 characters would be cut to fit the
// buffer.
std::string printed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// There is no default case, so a compiler that warns of unhandled enumerators can point at a phase
// added later.
std::string_view phaseName(JobProgress::Phase phase) {
    switch (phase) {
        case JobProgress::Phase::Opening:
            return "opening";
        case JobProgress::Phase::EnteringLoader:
            return "loader";
        case JobProgress::Phase::Erasing:
            return "erasing";
        case JobProgress::Phase::Loading:
            return "loading";
        case JobProgress::Phase::Verifying:
            return "verifying";
        case JobProgress::Phase::Reading:
            return "reading";
        case JobProgress::Phase::Ended:
            break;
    }
    return "ended";
}

// Either sign is enough: the job's own last report, or finish() for a job that returned without
// one.
bool over(const PortStatus& s) { return s.ended || s.progress.phase == JobProgress::Phase::Ended; }

// A file going out now.
bool transferring(const PortStatus& s) {
    return !over(s) &&
           (s.progress.phase == JobProgress::Phase::Loading || s.progress.phase == JobProgress::Phase::Verifying) &&
           s.progress.transfer.dataTotal > 0;
}

// Whether the bar has figures to show: those of the transfer under way, or
// once ended, of the last one.
bool hasFigures(const PortStatus& s) { return transferring(s) || (over(s) && s.progress.transfer.dataTotal > 0); }

// "812 B/s", "4.6 KiB/s"
std::string rateText(double bytesPerSecond) {
    // The step is at 1024: 812 gives "812 B/s", and 2560 gives "2.5 KiB/s".
    if (bytesPerSecond < 1024) return printed("%.0f B/s", bytesPerSecond);
    return printed("%.1f KiB/s", bytesPerSecond / 1024);
}

// "1024/4096 B  2.0 KiB/s  0 retries  1.5 s left", in data bytes. Once
// ended, the rate is up to the last figures and no time is left.
std::string transferFigures(const PortStatus& s, Clock::time_point now) {
    const LoadProgress& t = s.progress.transfer;
    // Once the port is over, time stops at the last report that brought figures. With `now`
    // instead, the rate of a finished port would sink at each redraw while others still run.
    const double elapsed = seconds((over(s) ? s.reportedAt : now) - s.transferStarted);
    // No time may have passed yet on the first report, and the test avoids dividing by zero.
    const double rate = elapsed > 0 ? static_cast<double>(t.dataSent) / elapsed : 0;
    // With 1024 of 4096 bytes sent in 0.5 s the rate is 2048 B/s, shown as "2.0 KiB/s", and the
    // remaining 3072 bytes give "1.5 s left".
    std::string text = std::to_string(t.dataSent) + "/" + std::to_string(t.dataTotal) + " B  ";
    text += rateText(rate) + "  ";
    text += std::to_string(t.fileRetries) + (t.fileRetries == 1 ? " retry" : " retries");
    // A rate of 0 gives no estimate, and dividing by it must not happen; with all bytes sent there
    // is nothing left to estimate.
    if (!over(s) && rate > 0 && t.dataSent < t.dataTotal)
        text += printed("  %.1f s left", static_cast<double>(t.dataTotal - t.dataSent) / rate);
    return text;
}

// A register write counts as well, so the values its result holds are shown the same way as those
// of a read.
bool readsRegisters(JobCommand command) {
    return command == JobCommand::ReadRegisters || command == JobCommand::WriteRegisters;
}

}  // namespace

// The size of a code matters, as main ends with the highest one among the ports: one port refused
// (1) and another without an answer (3) make the whole run end with 3.
int exitCodeFor(JobVerdict verdict) {
    switch (verdict) {
        case JobVerdict::Success:
            return 0;
        case JobVerdict::Refused:
            return 1;
        case JobVerdict::FileUnreadable:
        case JobVerdict::OutputFailed:
        case JobVerdict::NotAvailable:
            return kExitUsage;
        case JobVerdict::PortUnavailable:
        case JobVerdict::NoAnswer:
            return 3;
        case JobVerdict::InvalidFile:
            return 4;
        case JobVerdict::Cancelled:
            return kExitCancelled;
    }
    return kExitUsage;
}

// These words appear in the JSON objects and the board record as well as on the screen, so
// changing one also changes what programs reading those will find.
std::string_view resultName(JobVerdict verdict) {
    switch (verdict) {
        case JobVerdict::Success:
            return "ok";
        case JobVerdict::Refused:
            return "refused";
        case JobVerdict::PortUnavailable:
            return "port unavailable";
        case JobVerdict::NoAnswer:
            return "no answer";
        case JobVerdict::FileUnreadable:
            return "file unreadable";
        case JobVerdict::InvalidFile:
            return "invalid file";
        case JobVerdict::OutputFailed:
            return "output failed";
        case JobVerdict::NotAvailable:
            return "not available";
        case JobVerdict::Cancelled:
            return "cancelled";
    }
    return "unknown";
}

// Each line break becomes "; ", with CR LF taken as one: "a\r\nb" gives "a; b". A break at the
// very end still leaves its "; ".
std::string oneLine(std::string_view message) {
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        // The length test comes first, so a CR as the last character does not lead to a read past
        // the end.
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
        out += "; ";
    }
    return out;
}

std::string progressBarLine(const std::string& port, const PortStatus& s, Clock::time_point now) {
    std::string line = padded(port, kPortColumn);
    line += padded(std::string(phaseName(over(s) ? JobProgress::Phase::Ended : s.progress.phase)), kPhaseColumn);
    if (!hasFigures(s)) return line;
    const long percent = s.progress.transfer.percent;
    // Capped at 100 because a larger percent would make the count of dots negative, and huge after
    // the cast. Division rounds down: 50 gives 12 marks and 99 gives 23, so the bar is full only
    // at 100. The number printed beside it is not capped.
    const int filled = static_cast<int>(std::min<long>(percent, 100) * kBarWidth / 100);
    line += "[" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
    line += printed("%3.0f%%  ", static_cast<double>(percent));
    return line + transferFigures(s, now);
}

// Keeps the last column free, since a terminal may wrap a line that fills it: at 80 columns a line
// of 79 bytes passes and one of 80 is cut to 79. Bytes are counted, not characters, so a port name
// beyond ASCII is cut a little earlier than its width calls for. Zero columns means the width is
// unknown and nothing is cut.
std::string cutToWidth(std::string line, std::size_t columns) {
    if (columns == 0 || line.size() < columns) return line;
    std::size_t cut = columns - 1;
    // Not inside a UTF-8 character of a port's name.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
    return line;
}

// Two states with the same key share one printed line. During a transfer the key holds the tenth
// reached: 40 to 49 percent all give "loading 4", so that stretch prints once. It has to change
// along with plainProgressLine, or new steps would go unprinted.
std::string plainProgressKey(const PortStatus& s) {
    if (s.ended) return "ended";
    std::string key(phaseName(s.progress.phase));
    if (transferring(s)) key += " " + std::to_string(s.progress.transfer.percent / kPlainStep);
    return key;
}

std::string plainProgressLine(const std::string& port, const PortStatus& s, Clock::time_point now) {
    if (s.ended) return port + ": " + std::string(phaseName(JobProgress::Phase::Ended));
    std::string line = port + ": " + std::string(phaseName(s.progress.phase));
    if (!transferring(s)) return line;
    // Rounded down to the tenth the key stands for, so 47 shows as 40%; the byte figures after it
    // are exact.
    const long percent = s.progress.transfer.percent / kPlainStep * kPlainStep;
    return line + " " + std::to_string(percent) + "%  " + transferFigures(s, now);
}

// The port's name begins the messages too, so a log of several ports can be sorted out line by
// line.
std::string verdictLines(const std::string& commandName, const PortReport& r) {
    std::string text = r.port + ": " + commandName + " " + std::string(resultName(r.result.verdict)) +
                       printed(" (%.2f s", seconds(r.result.elapsed));
    if (r.result.retries > 0) text += ", " + std::to_string(r.result.retries) + " retries";
    text += ")\n";
    for (const std::string& m : r.result.messages) text += r.port + ":   " + oneLine(m) + "\n";
    return text;
}

// Failed ports are passed over here; their verdict lines tell about them. One port's data stands
// bare, ready for another program to read. With several, a CRC or register line starts with the
// port's name, and a listing gets a "# " heading line, which leaves its own lines untouched.
std::string dataOutput(JobCommand command, const std::vector<PortReport>& reports) {
    const bool several = reports.size() > 1;
    std::string text;
    for (const PortReport& r : reports) {
        if (r.result.verdict != JobVerdict::Success) continue;
        const std::string mark = several ? r.port + " " : "";
        if (command == JobCommand::Crc) {
            text += mark + r.result.crc + "\n";
        } else if (readsRegisters(command)) {
            std::string line;
            for (const RegisterValue& v : r.result.registers)
                line += (line.empty() ? "" : " ") + v.name + "=" + v.value;
            text += mark + line + "\n";
        } else if ((command == JobCommand::Dump || command == JobCommand::Display) && !r.result.output.empty()) {
            if (several) text += "# " + r.port + "\n";
            text += r.result.output;
        }
    }
    return text;
}

// The object takes a single line, since line breaks inside strings are escaped, and several ports
// thus give one object per line. Command, port, result, exit, retries, seconds and messages are
// present for any verdict; the other keys appear when there is something to put in them.
std::string jsonObject(const std::string& commandName, JobCommand command, const PortReport& r) {
    const JobResult& result = r.result;
    std::string json = "{\"command\":" + jsonString(commandName, HighBytes::Utf8) +
                       ",\"port\":" + jsonString(r.port, HighBytes::Utf8) +
                       ",\"result\":" + jsonString(resultName(result.verdict), HighBytes::Utf8) +
                       ",\"exit\":" + std::to_string(exitCodeFor(result.verdict)) +
                       ",\"retries\":" + std::to_string(result.retries);
    if (result.serial) json += ",\"serial\":" + std::to_string(*result.serial);
    // A load gives its CRC whenever it has one, even if it failed, while the CRC command needs a
    // success. For other commands a CRC in the result is left out.
    if ((command == JobCommand::Crc && result.verdict == JobVerdict::Success) ||
        (command == JobCommand::Load && !result.crc.empty()))
        json += ",\"crc\":" + jsonString(result.crc, HighBytes::Utf8);
    if (readsRegisters(command) && !result.registers.empty()) {
        json += ",\"registers\":{";
        for (std::size_t i = 0; i < result.registers.size(); ++i)
            json += (i ? "," : "") + jsonString(result.registers[i].name, HighBytes::Utf8) + ":" +
                    jsonString(result.registers[i].value, HighBytes::Utf8);
        json += "}";
    }
    if (!result.output.empty()) json += ",\"output\":" + jsonString(result.output, HighBytes::Latin1);
    json += printed(",\"seconds\":%.3f", seconds(result.elapsed));
    json += ",\"messages\":[";
    for (std::size_t i = 0; i < result.messages.size(); ++i)
        json += (i ? "," : "") + jsonString(oneLine(result.messages[i]), HighBytes::Utf8);
    return json + "]}\n";
}

// The port column starts at 4, the length of its heading, and grows with the longest name. The
// result column of 16 just holds "port unavailable", the longest word resultName gives. An empty
// CRC shows as "-", so that each row has the same number of columns.
std::string summaryTable(const std::vector<PortReport>& reports) {
    std::size_t portWidth = 4;
    for (const PortReport& r : reports) portWidth = std::max(portWidth, r.port.size());
    std::string text =
        padded("PORT", portWidth) + padded("RESULT", 16) + padded("TIME", 9) + padded("RETRIES", 7) + "CRC\n";
    for (const PortReport& r : reports) {
        text += padded(r.port, portWidth) + padded(std::string(resultName(r.result.verdict)), 16) +
                padded(printed("%.2f s", seconds(r.result.elapsed)), 9) + padded(std::to_string(r.result.retries), 7) +
                (r.result.crc.empty() ? "-" : r.result.crc) + "\n";
    }
    return text;
}

}  // namespace qs::cli
