// The record of every board a load ran on: one line per chip, JSON Lines or
// CSV, appended to the file --record names in one write (so that ports and
// processes at once never mix within a line).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/arguments.h"

namespace qs::cli {

struct BoardRecord {
    std::string time;           // UTC, "2025-06-01T12:34:56.789Z"
    std::string host;
    std::string port;
    std::string adapterSerial;  // from the port's by-id name; empty when none
    std::string image;          // the file's name as given
    std::string imageSha256;    // of the image's data bytes, as `hex info` prints it
    std::string range;          // "0000-03FF": the image's span, serial field included
    std::string crc;            // the chip's CRC-16 of the range after the load; empty when none
    std::optional<std::uint64_t> serial;
    std::string result;  // "ok", "refused", ...
    int retries = 0;
    double seconds = 0;
    std::string version;
};

// The line with its LF. CSV fields are quoted only when they hold a comma,
// a quote or a line break (a quote is doubled); an empty field is missing.
std::string recordLine(const BoardRecord& record, RecordFormat format);
// CSV: the header line for a new file; JSON Lines: empty.
std::string recordHeader(RecordFormat format);

std::string utcTimeText(std::chrono::system_clock::time_point time);

// The adapter's serial number in a /dev/serial/by-id name (the port's own,
// or the one udev made for the device it names): the last "_" field before
// "-ifNN" in "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0". Empty when
// there is none.
std::string adapterSerialOf(const std::string& port);
std::string serialInByIdName(std::string_view name);

}  // namespace qs::cli
