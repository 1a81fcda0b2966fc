// Around each port's load on a production line: its serial number from the
// counter (batch/serial_counter.h) and its line in the board record
// (cli/board_record.h). Shared by the port threads of one run.
#pragma once

#include <memory>
#include <string>

#include "batch/port_job.h"
#include "batch/serial_counter.h"
#include "cli/arguments.h"

namespace qs::cli {

class ProductionRun {
public:
    explicit ProductionRun(const Arguments& arguments);

    // Before any port is opened: empty when the counter can be locked and
    // read, the serial field may go into the image and the record can be
    // appended to; else the message.
    std::string check();

    // The hook that reserves a number for the chip on `port`; none when the
    // run gives no serial numbers.
    std::function<SerialGrant()> serialHook(const std::string& port);

    // Once the port's job has ended: settles its number (used or spoiled)
    // and appends its record line. A record or log that cannot be written
    // turns a success into OutputFailed, with the reason among its messages.
    void finished(const std::string& port, JobResult& result);

private:
    const Arguments& arguments_;
    std::unique_ptr<SerialCounter> counter_;
    std::string imageSha256_;
    std::string host_;
};

}  // namespace qs::cli
