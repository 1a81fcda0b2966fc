// What Dump and Display give the command line from the records a range read
// returned, whether it read them itself or a window did for it: the output
// file is created first (records that fail the check leave it empty, as the
// window does), then the records are checked, then listed (Display), turned
// into bytes (Dump to a .bin file) or kept as they are, and written. Without
// an output file the text goes into the result's output.
#pragma once

#include <string>

#include "batch/port_job.h"
#include "hex/hex_check.h"

namespace qs {

JobVerdict keepRangeRecords(const std::string& records, HexCheckResult check, bool formatted,
                            const std::string& outputFile, JobResult& result);

}  // namespace qs
