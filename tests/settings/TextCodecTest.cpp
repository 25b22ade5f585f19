// Decoding and encoding of the files' text: UTF-8 or code page 932 without a
// mark, the three byte-order marks, and code page 932 output that never loses
// or changes a character.
#include "TextCodec.h"

#include "SettingsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tavrin {
namespace {

using namespace std::string_literals;

// Takes the length explicitly because a std::string built from a bare pointer would stop at the
// first NUL, and many inputs here hold NUL bytes.
std::string bytes(const char *s, std::size_t n) {
    return std::string(s, n);
}
// Takes string literals only: sizeof counts the array, and the - 1 drops the terminating NUL,
// while a pointer would give the pointer's size. Adjacent literals are joined before sizeof sees
// them. Some cases are split that way because a hex escape takes every hex digit after it, so
// "\x80" followed by a plain b has to be two literals.
#define B(lit) bytes(lit, sizeof(lit) - 1)
const char16_t kFffd = u'\uFFFD';

// One input and the text it must decode to; `what` is printed when the case fails, since the loops
// run every case through the same line.
struct DecodeCase {
    const char *what;
    std::string in;
    // The s suffix on the expected literals matters where the text holds a NUL: u"\0A"s has two
    // units, while the plain literal would convert to an empty string.
    std::u16string expected;
};

// The choice is made for the input as a whole. E6 97 is the start of a three-byte UTF-8 sequence
// without its end, so the same two bytes are read as one code page 932 pair. A trail byte may have
// the value of an ASCII character: 95 5C is one kanji, while 5C standing alone is a backslash.
TEST(DecodeAnsi, TakesUtf8WhenValidElseCodePage932) {
    const DecodeCase cases[] = {
        {"ascii", B("abc\\def~"), u"abc\\def~"s},
        {"utf-8", B("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), u"日本語"s},
        {"cp932", B("\x93\xFA\x96\x7B\x8C\xEA"), u"日本語"s},
        {"0x5C is a backslash", B("C:\x5C\x83\x66\x81\x5B\x83\x5E"), u"C:\\データ"s},
        {"0x5C as a trail byte", B("\x95\x5C\x8E\xA6"), u"表示"s},
        {"NEC extension", B("\x87\x40\x87\x54"), u"①Ⅰ"s},
        {"IBM extension", B("\xFB\xFC\xFA\x40"), u"髙ⅰ"s},
        {"NEC-selected IBM", B("\xED\x40"), u"纊"s},
        {"half-width kana", B("\xB1\xB2\xB3\xDF"), u"ｱｲｳﾟ"s},
        {"cut utf-8 is cp932", B("\xE6\x97"), u"譌"s},
#ifdef _WIN32
        // Windows' code page 932 passes 0x80 through.
        {"0x80 passes through",
         B("a\x80"
           "b"),
         u"a\u0080b"s},
        {"undefined pairs",
         B("a\x85\x40"
           "b\xEB\x40"),
         u"a"s + kFffd + u"@b" + kFffd + u'@'},
#else
        {"undefined bytes",
         B("a\x80"
           "b\xFD"),
         u"a"s + kFffd + u'b' + kFffd},
#endif
        {"lead byte at end", B("a\x81"), u"a"s + kFffd},
        {"bad trail keeps LF",
         B("a\x81\x0A"
           "b"),
         u"a"s + kFffd + u'\n' + u'b'},
        {"NUL kept", B("a\0b"), u"a\0b"s},
        {"empty", std::string(), std::u16string()},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(DecodeAnsi(c.in), c.expected) << c.what;
}

// A mark settles the encoding for good: after the UTF-8 mark a bad byte becomes U+FFFD, with no
// retreat to code page 932. Only one mark is dropped, so a second one stays in the text as U+FEFF.
TEST(DecodeWithMark, DropsTheMarkAndDecodesAccordingly) {
    // Six UTF-16 units, as the emoji takes a surrogate pair: A, the circled one, two halves, CR
    // and LF. That is the 12 bytes copied for the little-endian case, which takes the units as
    // they lie in memory and so needs a little-endian host.
    const std::u16string text = u"A①😀\r\n";
    const DecodeCase cases[] = {
        {"utf-16le", B("\xFF\xFE") + std::string(reinterpret_cast<const char *>(u"A①😀\r\n"), 12),
         text},
        {"utf-16be", B("\xFE\xFF\x00\x41\x24\x60\xD8\x3D\xDE\x00\x00\x0D\x00\x0A"), text},
        {"utf-8", B("\xEF\xBB\xBF") + "A\xE2\x91\xA0\xF0\x9F\x98\x80\r\n", text},
        {"utf-8 mark, bad bytes",
         B("\xEF\xBB\xBF"
           "a\xFF"),
         u"a"s + kFffd},
        {"mark only", B("\xFF\xFE"), std::u16string()},
        {"utf-8 mark only", B("\xEF\xBB\xBF"), std::u16string()},
        // These files are never UTF-32: its mark reads as UTF-16LE and a NUL.
        {"utf-32le mark",
         B("\xFF\xFE\x00\x00"
           "A\x00"),
         u"\0A"s},
        {"no mark, cp932", B("\x82\xA0"), u"あ"s},
        {"a second mark is text",
         B("\xEF\xBB\xBF\xEF\xBB\xBF"
           "a"),
         u"\uFEFFa"s},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(DecodeWithMark(c.in), c.expected) << c.what;

    // An odd last byte of UTF-16 is dropped or replaced, never read past.
    EXPECT_TRUE(DecodeWithMark(B("\xFF\xFE"
                                 "A\0B"))
                    .starts_with(u'A'));
}

// One rule for a whole file's encoding, from its first bytes; `more` says
// that the file goes on after them.
TEST(DetectEncoding, MarkElseUtf8WhenValidElseCodePage932) {
    // The same bytes can give two answers: "a", E6, 97 is code page 932 when the file ends there,
    // but UTF-8 when `more` is true, because the next bytes could complete the sequence. Only a
    // sequence cut by the end of `head` gets this benefit; E6 97 41 is already broken and gives
    // Ansi either way.
    const struct {
        const char *what;
        std::string head;
        bool more;
        TextEncoding encoding;
        // Length of the mark at the start of `head`: 2 for UTF-16, 3 for UTF-8, and 0 when the
        // encoding was found from the text itself.
        int markBytes;
    } cases[] = {
        {"utf-16le mark",
         B("\xFF\xFE"
           "a\0"),
         false, TextEncoding::Utf16LE, 2},
        {"utf-16be mark", B("\xFE\xFF\0a"), false, TextEncoding::Utf16BE, 2},
        {"utf-8 mark before code page 932", B("\xEF\xBB\xBF\x82\xA0"), false, TextEncoding::Utf8,
         3},
        {"valid utf-8", B("\xE6\x97\xA5"), false, TextEncoding::Utf8, 0},
        {"ascii", B("abc"), false, TextEncoding::Utf8, 0},
        {"empty", std::string(), false, TextEncoding::Utf8, 0},
        {"code page 932", B("\x82\xA0"), false, TextEncoding::Ansi, 0},
        {"half-width kana pairs valid as utf-8, then more", B("\xC3\xBD\r\n\x83\x65"), false,
         TextEncoding::Ansi, 0},
        {"cut at the end of a file", B("a\xE6\x97"), false, TextEncoding::Ansi, 0},
        {"cut by the end of the head", B("a\xE6\x97"), true, TextEncoding::Utf8, 0},
        {"four-byte sequence cut", B("a\xF0\x9F\x98"), true, TextEncoding::Utf8, 0},
        {"a complete bad sequence is not a cut one", B("a\xE6\x97\x41"), true, TextEncoding::Ansi,
         0},
        {"bad byte before a cut one", B("\x82\xE6\x97"), true, TextEncoding::Ansi, 0},
        {"lone continuation byte at the end", B("a\x97"), true, TextEncoding::Ansi, 0},
        {"not a lead byte at the end", B("a\xFF"), true, TextEncoding::Ansi, 0},
    };
    for (const auto &c : cases) {
        const DetectedEncoding found = DetectEncoding(c.head, c.more);
        // Compared as int so that a failure prints plain numbers for the scoped enum.
        EXPECT_EQ(int(found.encoding), int(c.encoding)) << c.what;
        EXPECT_EQ(found.markBytes, c.markBytes) << c.what;
    }
}

TEST(EncodeUtf16, WritesEveryUnitInTheOrderAskedForWithoutAMark) {
    // U+20AC shows the byte order: AC 20 in little-endian, 20 AC in big-endian. The lone surrogate
    // must come out as it is, where EncodeUtf8 would write a question mark.
    const std::u16string text = {u'A', char16_t(0xD800), u'\u20AC'}; // a lone surrogate
    EXPECT_EQ(EncodeUtf16(text, false), B("A\x00\x00\xD8\xAC\x20"));
    EXPECT_EQ(EncodeUtf16(text, true), B("\x00"
                                         "A\xD8\x00\x20\xAC"));
    EXPECT_TRUE(EncodeUtf16(std::u16string(), false).empty());
}

TEST(EncodeUtf8, WritesEachCharacterAndAQuestionMarkForHalfAPair) {
    // The NUL cases are built from a count and a character, because a plain literal would end at
    // the NUL and give an empty string.
    const struct {
        const char *what;
        std::u16string in;
        std::string expected;
    } cases[] = {
        {"ascii", u"abc", B("abc")},
        {"two and three bytes", u"é日", B("\xC3\xA9\xE6\x97\xA5")},
        {"a pair is one character", u"😀", B("\xF0\x9F\x98\x80")},
        {"a mark is a character", u"\uFEFFa",
         B("\xEF\xBB\xBF"
           "a")},
        {"lone high", std::u16string{u'a', char16_t(0xD83D), u'b'}, B("a?b")},
        {"lone low", std::u16string{char16_t(0xDE00), u'b'}, B("?b")},
        {"high at the end", std::u16string{u'a', char16_t(0xD83D)}, B("a?")},
        {"NUL", std::u16string(1, u'\0'), std::string(1, '\0')},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeUtf8(c.in), c.expected) << c.what;
        // A question mark in the expected bytes stands for a lost half of a pair, which cannot be
        // decoded back, so only the other cases are checked for a round trip. A case with a real
        // question mark in its input would skip that check too.
        if (c.expected.find('?') == std::string::npos) {
            EXPECT_EQ(DecodeAs(TextEncoding::Utf8, EncodeUtf8(c.in)), c.in) << c.what;
        }
    }
}

// Each byte that starts no well-formed UTF-8 sequence is one U+FFFD; UTF-16
// keeps every unit, and an odd last byte is one U+FFFD after a unit.
TEST(DecodeAs, ReplacesWhatIsNotValidUnitForUnit) {
    // No mark is dropped here, unlike in DecodeWithMark, since the caller names the encoding.
    // Replacement goes byte by byte: F0 9F before "A" gives two U+FFFD and then the A, and the
    // three bytes of an encoded surrogate give three. A single UTF-16 byte with no unit before it
    // gives nothing.
    const struct {
        const char *what;
        TextEncoding encoding;
        std::string in;
        std::u16string expected;
    } cases[] = {
        {"cut sequence", TextEncoding::Utf8, B("\xE6\x97"), std::u16string(2, kFffd)},
        {"cut before ascii", TextEncoding::Utf8,
         B("\xF0\x9F"
           "A"),
         std::u16string(2, kFffd) + u'A'},
        {"encoded surrogate", TextEncoding::Utf8, B("\xED\xA0\x80"), std::u16string(3, kFffd)},
        {"overlong", TextEncoding::Utf8, B("\xC0\x80"), std::u16string(2, kFffd)},
        {"beyond U+10FFFF", TextEncoding::Utf8, B("\xF4\x90\x80\x80"), std::u16string(4, kFffd)},
        {"mark kept", TextEncoding::Utf8,
         B("\xEF\xBB\xBF"
           "a"),
         u"\uFEFFa"s},
        {"utf-16le lone surrogate", TextEncoding::Utf16LE, B("\x00\xD8"),
         std::u16string(1, char16_t(0xD800))},
        {"utf-16be mark kept", TextEncoding::Utf16BE, B("\xFE\xFF\x00\x41"), u"\uFEFFA"s},
        {"utf-16 odd byte", TextEncoding::Utf16LE, B("A\0\xF0"), u"A"s + kFffd},
        {"utf-16 one byte", TextEncoding::Utf16LE, B("\xF0"), std::u16string()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeAs(c.encoding, c.in), c.expected) << c.what;
}

struct EncodeCase {
    const char *what;
    std::u16string in;
    // False when some character has no exact code page 932 form; the whole text is then refused
    // rather than written with a substitute.
    bool ok;
    std::string expected;
};

TEST(EncodeAnsi, WritesCodePage932OrRefuses) {
    const EncodeCase cases[] = {
        {"ascii", u"abc\\~"s, true, B("abc\\~")},
        {"kanji, 0x5C trail", u"表示"s, true, B("\x95\x5C\x8E\xA6")},
        {"NEC and IBM", u"①髙"s, true, B("\x87\x40\xFB\xFC")},
        {"half-width kana", u"ｱﾟ"s, true, B("\xB1\xDF")},
        {"empty", std::u16string(), true, std::string()},
        {"emoji", u"a😀"s, false, {}},
        {"hangul", u"한"s, false, {}},
        {"accented latin", u"é"s, false, {}},
        // iconv maps these one way only; they would read back as "\" and "~".
        {"yen sign", u"¥100"s, false, {}},
        {"overline", u"‾"s, false, {}},
        {"lone surrogate", std::u16string(1, char16_t(0xD800)), false, {}},
    };
    for (const EncodeCase &c : cases) {
        std::string out;
        EXPECT_EQ(EncodeAnsi(c.in, out), c.ok) << c.what;
        // What `out` holds after a refusal is left open, so the bytes are compared only on
        // success.
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.what;
        }
    }
}

TEST(DecodeAnsi, LargeAndBrokenInputIsDecodedWhole) {
    // One megabyte of undefined bytes: each becomes one U+FFFD (on Windows a
    // lead byte before a trail byte that makes no character with it).
#ifdef _WIN32
    const std::string bad(1 << 20, '\x85');
#else
    // 0x80 is neither a character nor a lead byte in this decoder outside Windows, so no two of
    // these bytes can pair up and shorten the result.
    const std::string bad(1 << 20, '\x80');
#endif
    const std::u16string decoded = DecodeAnsi(bad);
    // Equal size together with an equal count of U+FFFD means that no unit is anything else. The
    // size is asserted first, as the count says little about a text of the wrong length.
    ASSERT_EQ(decoded.size(), bad.size());
    EXPECT_EQ(std::size_t(std::count(decoded.begin(), decoded.end(), kFffd)), bad.size());

    // One megabyte of random bytes, NUL included: never more units than bytes.
    std::string noise(1 << 20, '\0');
    // A fixed seed repeats the same noise on each run with a given standard library, so a failure
    // can be reproduced.
    std::mt19937 rng(7);
    // Draws int because the standard does not allow char as the type of this distribution; each
    // value is narrowed to a byte below.
    std::uniform_int_distribution<int> byte(0, 255);
    for (char &b : noise)
        b = char(byte(rng));
    EXPECT_LE(DecodeAnsi(noise).size(), noise.size());
    // FE FF selects big-endian UTF-16, where two bytes make one unit: 1048576 bytes give at most
    // 524288 units, and the 1 leaves room for a replaced odd byte.
    EXPECT_LE(DecodeWithMark(B("\xFE\xFF") + noise).size(), noise.size() / 2 + 1);

    // A megabyte of valid kanji survives a round trip.
    const std::u16string kanji(1 << 19, u'漢');
    std::string enc;
    ASSERT_TRUE(EncodeAnsi(kanji, enc));
    EXPECT_EQ(enc.size(), std::size_t(1) << 20);
    EXPECT_EQ(DecodeAnsi(enc), kanji);
}

} // namespace
} // namespace tavrin
