/*
 * Takes a hex file from disk to the text the loader gets, stopping at the first stage that fails.
 * The bytes are read whole, checked and normalised, given uniform line ends, then stripped of
 * records without data. Those stages rewrite one string in place, and it moves into the result
 * only on success.
 */
#include "hex/hex_file.h"

#include "hex/hex_check.h"
#include "hex/hex_check_message.h"
#include "hex/hex_records.h"
#include "platform/whole_file.h"

namespace qs {

CheckedHexFile readCheckedHexFile(const std::string& path, bool fixChecksums) {
    CheckedHexFile result;
    WholeFile file = readWholeFile(path);
    if (file.status == WholeFile::Status::NotOpened) return result;
    if (file.status == WholeFile::Status::Short) {
        result.status = CheckedHexFile::Status::Short;
        return result;
    }
    std::string& text = file.bytes;
    const HexCheckResult check = CheckHexFile(text, fixChecksums, true);
    if (check != HexCheckResult::Valid && check != HexCheckResult::Repaired) {
        result.status = CheckedHexFile::Status::Invalid;
        result.message = *hexCheckMessage(check, HexSubject::File);
        return result;
    }
    // Must come before dropNoDataRecords, which steps from record to record by a length that
    // counts CR LF.
    endEveryRecordWithCrLf(text);
    // Only a well-formed file is looked at for its addresses, so a malformed
    // one keeps the check's message.
    const ChipRecords records = dropNoDataRecords(text);
    if (!records.fits) {
        result.status = CheckedHexFile::Status::Invalid;
        result.message = beyondAddressSpaceMessage(records.firstAddressBeyond);
        return result;
    }
    result.status = CheckedHexFile::Status::Ready;
    result.text = std::move(text);
    return result;
}

}  // namespace qs
