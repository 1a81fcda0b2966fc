/*
 * Turns the result of a record check into the text an operator reads, worded by whether a file or
 * a dump's data was checked. Success gives no text. The failures share a first line ending in CR
 * LF, apart from one that returns a complete message of its own.
 */
#include "hex/hex_check_message.h"

namespace qs {

std::optional<std::string> hexCheckMessage(HexCheckResult result, HexSubject subject) {
    const std::string invalid =
        std::string(subject == HexSubject::File ? "File" : "Data") + " is not valid INTEL HEX file format\r\n";
    switch (result) {
        case HexCheckResult::Valid:
        case HexCheckResult::Repaired:
            return std::nullopt;
        case HexCheckResult::BadChecksum:
            return invalid + "Conains incorrect checksums";
        case HexCheckResult::NoColon:
            return invalid + "Record does not begin with ':'";
        case HexCheckResult::BadLineLength:
            return invalid + "Incorrect line length reported";
        case HexCheckResult::NonHex:
            return invalid + "Non-hex characters encountered";
        case HexCheckResult::LineLengthDiffers:
            break;
        // For a file this leaves the switch and gets the same text as LineLengthDiffers.
        case HexCheckResult::TooManyDataBytes:
            if (subject == HexSubject::Data)
                return std::string("Unexpected Data\r\nLines should have 32 or less records");
            break;
    }
    return invalid +
           (subject == HexSubject::File ? "Line length differs from expected" : "Incorrect line length reported");
}

}  // namespace qs
