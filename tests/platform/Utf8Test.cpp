// The UTF-8 and UTF-16 conversions: text outside the basic plane both ways,
// and malformed input turned into U+FFFD instead of lost or misread.
#include "Utf8.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

TEST(Utf8, RoundTripsTextOfEveryLength) {
    const std::u16string texts[] = {u"", u"plain", u"caf\u00e9", u"\u97f3\u697d 1.wav",
                                    u"\U0001F3B5 song"};
    for (const std::u16string &text : texts)
        EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
    // The round trip would still pass if both directions erred alike, so this pins the bytes: the
    // pair D83C DFB5 must become one four-byte sequence.
    EXPECT_EQ(utf16ToUtf8(u"\U0001F3B5"), "\xF0\x9F\x8E\xB5");
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
    const struct {
        const char *name;
        std::string bytes;
        // A broken sequence gives one U+FFFD, not one per byte: E6 97 and ED A0 80 each become a
        // single character, and the z after a cut-off C3 is kept.
        std::u16string text;
    } cases[] = {
        {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"a lead byte cut short before ASCII", "a\xC3z", u"a\uFFFDz"},
        {"a lead byte at the end", "a\xE6\x97", u"a\uFFFD"},
        {"an overlong slash", "\xC0\xAF", u"\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"an invalid lead byte", "\xFF", u"\uFFFD"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8ToUtf16(c.bytes), c.text) << c.name;
    // The surrogate is built from its number because a literal may not name one; EF BF BD is
    // U+FFFD.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx")
        << "a lone surrogate";
}

} // namespace
