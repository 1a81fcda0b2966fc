// JSON strings: always valid UTF-8, the chip's bytes one character each.
#include "cli/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace qs::cli {
namespace {

TEST(JsonText, EscapesAndHighBytes) {
    // text, as the chip's data (Latin1), as a user's name (Utf8)
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", R"("")", R"("")"},
        {"pts/3", R"("pts/3")", R"("pts/3")"},
        {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
        {"\r\n\t", R"("\r\n\t")", R"("\r\n\t")"},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"", "\"\\u0000\\u0001\\u001f\x7f\""},
        // A listing's character column: one character per byte.
        {"A\x80\xff.", R"("A\u0080\u00ff.")", R"("A\u0080\u00ff.")"},
        // Well-formed UTF-8 (é, €, 😀) passes for a name only.
        {"\xc3\xa9", R"("\u00c3\u00a9")", "\"\xc3\xa9\""},
        {"\xe2\x82\xac", R"("\u00e2\u0082\u00ac")", "\"\xe2\x82\xac\""},
        {"\xf0\x9f\x98\x80", R"("\u00f0\u009f\u0098\u0080")", "\"\xf0\x9f\x98\x80\""},
        // Not well-formed: a lone continuation, a cut sequence, an overlong
        // form, a surrogate, beyond U+10FFFF; each byte on its own.
        {"\x80", R"("\u0080")", R"("\u0080")"},
        {"\xc3", R"("\u00c3")", R"("\u00c3")"},
        {"\xe2\x82", R"("\u00e2\u0082")", R"("\u00e2\u0082")"},
        {"\xc0\xaf", R"("\u00c0\u00af")", R"("\u00c0\u00af")"},
        {"\xe0\x80\xaf", R"("\u00e0\u0080\u00af")", R"("\u00e0\u0080\u00af")"},
        {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")", R"("\u00ed\u00a0\u0080")"},
        {"\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")", R"("\u00f4\u0090\u0080\u0080")"},
        {"\xc3\xa9\xff", R"("\u00c3\u00a9\u00ff")", "\"\xc3\xa9\\u00ff\""},
    };
    for (const auto& [text, latin1, utf8] : cases) {
        EXPECT_EQ(jsonString(text, HighBytes::Latin1), latin1) << latin1;
        EXPECT_EQ(jsonString(text, HighBytes::Utf8), utf8) << utf8;
    }
}

}  // namespace
}  // namespace qs::cli
