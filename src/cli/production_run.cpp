/*
 * Ties serial numbers and record lines to the port jobs of one run. check() has to succeed before
 * the port threads start, since it stores the image hash and host name that finished() then reads
 * from those threads. A job draws its number through the hook from serialHook(), and finished()
 * settles that number first and appends the record line after it.
 */
#include "cli/production_run.h"

#include "cli/board_record.h"
#include "cli/report.h"
#include "hex/hex_file.h"
#include "hex/hex_image_file.h"
#include "hex/serial_format.h"
#include "hex/sha256.h"
#include "platform/build_info.h"
#include "platform/file_lock.h"
#include "platform/host_name.h"

namespace qs::cli {

// The arguments are kept by reference and must outlive this object. A null counter_ is how the
// other methods know that the run gives no serial numbers.
ProductionRun::ProductionRun(const Arguments& arguments) : arguments_(arguments) {
    if (arguments.serialFormat)
        counter_ = std::make_unique<SerialCounter>(arguments.serialCounter, arguments.serialStep,
                                                   arguments.serialFormat->largest());
}

std::string ProductionRun::check() {
    if (counter_) {
        if (std::string refused = counter_->check(); !refused.empty()) return refused;
        const CheckedHexFile file = readCheckedHexFile(arguments_.file, arguments_.fixChecksums);
        // serialAt is dereferenced on the parser's word: it has to be set whenever a serial format
        // is.
        if (auto refused = serialFieldRefusal(file.text, *arguments_.serialAt, arguments_.serialFormat->byteCount(),
                                              arguments_.serialOverwrite))
            return *refused + " Give --serial-overwrite to allow it.";
    }
    if (arguments_.record.empty()) return {};
    // Nothing is added yet; the file is made if missing, to be sure it can be.
    if (!appendToFile(arguments_.record, {})) return "Could not open the record file " + arguments_.record + ".";
    // Read with offset 0 and hashed as imageInfoText does it, so the recorded hash can be compared
    // with the one `hex info` prints for the file without an offset.
    const ImageFile image = readImageFile(arguments_.file, 0);
    imageSha256_ = sha256Hex(imageData(image.image));
    host_ = hostName();
    return {};
}

std::function<SerialGrant()> ProductionRun::serialHook(const std::string& port) {
    if (!counter_) return {};
    // The port name is copied, because the hook is called later from the job; the object itself is
    // captured by pointer and must still exist then.
    return [this, port] {
        const SerialCounter::Reservation reserved = counter_->reserve(port);
        if (!reserved.number) return SerialGrant{std::nullopt, {}, reserved.message};
        return SerialGrant{reserved.number, serialFieldBytes(*arguments_.serialFormat, *reserved.number), {}};
    };
}

void ProductionRun::finished(const std::string& port, JobResult& result) {
    // Taken before the verdict can change below. The record line therefore tells how the job
    // itself ended, even if the serial log could not be written.
    const bool ok = result.verdict == JobVerdict::Success;
    const std::string resultText(resultName(result.verdict));
    std::vector<std::string> unwritten;
    if (counter_ && result.serial && !counter_->settle(*result.serial, port, ok, resultText))
        unwritten.push_back("Could not write the serial counter's log " + counter_->logPath() + ".");
    if (!arguments_.record.empty()) {
        BoardRecord record;
        record.time = utcTimeText(std::chrono::system_clock::now());
        record.host = host_;
        record.port = port;
        record.adapterSerial = adapterSerialOf(port);
        record.image = arguments_.file;
        record.imageSha256 = imageSha256_;
        record.range = result.crcRange;
        // A CRC goes into the record only together with the range it covers.
        record.crc = result.crcRange.empty() ? std::string() : result.crc;
        record.serial = result.serial;
        record.result = resultText;
        record.retries = result.retries;
        record.seconds = std::chrono::duration<double>(result.elapsed).count();
        record.version = std::string(buildVersion());
        if (!appendToFile(arguments_.record, recordLine(record, arguments_.recordFormat),
                          recordHeader(arguments_.recordFormat)))
            unwritten.push_back("Failed to write to the record file " + arguments_.record + ".");
    }
    // The messages are added whatever the verdict, but just a success is turned into OutputFailed;
    // a job that had failed already keeps its own, more telling verdict.
    for (std::string& message : unwritten) result.messages.push_back(std::move(message));
    if (!unwritten.empty() && ok) result.verdict = JobVerdict::OutputFailed;
}

}  // namespace qs::cli
