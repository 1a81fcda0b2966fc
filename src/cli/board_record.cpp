/*
 * Formats a BoardRecord as one line of text and works out two values such a record holds, the UTC
 * time and the adapter's USB serial number. fieldsOf is the single table of names, order and JSON
 * kinds; recordLine and recordHeader both walk it, which keeps CSV columns and header in step.
 * adapterSerialOf looks a port up among the scanned devices and falls back on serialInByIdName,
 * which reads the serial number out of the link name.
 */
#include "cli/board_record.h"

#include <cstdio>
#include <filesystem>

#include "cli/json_text.h"
#include "platform/port_scan.h"
#include "platform/serial_device.h"

namespace qs::cli {
namespace {

constexpr char kByIdFolder[] = "/dev/serial/by-id";

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

struct Field {
    const char* name;
    std::string text;
    bool quoted;  // a JSON string, else a number; null when empty
};

// Adding, moving or renaming an entry changes header and lines together, so new rows would no
// longer fit the header of a CSV file begun earlier.
std::vector<Field> fieldsOf(const BoardRecord& r) {
    return {
        {"time", r.time, true},
        {"host", r.host, true},
        {"port", r.port, true},
        {"adapter_serial", r.adapterSerial, true},
        {"image", r.image, true},
        {"image_sha256", r.imageSha256, true},
        {"range", r.range, true},
        {"crc", r.crc, true},
        {"serial", r.serial ? std::to_string(*r.serial) : std::string(), false},
        {"result", r.result, true},
        {"retries", std::to_string(r.retries), false},
        {"seconds", secondsText(r.seconds), false},
        {"version", r.version, true},
    };
}

}  // namespace

std::string recordLine(const BoardRecord& record, RecordFormat format) {
    std::string line;
    for (const Field& f : fieldsOf(record)) {
        if (format == RecordFormat::Csv) {
            line += (line.empty() ? "" : ",") + csvField(f.text);
            continue;
        }
        line += line.empty() ? "{" : ",";
        line += std::string("\"") + f.name + "\":";
        // An absent serial reaches here as empty text and becomes null, while a serial of 0 is the
        // text "0" and stays a number.
        if (f.text.empty())
            line += "null";
        else
            line += f.quoted ? jsonString(f.text, HighBytes::Utf8) : f.text;
    }
    return line + (format == RecordFormat::Csv ? "\n" : "}\n");
}

std::string recordHeader(RecordFormat format) {
    if (format != RecordFormat::Csv) return {};
    std::string header;
    // The names do not depend on the values, so a default record is enough.
    for (const Field& f : fieldsOf({})) header += (header.empty() ? "" : ",") + std::string(f.name);
    return header + "\n";
}

std::string utcTimeText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor, unlike a cast, rounds down before 1970 too, so time - day stays within 0 to 24 hours.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<milliseconds>(time - day)};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

std::string serialInByIdName(std::string_view name) {
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // Searching from the end keeps an earlier "-if" inside the product name from cutting the
    // device part short.
    const std::size_t interface = name.rfind("-if");
    if (interface == std::string_view::npos || name.rfind("usb-", 0) != 0) return {};
    const std::string_view device = name.substr(0, interface);
    const std::size_t underscore = device.rfind('_');
    if (underscore == std::string_view::npos || underscore + 1 == device.size()) return {};
    return std::string(device.substr(underscore + 1));
}

std::string adapterSerialOf(const std::string& port) {
    if (port == "SIM") return {};
    const std::string path = devicePathForPort(port);
    for (const SerialPortInfo& device : scanSerialPorts()) {
        if (device.byId.empty()) continue;
        std::error_code different;
        // equivalent follows links, so another link to the same device node matches too. With the
        // error code it returns false instead of throwing when a path does not exist.
        if (device.device == path || device.byId == path || std::filesystem::equivalent(device.device, path, different))
            return device.serialNumber.empty() ? serialInByIdName(device.byId) : device.serialNumber;
    }
    // A by-id path that matched no scanned device still carries the serial number in its own name.
    return path.rfind(kByIdFolder, 0) == 0 ? serialInByIdName(path) : std::string();
}

}  // namespace qs::cli
