// The text rules every module shares: the quoted form, strict UTF-8 and trimming.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/quoted_text.h"
#include "platform/text.h"

namespace kestrow::text {
namespace {

TEST(QuotedForm, EscapesWhatIsNotPrintableAndKeepsTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\t\r\n\0", 4), "\"\\t\\r\\n\\0\""},
        {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // é stays
        {"e\xcc\x81", "\"e\\u{301}\""},      // combining acute accent
        {"a\xe2\x80\x8b"
         "b",
         "\"a\\u{200b}b\""},                           // zero-width space (format)
        {"\xc2\xa0", "\"\\u{a0}\""},                   // no-break space
        {"a b", "\"a b\""},                            // the plain space stays
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji stays
        {"\xe2\x80\xa8", "\"\\u{2028}\""},             // line separator
        {"\xef\xbf\xbf", "\"\\u{ffff}\""},             // unassigned
        {"bad\xff", "\"bad\\xFF\""},                   // not UTF-8 (paths only)
        {"'", "\"'\""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(quoted_form(input), expected) << input;
}

TEST(Utf8, RejectsOverlongSurrogatesAndTruncatedSequences) {
    EXPECT_TRUE(is_valid_utf8("plain \xc3\xa9 \xf0\x9f\x98\x80"));
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));          // overlong "/"
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // a surrogate
    EXPECT_FALSE(is_valid_utf8("\xe2\x82"));          // cut short
    EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
}

TEST(TrimUnicodeWhiteSpace, TrimsBothEndsAndStopsAtBytesThatAreNotUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  a b  ", "a b"},
        {"\t\n\r\x0b\x0c a", "a"},
        {"\xe3\x80\x80"
         "a\xc2\x85\xe2\x80\xa8",
         "a"},  // ideographic space, next line, line separator
        {"\xe2\x80\x8b"
         "a\xe2\x80\x8b",
         "\xe2\x80\x8b"
         "a\xe2\x80\x8b"},  // zero-width space is no white space
        {"   ", ""},
        {"", ""},
        {" \xff ", "\xff"},
        {"a \xe2\x80", "a \xe2\x80"},  // a sequence cut short at the end stays
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(trim_unicode_white_space(input), expected) << input;
}

}  // namespace
}  // namespace kestrow::text
