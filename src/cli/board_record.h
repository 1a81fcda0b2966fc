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

// The USB serial number of the adapter behind `port`, for a device udev
// names under /dev/serial/by-id: as sysfs gives it, else as the by-id name
// does. Empty when there is none (SIM, an on-board UART, a pseudo-terminal).
std::string adapterSerialOf(const std::string& port);
// The last "_" field before "-ifNN" in a by-id name
// ("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0": "A50285BI"); empty when
// the name is not of that form.
std::string serialInByIdName(std::string_view name);

}  // namespace qs::cli
