/*
 * Builds the quoted literal in one pass over the bytes. ASCII is settled first, copied or escaped;
 * a byte from 0x80 up is tried as the start of a UTF-8 sequence when the caller chose Utf8, and is
 * escaped by itself if that fails or Latin1 was chosen.
 */
#include "cli/json_text.h"

#include <cstdio>

namespace qs::cli {
namespace {

// Unsigned, because a plain char may be signed and a byte from 0x80 up would then compare as
// negative.
unsigned char byteAt(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the well-formed UTF-8 sequence of two or more bytes at
// `at`, or 0 when none begins there: no overlong forms, no surrogates,
// nothing above U+10FFFF.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    const unsigned char lead = byteAt(text, at);
    std::size_t length = 0;
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    // C0 and C1 could begin only overlong forms of ASCII, so two-byte sequences start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second byte does the finer checks: ED A0 80 would be the surrogate U+D800,
        // and F4 90 80 80 would be U+110000.
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return 0;
    }
    // Must come before the later bytes are read, as the text may end inside a sequence.
    if (at + length > text.size()) return 0;
    const unsigned char second = byteAt(text, at + 1);
    if (second < secondLow || second > secondHigh) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(byteAt(text, at + i))) return 0;
    return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
    out += buffer;
}

}  // namespace

std::string jsonString(std::string_view text, HighBytes highBytes) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = byteAt(text, at);
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (byte < 0x20) {
            appendEscaped(out, byte);
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if (const std::size_t length = highBytes == HighBytes::Utf8 ? utf8SequenceAt(text, at) : 0; length > 0) {
            out += text.substr(at, length);
            // The loop's own step adds the last one: a three-byte sequence at 5 leaves `at` at 7,
            // and the next pass starts at 8.
            at += length - 1;
        } else {
            appendEscaped(out, byte);
        }
    }
    return out + "\"";
}

}  // namespace qs::cli
