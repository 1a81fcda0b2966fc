/*
 * Hands out numbers from a counter file shared by ports and processes, and logs what became of
 * them. reserve locks, reads, advances and logs; settle later adds the verdict line for the number
 * reserve returned. check does the same read but changes nothing, so a bad counter shows early.
 */
#include "batch/serial_counter.h"

#include <cctype>
#include <charconv>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/whole_file.h"

namespace qs {

// The other two paths are built from path_, not from the moved parameter, so path_ has to stay
// declared before them in the class.
SerialCounter::SerialCounter(std::string path, std::uint64_t step, std::uint64_t largest)
    : path_(std::move(path)), lockPath_(path_ + ".lock"), logPath_(path_ + ".log"), step_(step), largest_(largest) {}

SerialCounter::Reading SerialCounter::readNext() const {
    const WholeFile file = readWholeFile(path_);
    if (file.status != WholeFile::Status::Read)
        return {std::nullopt, "Could not read the serial counter " + path_ +
                                  " (a text file holding the next number; create it with the first one)."};
    std::string_view text = file.bytes;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    std::uint64_t next = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), next);
    // The whole trimmed text must be digits: "1000" passes, "12 13" stops at the blank and is
    // refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return {std::nullopt, "The serial counter " + path_ + " does not hold a decimal number."};
    if (next > largest_)
        return {std::nullopt, "The serial counter's next number " + std::to_string(next) +
                                  " does not fit the serial field (at most " + std::to_string(largest_) + ")."};
    return {next, {}};
}

// The lock ends with the call and nothing is reserved: another process may take the number first,
// so reserve reads the file afresh.
std::string SerialCounter::check() const {
    const FileLock lock(lockPath_);
    if (!lock.held()) return "Could not lock the serial counter's lock file " + lockPath_ + ".";
    return readNext().message;
}

// With a largest of 65535 and a step of 1, reserving 65535 writes 65536, which readNext refuses
// the next time.
SerialCounter::Reservation SerialCounter::reserve(const std::string& port) {
    const FileLock lock(lockPath_);
    if (!lock.held()) return {std::nullopt, "Could not lock the serial counter's lock file " + lockPath_ + "."};
    const Reading reading = readNext();
    if (!reading.next) return {std::nullopt, reading.message};
    const std::uint64_t number = *reading.next;
    // The counter moves on even past the field's end: that number is never
    // given, and the next reservation says why.
    const std::uint64_t after = number + step_ < number ? UINT64_MAX : number + step_;
    // The advanced counter must be in place before the number is returned; if it cannot be
    // written, no number is given.
    if (!replaceFile(path_, std::to_string(after) + "\n"))
        return {std::nullopt, "Could not write the serial counter " + path_ + "."};
    // The number is the chip's from here on, even if the log cannot say so.
    appendToFile(logPath_, std::to_string(number) + " reserved " + port + "\n");
    return {number, {}};
}

bool SerialCounter::settle(std::uint64_t number, const std::string& port, bool used, std::string_view result) {
    std::string line = std::to_string(number) + (used ? " used " : " spoiled ") + port;
    if (!used) line += " " + std::string(result);
    return appendToFile(logPath_, line + "\n");
}

}  // namespace qs
