// The serial numbers of a production run. The counter file is a text file
// holding the next number in decimal ("1000"). A number is reserved under
// an exclusive lock on FILE.lock beside it (the counter itself is replaced
// whole by a rename, which a lock on it would not survive): the counter is
// read, written back advanced by the step and flushed to the disk before
// the lock is let go, so ports and processes at once never get one number
// twice, and a process killed after it has its number only spoils it.
// Every number is logged in FILE.log, one line appended in one write:
// "N reserved PORT", then "N used PORT" or "N spoiled PORT RESULT"; a
// reserved number without a second line belongs to a run that was killed
// and is spoiled too. No number is ever given out again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

class SerialCounter {
public:
    // largest: the largest number the serial field holds.
    SerialCounter(std::string path, std::uint64_t step, std::uint64_t largest);

    // Before anything is sent: empty when the counter can be locked and read
    // and holds a number that fits, else the message.
    std::string check() const;

    struct Reservation {
        std::optional<std::uint64_t> number;
        std::string message;  // no number: why
    };
    Reservation reserve(const std::string& port);
    // The chip's verdict for a reserved number; false when the log could not
    // be written.
    bool settle(std::uint64_t number, const std::string& port, bool used, std::string_view result);

    const std::string& logPath() const { return logPath_; }

private:
    struct Reading {
        std::optional<std::uint64_t> next;
        std::string message;
    };
    Reading readNext() const;

    std::string path_, lockPath_, logPath_;
    std::uint64_t step_;
    std::uint64_t largest_;
};

}  // namespace qs
