#include "hex/hex_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "hex/hex_line_ends.h"

namespace qs {
namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Record layout, in characters from the ':'.
constexpr std::size_t kCountAt = 1;
constexpr std::size_t kAddressAt = 3;
constexpr std::size_t kTypeAt = 7;
constexpr std::size_t kDataAt = 9;
constexpr std::size_t kLineWithoutData = 11;  // ':' + count, address, type, checksum
constexpr std::size_t kLineEndChars = 2;      // CR LF
constexpr std::size_t kMinCountEnd = kCountAt + 2;
constexpr std::uint32_t kAddressSpace = 0x10000;
constexpr std::uint32_t kSplitAddressStep = kHexSplitDataBytes;

// Digit values by character; kNotDigit marks the rest, so that OR-ing the
// entries of a whole record tells at once whether any digit was bad.
constexpr std::uint8_t kNotDigit = 0xF0;

// Follows the parse rule literally: a character above 'Z' is lowered by 32,
// then '0'-'9' and 'A'-'F' count. That admits a-f and nothing else, for
// signed and unsigned characters alike.
constexpr std::array<std::uint8_t, 256> makeDigitTable() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const int folded = c > 'Z' ? c - 32 : c;
        if (folded >= '0' && folded <= '9') {
            table[c] = static_cast<std::uint8_t>(folded - '0');
        } else if (folded >= 'A' && folded <= 'F') {
            table[c] = static_cast<std::uint8_t>(folded - 'A' + 10);
        } else {
            table[c] = kNotDigit;
        }
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> kDigitValue = makeDigitTable();

std::uint8_t digitValue(char c) { return kDigitValue[static_cast<unsigned char>(c)]; }

std::uint32_t lowByte(std::uint32_t v) { return v & 0xFFu; }

std::uint32_t checksumOf(std::uint32_t sum) { return lowByte(0x100u - lowByte(sum)); }

// Byte values of the digit pairs in [p, p + chars) (chars even), summed,
// and whether every character was a hex digit.
struct PairSum {
    std::uint32_t sum = 0;
    bool allDigits = true;
};

PairSum sumScalar(const char* p, std::size_t chars) {
    PairSum r;
    std::uint8_t bad = 0;
    for (std::size_t i = 0; i < chars; i += 2) {
        const std::uint8_t high = digitValue(p[i]);
        const std::uint8_t low = digitValue(p[i + 1]);
        bad |= high | low;
        r.sum += lowByte(static_cast<std::uint32_t>(high) << 4 | low);
    }
    r.allDigits = (bad & kNotDigit) == 0;
    return r;
}

// The same eight characters at a time in one 64-bit word: a table look-up
// per character costs more than the whole record otherwise does.
PairSum sumPairs(const char* p, std::size_t chars) {
    if constexpr (std::endian::native != std::endian::little) {
        return sumScalar(p, chars);
    }
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = kOnes * 0x80;
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    // High bit of each byte set where that byte (below 0x80) is >= lo; the
    // byte sums stay below 0x100, so no carry crosses into the next byte.
    auto atLeast = [](std::uint64_t y, std::uint64_t lo) { return (y + kOnes * (0x80 - lo)) & kHighBits; };

    std::uint64_t invalid = 0;
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= chars; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, p + i, sizeof x);
        const std::uint64_t y = x & ~kHighBits;
        const std::uint64_t digit = atLeast(y, '0') & ~atLeast(y, '9' + 1);
        const std::uint64_t folded = y | (kOnes * 0x20);
        const std::uint64_t letter = atLeast(folded, 'a') & ~atLeast(folded, 'f' + 1);
        invalid |= (x & kHighBits) | (~(digit | letter) & kHighBits);
        // '0'-'9' give their low nibble, a-f and A-F their low nibble + 9.
        const std::uint64_t nibbles = (y & (kOnes * 0x0F)) + (letter >> 7) * 9;
        // Characters come in memory order: the first of a pair is the high
        // nibble and sits in the lower byte of its 16-bit lane.
        const std::uint64_t bytes = ((nibbles & kLowBytes) << 4) | ((nibbles >> 8) & kLowBytes);
        sum += (bytes * 0x0001000100010001ull) >> 48;
    }
    PairSum tail = sumScalar(p + i, chars - i);
    tail.sum += static_cast<std::uint32_t>(sum);
    tail.allDigits = tail.allDigits && invalid == 0;
    return tail;
}

