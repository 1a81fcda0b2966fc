/*
 * Takes a range read's records through the output file, the check and the format, and ends in a
 * verdict. keepRangeRecords runs these steps in order and leaves at the first that fails; the
 * helpers above it build the text or the failure messages. Messages are added to those the result
 * already holds.
 */
#include "batch/range_output.h"

#include <optional>

#include "hex/dump_text.h"
#include "hex/hex_check_message.h"
#include "hex/hex_image.h"
#include "hex/hex_image_file.h"
#include "hex/hex_records.h"
#include "platform/files.h"
#include "protocol/outcome_texts.h"

namespace qs {
namespace {

constexpr std::uint8_t kErasedByte = 0xFF;

// The dump's bytes, as a .bin file takes them.
std::string binaryText(std::string records) {
    // Works on its own copy, so the caller's records keep their line ends.
    endEveryRecordWithCrLf(records);
    const ImageReading reading = imageFromRecords(records);
    return reading.image ? binaryOf(*reading.image, kErasedByte) : std::string();
}

std::string listingText(std::string_view records) {
    std::string text;
    forEachListingLine(records, [&](const std::string& line) {
        text += line;
        text += "\r\n";
        return true;
    });
    return text;
}

JobVerdict outputFailed(JobResult& result, const char* why, const std::string& outputFile) {
    result.messages.emplace_back(why);
    result.messages.push_back(outputFile);
    return JobVerdict::OutputFailed;
}

}  // namespace

JobVerdict keepRangeRecords(const std::string& records, HexCheckResult check, bool formatted,
                            const std::string& outputFile, JobResult& result) {
    std::optional<OutputFile> file;
    if (!outputFile.empty()) {
        file.emplace(outputFile);
        if (!file->isOpen()) return outputFailed(result, texts::kCreateFailed, outputFile);
    }
    // The caller has already run the check; a message here refuses the data before anything is
    // written to the file.
    if (auto message = hexCheckMessage(check, HexSubject::Data)) {
        result.messages.push_back(std::move(*message));
        return JobVerdict::Refused;
    }
    // The listing is chosen first: Display writes text even to a name ending in .bin.
    std::string text = formatted                       ? listingText(records)
                       : isBinaryFileName(outputFile) ? binaryText(records)
                                                      : records;
    if (!file) {
        result.output = std::move(text);
        return JobVerdict::Success;
    }
    const bool written = file->write(text);
    file->close();
    if (!written) return outputFailed(result, texts::kWriteFailed, outputFile);
    return JobVerdict::Success;
}

}  // namespace qs
