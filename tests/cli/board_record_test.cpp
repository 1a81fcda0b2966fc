// The board record's lines: every field in JSON Lines and in CSV with its
// quoting, the UTC time, and the adapter's serial number in by-id names.
#include "cli/board_record.h"

#include <gtest/gtest.h>

namespace qs::cli {
namespace {

// Every field is set, so a test can clear just those it wants to see missing. The image name holds
// a comma and double quotes, which JSON and CSV write differently.
BoardRecord sample() {
    BoardRecord r;
    r.time = "2025-06-01T12:34:56.789Z";
    r.host = "line-3";
    r.port = "/dev/ttyUSB0";
    r.adapterSerial = "A50285BI";
    r.image = "app, \"final\".hex";
    r.imageSha256 = "ab12";
    r.range = "0000-03FF";
    r.crc = "1D0F";
    r.serial = 1042;
    r.result = "ok";
    r.retries = 2;
    r.seconds = 3.25;
    r.version = "0.01";
    return r;
}

TEST(BoardRecord, JsonLine) {
    // Comparing the whole line also fixes the order of the fields. The serial number and the
    // retries are bare numbers, and 3.25 seconds are written with three decimals.
    EXPECT_EQ(recordLine(sample(), RecordFormat::JsonLines),
              "{\"time\":\"2025-06-01T12:34:56.789Z\",\"host\":\"line-3\",\"port\":\"/dev/ttyUSB0\","
              "\"adapter_serial\":\"A50285BI\",\"image\":\"app, \\\"final\\\".hex\",\"image_sha256\":\"ab12\","
              "\"range\":\"0000-03FF\",\"crc\":\"1D0F\",\"serial\":1042,\"result\":\"ok\",\"retries\":2,"
              "\"seconds\":3.250,\"version\":\"0.01\"}\n");
    // An empty adapter serial or CRC and an unset serial number become null, and their keys stay
    // in the line.
    BoardRecord bare = sample();
    bare.adapterSerial.clear();
    bare.crc.clear();
    bare.serial.reset();
    const std::string line = recordLine(bare, RecordFormat::JsonLines);
    EXPECT_NE(line.find("\"adapter_serial\":null,"), std::string::npos) << line;
    EXPECT_NE(line.find("\"crc\":null,\"serial\":null,"), std::string::npos) << line;
}

TEST(BoardRecord, CsvLineQuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(recordHeader(RecordFormat::Csv),
              "time,host,port,adapter_serial,image,image_sha256,range,crc,serial,result,retries,seconds,version\n");
    // Only the image name is put in quotes, and each quote inside it is doubled.
    EXPECT_EQ(recordLine(sample(), RecordFormat::Csv),
              "2025-06-01T12:34:56.789Z,line-3,/dev/ttyUSB0,A50285BI,\"app, \"\"final\"\".hex\",ab12,0000-03FF,1D0F,"
              "1042,ok,2,3.250,0.01\n");
    EXPECT_EQ(recordHeader(RecordFormat::JsonLines), "");
}

TEST(BoardRecord, UtcTime) {
    using namespace std::chrono;
    // A leap day, with single digits that need padding: 5 minutes give 05 and 7 ms give 007.
    const sys_days day = year{2024} / February / 29;
    EXPECT_EQ(utcTimeText(day + hours{23} + minutes{5} + seconds{9} + milliseconds{7}), "2024-02-29T23:05:09.007Z");
}

// In these names the serial number stands between the last underscore and "-if". With nothing
// between them, or in a name of another kind, the result is empty.
TEST(BoardRecord, AdapterSerialInByIdNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "A50285BI"},
        {"usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0", "0001"},
        {"/dev/ttyUSB0", ""},
        {"pci-0000:00:14.0-usb-0:1:1.0-port0", ""},
        {"usb-Maker_-if00", ""},
    };
    for (const auto& [name, serial] : cases) EXPECT_EQ(serialInByIdName(name), serial) << name;
    EXPECT_EQ(adapterSerialOf("SIM"), "");
    EXPECT_EQ(adapterSerialOf("/dev/quillstar-no-such-port"), "");
}

}  // namespace
}  // namespace qs::cli