// Writes one record of up to 32 data bytes, lower case, with its own
// checksum and CR LF.
void appendRecord(std::string& out, std::uint32_t address, std::uint32_t type, const std::uint8_t* data,
                  std::size_t count) {
    std::array<char, kLineWithoutData + 2 * kHexSplitDataBytes + kLineEndChars> line;
    char* p = line.data();
    *p++ = ':';
    const std::uint32_t addressHigh = address >> 8;
    const std::uint32_t addressLow = lowByte(address);
    std::uint32_t sum = static_cast<std::uint32_t>(count) + addressHigh + addressLow + type;
    WriteHexByte(static_cast<int>(count), p);
    WriteHexByte(static_cast<int>(addressHigh), p + 2);
    WriteHexByte(static_cast<int>(addressLow), p + 4);
    WriteHexByte(static_cast<int>(type), p + 6);
    p += 8;
    for (std::size_t i = 0; i < count; ++i) {
        WriteHexByte(data[i], p);
        p += 2;
        sum += data[i];
    }
    WriteHexByte(static_cast<int>(checksumOf(sum)), p);
    p += 2;
    *p++ = '\r';
    *p++ = '\n';
    out.append(line.data(), static_cast<std::size_t>(p - line.data()));
}

void appendSplit(std::string& out, std::uint32_t address, std::uint32_t type, const std::uint8_t* data,
                 std::size_t count) {
    for (std::size_t first = 0; first < count; first += kHexSplitDataBytes) {
        const std::size_t n = std::min<std::size_t>(kHexSplitDataBytes, count - first);
        appendRecord(out, address, type, data + first, n);
        address = (address + kSplitAddressStep) % kAddressSpace;
    }
}

}  // namespace

std::int32_t ParseHex(std::string_view text, std::size_t offset, int digits) {
    std::uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const std::size_t at = offset + static_cast<std::size_t>(i);
        if (offset > text.size() || at >= text.size()) {
            return -1;
        }
        const std::uint8_t digit = digitValue(text[at]);
        if (digit == kNotDigit) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return static_cast<std::int32_t>(value);
}

void WriteHexByte(int value, char* out) {
    const auto byte = lowByte(static_cast<std::uint32_t>(value));
    out[0] = kLowerDigits[byte >> 4];
    out[1] = kLowerDigits[byte & 0x0Fu];
}

bool IsHexText(std::string_view text, std::size_t maxDigits) {
    if (text.size() > maxDigits) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) { return digitValue(c) != kNotDigit; });
}

