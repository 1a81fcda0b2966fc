// Fuzzes the Intel HEX checker. The first byte picks the two flags (bit 0
// repair, bit 1 long records); the rest is the text. The fast checker is
// held against a plain step-by-step model of the same rules, and a text it
// accepts must come out stable: every record in the normalised text is
// correct and at most 32 bytes long, so it checks again as valid and
// unchanged with neither repair nor long records. The file check is held
// against the models of the line-end pass and the checker one after the
// other, and the line ends and choice of records for the chip against
// their own models.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "hex/hex_check.h"
#include "hex/hex_line_ends.h"
#include "hex/hex_records.h"

namespace {

// The parse rule word for word: above 'Z' lower by 32, then 0-9 and A-F.
int modelDigit(unsigned char c) {
    const int folded = c > 'Z' ? c - 32 : c;
    if (folded >= '0' && folded <= '9') return folded - '0';
    if (folded >= 'A' && folded <= 'F') return folded - 'A' + 10;
    return -1;
}

int modelParse(std::string_view text, std::size_t offset, int digits) {
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        if (offset + static_cast<std::size_t>(i) >= text.size()) return -1;
        const int d = modelDigit(static_cast<unsigned char>(text[offset + static_cast<std::size_t>(i)]));
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

void modelWriteByte(std::string& out, int v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[(v >> 4) & 0xF];
    out += kDigits[v & 0xF];
}

// One record at a time, in the order of the rules, always building the
// normalised text apart.
int modelCheck(std::string& text, bool fix, bool allowLong) {
    std::string out;
    bool repaired = false;
    std::size_t pos = 0;
    const std::size_t length = text.size();
    while (pos < length) {
        std::size_t cr = text.find('\r', pos);
        if (cr == std::string::npos) cr = length;
        const std::size_t lineLength = cr - pos;
        if (text[pos] != ':') return 3;
        const int n = modelParse(text, pos + 1, 2);
        if (n < 0) return 5;
        if (!allowLong && n > 32) return 7;
        if (lineLength != 11 + 2 * static_cast<std::size_t>(n)) return 4;
        const int hi = modelParse(text, pos + 3, 2);
        const int lo = modelParse(text, pos + 5, 2);
        const int type = modelParse(text, pos + 7, 2);
        if (hi < 0 || lo < 0 || type < 0) return 5;
        int data[255];
        int sum = n + hi + lo + type;
        for (int i = 0; i < n; ++i) {
            data[i] = modelParse(text, pos + 9 + 2 * static_cast<std::size_t>(i), 2);
            if (data[i] < 0) return 5;
            sum += data[i];
        }
        const std::size_t csAt = pos + 9 + 2 * static_cast<std::size_t>(n);
        const int cs = modelParse(text, csAt, 2);
        if (cs < 0) return 5;
        const int computed = (256 - sum % 256) % 256;
        if (cs != computed) {
            if (!fix) return 2;
            text[csAt] = "0123456789ABCDEF"[computed >> 4];
            text[csAt + 1] = "0123456789ABCDEF"[computed & 0xF];
            repaired = true;
        }
        if (n > 32) {
            int address = hi * 256 + lo;
            for (int first = 0; first < n; first += 32) {
                const int k = n - first < 32 ? n - first : 32;
                int s = k + address / 256 + address % 256 + type;
                out += ':';
                modelWriteByte(out, k);
                modelWriteByte(out, address / 256);
                modelWriteByte(out, address % 256);
                modelWriteByte(out, type);
                for (int i = 0; i < k; ++i) {
                    modelWriteByte(out, data[first + i]);
                    s += data[first + i];
                }
                modelWriteByte(out, (256 - s % 256) % 256);
                out += "\r\n";
                address = (address + 32) % 65536;
            }
        } else {
            const std::size_t take = 13 + 2 * static_cast<std::size_t>(n);
            out.append(text, pos, take);  // clipped at the end of the text
        }
        pos += 13 + 2 * static_cast<std::size_t>(n);
    }
    text = out;
    return repaired ? 1 : 0;
}

// The line-end rule character by character: a CR before every LF that
// lacks one, then the tail of CR, LF, blank, tab and 0x1A after the last
// record (a text of such characters alone stays).
bool modelLineEnds(std::string& text) {
    std::string out;
    bool changed = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
            changed = true;
        }
        out += text[i];
    }
    std::size_t start = out.size();
    while (start > 0 && std::strchr("\r\n \t\x1A", out[start - 1]) != nullptr && out[start - 1] != '\0') --start;
    const std::size_t run = out.size() - start;
    if (run > 0 && start > 0 && !(out[start] == '\r' && run <= 2)) {
        out.resize(start);
        out += "\r\n";
        changed = true;
    }
    text = out;
    return changed;
}

