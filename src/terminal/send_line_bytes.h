// What the send line puts on the wire: its text with the chosen line ending,
// or the bytes its hex digits spell.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qs {

enum class SendLineMode { Text, TextCr, TextLf, TextCrLf, Hex };

// The captions of the mode list, in SendLineMode order.
inline constexpr std::array<std::string_view, 5> kSendLineModeNames{"Text", "Text + CR", "Text + LF", "Text + CR LF",
                                                                    "Hex"};

struct SendLineBytes {
    bool ok = false;
    std::string bytes;  // when ok
    std::string error;  // the operator's message when not ok
};

// Hex: pairs of digits (0-9, a-f, A-F), each pair one byte; blanks may
// separate pairs ("0D 0A 41", "0d0a41", "0D0A 41"). A character that is no
// hex digit nor blank, or a group with an odd number of digits, fails with
// a message that names it and its position (counted from 1). The empty text
// gives no bytes. Text modes: the text as it is, then its line ending.
SendLineBytes sendLineBytes(std::string_view text, SendLineMode mode);

}  // namespace qs
