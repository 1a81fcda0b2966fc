/*
 * Reads an image file into an address map, with the file name alone deciding between raw binary
 * and Intel HEX. Binary bytes are placed from the given offset unchecked. Hex text is checked,
 * given uniform line ends and then parsed, and a failure in either the check or the parsing comes
 * back as Invalid with a message.
 */
#include "hex/hex_image_file.h"

#include <cctype>
#include <cstdio>

#include "hex/hex_check.h"
#include "hex/hex_check_message.h"
#include "hex/hex_records.h"
#include "platform/whole_file.h"

namespace qs {

bool isBinaryFileName(const std::string& path) {
    constexpr std::string_view kExtension = ".bin";
    if (path.size() < kExtension.size()) return false;
    const std::string_view tail = std::string_view(path).substr(path.size() - kExtension.size());
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kExtension[i]) return false;
    return true;
}

ImageFile readImageFile(const std::string& path, std::uint32_t binaryOffset) {
    ImageFile result;
    WholeFile file = readWholeFile(path);
    if (file.status != WholeFile::Status::Read) {
        result.status = file.status == WholeFile::Status::Short ? ImageFile::Status::Short : ImageFile::Status::NotOpened;
        return result;
    }
    if (isBinaryFileName(path)) {
        result.status = ImageFile::Status::Read;
        result.image = imageFromBinary(file.bytes, binaryOffset);
        return result;
    }
    std::string& text = file.bytes;
    const HexCheckResult check = CheckHexFile(text, false, true);
    // With repair off a wrong checksum fails as BadChecksum, so Valid is the only success here.
    if (check != HexCheckResult::Valid) {
        result.status = ImageFile::Status::Invalid;
        result.message = *hexCheckMessage(check, HexSubject::File);
        return result;
    }
    endEveryRecordWithCrLf(text);
    ImageReading reading = imageFromRecords(text);
    if (!reading.image) {
        // At most 8 address digits are printed, so the line takes up to 54 characters and its
        // terminator.
        char line[64];
        std::snprintf(line, sizeof line, "The file gives address 0x%04X two different bytes.",
                      static_cast<unsigned>(reading.conflictAddress));
        result.status = ImageFile::Status::Invalid;
        result.message = line;
        return result;
    }
    result.status = ImageFile::Status::Read;
    result.image = std::move(*reading.image);
    return result;
}

}  // namespace qs