// A text the checker accepted, record by record, each with CR LF after it.
std::string modelEndLines(const std::string& text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t line = 11 + 2 * static_cast<std::size_t>(modelParse(text, pos + 1, 2));
        out.append(text, pos, line);
        out += "\r\n";
        pos += line + 2;
    }
    return out;
}

// Records for a chip with 16-bit addresses, one at a time, on a text the
// checker accepted. Returns the first address at 64 KiB or above, or -1.
long long modelDropNoData(std::string& text) {
    std::string out;
    long long base = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const int n = modelParse(text, pos + 1, 2);
        const int type = modelParse(text, pos + 7, 2);
        const long long offset = modelParse(text, pos + 3, 4);
        const std::size_t end = pos + 13 + 2 * static_cast<std::size_t>(n);
        bool keep = type != 3 && type != 5;
        if ((type == 2 || type == 4) && n == 2) {
            const long long upper = modelParse(text, pos + 9, 4);
            base = type == 2 ? upper * 16 : upper * 65536;
            keep = upper != 0;
        }
        if (type == 0) {
            for (int i = 0; i < n; ++i) {
                const long long address = base + (offset + i) % 65536;
                if (base != 0 && address >= 65536) return address;
            }
        }
        if (keep) out.append(text, pos, end - pos);  // clipped at the end of the text
        pos = end;
    }
    text = out;
    return -1;
}

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_hex_check: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool fix = (data[0] & 1) != 0;
    const bool allowLong = (data[0] & 2) != 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string text = input;
    const int result = static_cast<int>(qs::CheckHexRecords(text, fix, allowLong));
    std::string modelText = input;
    const int modelResult = modelCheck(modelText, fix, allowLong);

    require(result == modelResult, "result differs from the model");
    require(text == modelText, "text differs from the model");
    require(result != static_cast<int>(qs::HexCheckResult::LineLengthDiffers), "returned 6");
    if (result >= 2) {
        require(text.size() == input.size(), "failure changed the length");
        if (!fix) require(text == input, "failure without repair changed the text");
    } else {
        require(result == 0 || fix, "repaired with repair off");
        if (!allowLong) require(text.size() == input.size(), "normalised text grew without long records");
        std::string again = text;
        require(qs::CheckHexRecords(again, false, false) == qs::HexCheckResult::Valid,
                "normalised text does not check again");
        require(again == text, "normalised text changed on a second check");
    }

    // The line-end pass, and the file check as that pass and the checker.
    std::string lineEnds = input;
    std::string modelLines = input;
    require(qs::normaliseLineEnds(lineEnds) == modelLineEnds(modelLines), "line-end change differs from the model");
    require(lineEnds == modelLines, "line-end text differs from the model");
    if (result < 2) require(lineEnds == input, "the line-end pass changed a text that checks");
    std::string fileText = input;
    const int fileResult = static_cast<int>(qs::CheckHexFile(fileText, fix, allowLong));
    const int modelFileResult = modelCheck(modelLines, fix, allowLong);
    require(fileResult == modelFileResult, "file check differs from line-end pass and check");
    require(fileText == modelLines, "file check text differs from line-end pass and check");

    // The records for the chip, on a text that passed.
    if (fileResult < 2) {
        std::string chipText = fileText;
        qs::endEveryRecordWithCrLf(chipText);
        const std::string ended = modelEndLines(fileText);
        require(chipText == ended, "line ends for the chip differ from the model");
        const qs::ChipRecords records = qs::dropNoDataRecords(chipText);
        std::string modelChip = ended;
        const long long beyond = modelDropNoData(modelChip);
        require(records.fits == (beyond < 0), "fit differs from the model");
        if (records.fits) {
            require(chipText == modelChip, "records for the chip differ from the model");
            std::string again = chipText;
            require(qs::CheckHexRecords(again, false, false) == qs::HexCheckResult::Valid,
                    "records for the chip do not check again");
        } else {
            require(records.firstAddressBeyond == static_cast<std::uint32_t>(beyond),
                    "first address beyond differs from the model");
            require(chipText == ended, "a text that does not fit was changed");
        }
    }

    // The helpers on the same bytes: the parse at a few offsets (some past
    // the end) and the digit test.
    for (std::size_t offset = 0; offset <= input.size() + 2 && offset < 16; ++offset) {
        for (int digits = 0; digits <= 4; ++digits) {
            require(qs::ParseHex(input, offset, digits) == modelParse(input, offset, digits),
                    "ParseHex differs from the model");
        }
    }
    const std::string_view head = std::string_view(input).substr(0, 4);
    bool allDigits = true;
    for (char c : head) allDigits = allDigits && modelDigit(static_cast<unsigned char>(c)) >= 0;
    require(qs::IsHexText(head, 4) == allDigits, "IsHexText differs from the model");
    require(qs::IsHexText(input, 3) == (input.size() <= 3 && allDigits), "IsHexText ignores its limit");
    return 0;
}
