// Decoding and encoding of the files' text: UTF-8 or code page 932 without a
// mark, the three byte-order marks, and code page 932 output that never loses
// or changes a character.
#include "TextCodec.h"

#include "SettingsTestUtil.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using test::qBytes;
using test::qText;
using test::stdBytes;

QByteArray bytes(const char *s, qsizetype n) {
    return QByteArray(s, n);
}
#define B(lit) bytes(lit, sizeof(lit) - 1)
const QChar kFffd(0xFFFD);

struct DecodeCase {
    const char *what;
    QByteArray in;
    QString expected;
};

TEST(DecodeAnsi, TakesUtf8WhenValidElseCodePage932) {
    const DecodeCase cases[] = {
        {"ascii", B("abc\\def~"), QStringLiteral("abc\\def~")},
        {"utf-8", B("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), QStringLiteral("日本語")},
        {"cp932", B("\x93\xFA\x96\x7B\x8C\xEA"), QStringLiteral("日本語")},
        {"0x5C is a backslash", B("C:\x5C\x83\x66\x81\x5B\x83\x5E"), QStringLiteral("C:\\データ")},
        {"0x5C as a trail byte", B("\x95\x5C\x8E\xA6"), QStringLiteral("表示")},
        {"NEC extension", B("\x87\x40\x87\x54"), QStringLiteral("①Ⅰ")},
        {"IBM extension", B("\xFB\xFC\xFA\x40"), QStringLiteral("髙ⅰ")},
        {"NEC-selected IBM", B("\xED\x40"), QStringLiteral("纊")},
        {"half-width kana", B("\xB1\xB2\xB3\xDF"), QStringLiteral("ｱｲｳﾟ")},
        {"cut utf-8 is cp932", B("\xE6\x97"), QStringLiteral("譌")},
        {"undefined bytes",
         B("a\x80"
           "b\xFD"),
         QStringLiteral("a") + kFffd + u'b' + kFffd},
        {"lead byte at end", B("a\x81"), QStringLiteral("a") + kFffd},
        {"bad trail keeps LF",
         B("a\x81\x0A"
           "b"),
         QStringLiteral("a") + kFffd + u'\n' + u'b'},
        {"NUL kept", B("a\0b"), QString(QStringLiteral("a") + QChar(0) + u'b')},
        {"empty", QByteArray(), QString()},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(qText(DecodeAnsi(stdBytes(c.in))), c.expected) << c.what;
}

TEST(DecodeWithMark, DropsTheMarkAndDecodesAccordingly) {
    const QString text = QStringLiteral("A①😀\r\n");
    const DecodeCase cases[] = {
        {"utf-16le", B("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"A①😀\r\n"), 12),
         text},
        {"utf-16be", B("\xFE\xFF\x00\x41\x24\x60\xD8\x3D\xDE\x00\x00\x0D\x00\x0A"), text},
        {"utf-8", B("\xEF\xBB\xBF") + text.toUtf8(), text},
        {"utf-8 mark, bad bytes",
         B("\xEF\xBB\xBF"
           "a\xFF"),
         QStringLiteral("a") + kFffd},
        {"mark only", B("\xFF\xFE"), QString()},
        {"utf-8 mark only", B("\xEF\xBB\xBF"), QString()},
        // These files are never UTF-32: its mark reads as UTF-16LE and a NUL.
        {"utf-32le mark",
         B("\xFF\xFE\x00\x00"
           "A\x00"),
         QString(QChar(0)) + u'A'},
        {"no mark, cp932", B("\x82\xA0"), QStringLiteral("あ")},
        {"a second mark is text",
         B("\xEF\xBB\xBF\xEF\xBB\xBF"
           "a"),
         QStringLiteral("\uFEFFa")},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(qText(DecodeWithMark(stdBytes(c.in))), c.expected) << c.what;

    // An odd last byte of UTF-16 is dropped or replaced, never read past.
    EXPECT_TRUE(qText(DecodeWithMark(stdBytes(B("\xFF\xFE"
                                                "A\0B"))))
                    .startsWith(u'A'));
}

// One rule for a whole file's encoding, from its first bytes; `more` says
// that the file goes on after them.
TEST(DetectEncoding, MarkElseUtf8WhenValidElseCodePage932) {
    const struct {
        const char *what;
        QByteArray head;
        bool more;
        TextEncoding encoding;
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
        {"empty", QByteArray(), false, TextEncoding::Utf8, 0},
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
        const DetectedEncoding found = DetectEncoding(stdBytes(c.head), c.more);
        EXPECT_EQ(int(found.encoding), int(c.encoding)) << c.what;
        EXPECT_EQ(found.markBytes, c.markBytes) << c.what;
    }
}

TEST(EncodeUtf16, WritesEveryUnitInTheOrderAskedForWithoutAMark) {
    const QString text = QStringLiteral("A") + QChar(0xD800) + QChar(0x20AC); // a lone surrogate
    EXPECT_EQ(qBytes(EncodeUtf16(toU16(text), false)), B("A\x00\x00\xD8\xAC\x20"));
    EXPECT_EQ(qBytes(EncodeUtf16(toU16(text), true)), B("\x00"
                                                        "A\xD8\x00\x20\xAC"));
    EXPECT_TRUE(EncodeUtf16(std::u16string(), false).empty());
}

TEST(EncodeUtf8, WritesEachCharacterAndAQuestionMarkForHalfAPair) {
    const struct {
        const char *what;
        std::u16string in;
        QByteArray expected;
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
        {"NUL", std::u16string(1, u'\0'), QByteArray(1, '\0')},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(qBytes(EncodeUtf8(c.in)), c.expected) << c.what;
        if (!c.expected.contains('?')) {
            EXPECT_EQ(DecodeAs(TextEncoding::Utf8, EncodeUtf8(c.in)), c.in) << c.what;
        }
    }
}

// Each byte that starts no well-formed UTF-8 sequence is one U+FFFD; UTF-16
// keeps every unit, and an odd last byte is one U+FFFD after a unit.
TEST(DecodeAs, ReplacesWhatIsNotValidUnitForUnit) {
    const struct {
        const char *what;
        TextEncoding encoding;
        QByteArray in;
        QString expected;
    } cases[] = {
        {"cut sequence", TextEncoding::Utf8, B("\xE6\x97"), QString(2, kFffd)},
        {"cut before ascii", TextEncoding::Utf8,
         B("\xF0\x9F"
           "A"),
         QString(2, kFffd) + u'A'},
        {"encoded surrogate", TextEncoding::Utf8, B("\xED\xA0\x80"), QString(3, kFffd)},
        {"overlong", TextEncoding::Utf8, B("\xC0\x80"), QString(2, kFffd)},
        {"beyond U+10FFFF", TextEncoding::Utf8, B("\xF4\x90\x80\x80"), QString(4, kFffd)},
        {"mark kept", TextEncoding::Utf8,
         B("\xEF\xBB\xBF"
           "a"),
         QStringLiteral("\uFEFFa")},
        {"utf-16le lone surrogate", TextEncoding::Utf16LE, B("\x00\xD8"), QString(QChar(0xD800))},
        {"utf-16be mark kept", TextEncoding::Utf16BE, B("\xFE\xFF\x00\x41"),
         QStringLiteral("\uFEFFA")},
        {"utf-16 odd byte", TextEncoding::Utf16LE, B("A\0\xF0"), QStringLiteral("A") + kFffd},
        {"utf-16 one byte", TextEncoding::Utf16LE, B("\xF0"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qText(DecodeAs(c.encoding, stdBytes(c.in))), c.expected) << c.what;
}

struct EncodeCase {
    const char *what;
    QString in;
    bool ok;
    QByteArray expected;
};

TEST(EncodeAnsi, WritesCodePage932OrRefuses) {
    const EncodeCase cases[] = {
        {"ascii", QStringLiteral("abc\\~"), true, B("abc\\~")},
        {"kanji, 0x5C trail", QStringLiteral("表示"), true, B("\x95\x5C\x8E\xA6")},
        {"NEC and IBM", QStringLiteral("①髙"), true, B("\x87\x40\xFB\xFC")},
        {"half-width kana", QStringLiteral("ｱﾟ"), true, B("\xB1\xDF")},
        {"empty", QString(), true, QByteArray()},
        {"emoji", QStringLiteral("a😀"), false, {}},
        {"hangul", QStringLiteral("한"), false, {}},
        {"accented latin", QStringLiteral("é"), false, {}},
        // iconv maps these one way only; they would read back as "\" and "~".
        {"yen sign", QStringLiteral("¥100"), false, {}},
        {"overline", QStringLiteral("‾"), false, {}},
        {"lone surrogate", QString(QChar(0xD800)), false, {}},
    };
    for (const EncodeCase &c : cases) {
        std::string out;
        EXPECT_EQ(EncodeAnsi(toU16(c.in), out), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(qBytes(out), c.expected) << c.what;
        }
    }
}

TEST(DecodeAnsi, LargeAndBrokenInputIsDecodedWhole) {
    // One megabyte of undefined bytes: each becomes one U+FFFD.
    const QByteArray bad(1 << 20, '\x80');
    const QString decoded = qText(DecodeAnsi(stdBytes(bad)));
    ASSERT_EQ(decoded.size(), bad.size());
    EXPECT_EQ(decoded.count(kFffd), bad.size());

    // One megabyte of random bytes, NUL included: never more units than bytes.
    QByteArray noise(1 << 20, '\0');
    QRandomGenerator rng(7);
    for (char &b : noise)
        b = char(rng.bounded(256));
    EXPECT_LE(qsizetype(DecodeAnsi(stdBytes(noise)).size()), noise.size());
    EXPECT_LE(qsizetype(DecodeWithMark(stdBytes(B("\xFE\xFF") + noise)).size()),
              noise.size() / 2 + 1);

    // A megabyte of valid kanji survives a round trip.
    const QString kanji = QString(1 << 19, QChar(u'漢'));
    std::string enc;
    ASSERT_TRUE(EncodeAnsi(toU16(kanji), enc));
    EXPECT_EQ(enc.size(), std::size_t(1) << 20);
    EXPECT_EQ(qText(DecodeAnsi(enc)), kanji);
}

} // namespace
} // namespace tavrin