namespace {

// The check itself. `repaired` tells whether a checksum was rewritten, also
// when a later record fails.
// The record's data byte count, read even where the line ends inside it
// but never past the end of the text.
HexCheckResult readCount(const char* record, std::size_t available, bool allowLongRecords, std::size_t& count) {
    if (record[0] != ':') return HexCheckResult::NoColon;
    if (available < kMinCountEnd) return HexCheckResult::NonHex;
    const std::uint8_t countHigh = digitValue(record[kCountAt]);
    const std::uint8_t countLow = digitValue(record[kCountAt + 1]);
    if (((countHigh | countLow) & kNotDigit) != 0) return HexCheckResult::NonHex;
    count = static_cast<std::size_t>(countHigh) << 4 | countLow;
    if (!allowLongRecords && count > kHexSplitDataBytes) return HexCheckResult::TooManyDataBytes;
    return HexCheckResult::Valid;
}

// The line's length, digits and checksum; a wrong checksum is rewritten in
// place when fixChecksums allows (Repaired).
HexCheckResult checkLine(char* record, std::size_t available, std::size_t count, bool fixChecksums) {
    // The line runs to the first CR or to the end of the text. Its length
    // is right when that end sits exactly at lineChars and no CR comes
    // before; a CR before cannot pass as a digit, so it is told apart from
    // a bad digit only on that (rare) path below. This spares a separate
    // search for the CR.
    const std::size_t lineChars = kLineWithoutData + 2 * count;
    if (lineChars > available || (lineChars < available && record[lineChars] != '\r'))
        return HexCheckResult::BadLineLength;

    // Count, address, type, data and checksum in one run: a correct
    // record's bytes add up to 0 modulo 256.
    const PairSum run = sumPairs(record + kCountAt, lineChars - kCountAt);
    if (!run.allDigits)
        return std::memchr(record, '\r', lineChars) != nullptr ? HexCheckResult::BadLineLength : HexCheckResult::NonHex;
    if (lowByte(run.sum) == 0) return HexCheckResult::Valid;
    if (!fixChecksums) return HexCheckResult::BadChecksum;
    const std::size_t checksumAt = kDataAt + 2 * count;
    const auto given = static_cast<std::uint32_t>(ParseHex({record + checksumAt, 2}, 0, 2));
    const std::uint32_t computed = checksumOf(run.sum - given);
    // Written into the caller's text at once, before the record is copied,
    // so a later failure leaves it there.
    record[checksumAt] = kUpperDigits[computed >> 4];
    record[checksumAt + 1] = kUpperDigits[computed & 0x0Fu];
    return HexCheckResult::Repaired;
}

// A checked record of more than 32 data bytes, as records of at most 32.
void appendSplitRecord(std::string& normalised, const char* record, std::size_t count) {
    // All digits are known good here.
    std::array<std::uint8_t, kMaxHexRecordDataBytes> data;
    const std::string_view line(record, kLineWithoutData + 2 * count);
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<std::uint8_t>(ParseHex(line, kDataAt + 2 * i, 2));
    const auto address = static_cast<std::uint32_t>(ParseHex(line, kAddressAt, 4));
    const auto type = static_cast<std::uint32_t>(ParseHex(line, kTypeAt, 2));
    appendSplit(normalised, address, type, data.data(), count);
}

HexCheckResult checkRecords(std::string& text, bool fixChecksums, bool allowLongRecords, bool& repaired) {
    const std::size_t length = text.size();
    char* const base = text.data();
    // Records that are not split are copied unchanged and tile the text, so
    // the normalised text equals the input until the first split; only then
    // is a separate text built.
    std::string normalised;
    bool splitting = false;
    repaired = false;

    for (std::size_t pos = 0; pos < length;) {
        char* const record = base + pos;
        const std::size_t available = length - pos;
        std::size_t count = 0;
        if (const HexCheckResult r = readCount(record, available, allowLongRecords, count); r != HexCheckResult::Valid)
            return r;
        const HexCheckResult line = checkLine(record, available, count, fixChecksums);
        if (line == HexCheckResult::Repaired)
            repaired = true;
        else if (line != HexCheckResult::Valid)
            return line;

        const std::size_t lineChars = kLineWithoutData + 2 * count;
        if (count > kHexSplitDataBytes) {
            if (!splitting) {
                // Splitting adds 13 characters per 32 data bytes beyond the
                // first 32, under a quarter of what those bytes take, so one
                // reservation holds the whole normalised text.
                normalised.reserve(length + available / 4 + 1);
                normalised.append(base, pos);
                splitting = true;
            }
            appendSplitRecord(normalised, record, count);
        } else if (splitting) {
            // With its CR LF, or as much of it as the text holds.
            normalised.append(record, std::min(lineChars + kLineEndChars, available));
        }
        // The character after the CR is taken as the LF without a look.
        pos += lineChars + kLineEndChars;
    }

    if (splitting) text.swap(normalised);
    return repaired ? HexCheckResult::Repaired : HexCheckResult::Valid;
}

bool passed(HexCheckResult result) { return result == HexCheckResult::Valid || result == HexCheckResult::Repaired; }

}  // namespace

HexCheckResult CheckHexRecords(std::string& text, bool fixChecksums, bool allowLongRecords) {
    bool repaired = false;
    return checkRecords(text, fixChecksums, allowLongRecords, repaired);
}

HexCheckResult CheckHexFile(std::string& text, bool fixChecksums, bool allowLongRecords) {
    bool repaired = false;
    const HexCheckResult first = checkRecords(text, fixChecksums, allowLongRecords, repaired);
    // A text that passes has no line end to change, so the line-end pass
    // runs only after a failure: a file written with CR LF pays nothing.
    if (passed(first) || !normaliseLineEnds(text)) return first;
    bool repairedAgain = false;
    const HexCheckResult again = checkRecords(text, fixChecksums, allowLongRecords, repairedAgain);
    // Checksums repaired before the first failure are in the text already.
    return again == HexCheckResult::Valid && repaired ? HexCheckResult::Repaired : again;
}

}  // namespace qs
