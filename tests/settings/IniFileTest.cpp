// The settings file: the integer rule, reading with the profile functions'
// syntax, writing that keeps every other line, its encodings and its errors.
#include "IniFile.h"

#include "FileReplace.h"
#include "IniDocument.h"
#include "SettingsError.h"
#include "SettingsModel.h"
#include "SettingsTestUtil.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::fixture;
using test::readOrFail;
using test::utf8Of;
using test::writeOrFail;

// Text of a UTF-8 literal.
std::u16string u(const char *utf8) {
    return test::u16Of(utf8);
}

// A file of that text in UTF-16LE with its mark.
std::string toU16Bytes(const char *utf8) {
    // EncodeUtf16 gets false for low byte first, which must agree with the mark FF FE put in front
    // here. "[" becomes 5B 00.
    return "\xFF\xFE" + EncodeUtf16(u(utf8), false);
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// `value` counts only where `ok` is true. Refused rows carry a 0 that is not compared.
struct IntCase {
    const char *text;
    bool ok;
    std::int32_t value;
};

// Blanks and tabs may lead but not trail, then comes at most one sign, then an optional "$", "x"
// or "0x": "-$10" is -16, while "$-1" is refused. Decimals must fit the signed range. Hexadecimal
// may fill all 32 bits and is then taken as signed, so "$80000000" is kMin and "$FFFFFFFF" is -1.
// "$100000000" needs a 33rd bit and is refused, but "$000000001" passes because leading zeros do
// not count.
TEST(StrToIntChecked, FollowsThePlatformRule) {
    const IntCase cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"  42", true, 42},
        {"\t5", true, 5},
        {"+7", true, 7},
        {"-7", true, -7},
        {"007", true, 7},
        {"$1F", true, 31},
        {"$ff", true, 255},
        {"x10", true, 16},
        {"X10", true, 16},
        {"0x10", true, 16},
        {"0X3e8", true, 1000},
        {"-$10", true, -16},
        {" -x10", true, -16},
        {"2147483647", true, kMax},
        {"-2147483648", true, kMin},
        {"$7FFFFFFF", true, kMax},
        {"$80000000", true, kMin},
        {"$FFFFFFFF", true, -1},
        {"$000000001", true, 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12 ", false, 0},
        {"1 2", false, 0},
        {"12a", false, 0},
        {"abc", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"$-1", false, 0},
        {"$g", false, 0},
        {"1.5", false, 0},
        {"１２", false, 0}, // full-width digits are not digits here
        {"1²", false, 0},   // nor a Latin-1 superscript
    };
    for (const IntCase &c : cases) {
        // No accepted row expects 12345, so a conversion that reports success without storing its
        // result is caught. What `v` holds after a refusal is not checked.
        std::int32_t v = 12345;
        EXPECT_EQ(StrToIntChecked(u(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// The default 77 is no row's own number, so a 77 can only come from the fallback. "0" must give 0:
// zero is a value, not a failed conversion.
TEST(IniTextToInt, ReadsZeroXAndFallsBackToTheDefault) {
    const struct {
        const char *text;
        std::int32_t expected;
    } cases[] = {
        {"0x3E8", 1000}, {"0X3e8", 1000}, {"$3E8", 1000}, {"1000", 1000}, {"-1", -1},
        {"abc", 77},     {"", 77},        {"0x", 77},     {"0", 0},       {"16777215", 16777215},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IniTextToInt(u(c.text), 77), c.expected) << c.text;
}

TEST(IniDocument, ReadsNamesWithoutCaseAndTrimsBlanksAndQuotes) {
    // Line ends are mixed: CR LF after most lines, LF alone after STEP and CR alone after Spaced.
    // The rows below hold only if each of them ends a line. The name at the end is given as code
    // page 932 bytes, and the text has no mark to say so.
    const IniDocument ini(std::string("Orphan=1\r\n"
                                      "; comment=9\r\n"
                                      "[Etc]\r\n"
                                      "  Tab = 12  \r\n"
                                      "STEP=3\n"
                                      "Spaced=\"  two  \"\r"
                                      "Single='one'\r\n"
                                      "Half=\"abc\r\n"
                                      "Inner=a \"b\" c\r\n"
                                      "Empty=\r\n"
                                      "Bare\r\n"
                                      "Interval=0x3E8\r\n"
                                      "Bad=abc\r\n"
                                      "Dup=1\r\n"
                                      "dup=2\r\n"
                                      "Eq=a=b\r\n"
                                      "\t[ font ]\t\r\n"
                                      "Name=") +
                          "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9" + "\r\n");
    // No line holds this text, so getting it back means that the key was not found, while "" means
    // found and empty.
    const std::u16string def = u"<def>";
    const struct {
        const char *section, *ident, *expected;
    } cases[] = {
        {"etc", "tab", "12"},
        {"ETC", "step", "3"},
        {"Etc", "Spaced", "  two  "},
        {"Etc", "Single", "one"},
        {"Etc", "Half", "\"abc"},
        {"Etc", "Inner", "a \"b\" c"},
        {"Etc", "Empty", ""}, // present but empty: not the default
        {"Etc", "Bare", ""},
        {"Etc", "DUP", "1"}, // the first of two
        {"Etc", "Eq", "a=b"},
        {"Etc", "Missing", "<def>"},
        {"Etc", "Orphan", "<def>"},
        {"Nowhere", "Tab", "<def>"},
        {"Font", "Name", "ＭＳ Ｐ明朝"},
        {" Font ", " name ", "ＭＳ Ｐ明朝"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ini.readString(u(c.section), u(c.ident), def), u(c.expected))
            << c.section << "/" << c.ident;
    }
    EXPECT_EQ(ini.readInteger(u"Etc", u"Tab", 8), 12);
    // 0x3E8 is 3*256 + 14*16 + 8 = 1000. The default 5 would show if the prefix were not
    // understood.
    EXPECT_EQ(ini.readInteger(u"Etc", u"Interval", 5), 1000);
    EXPECT_EQ(ini.readInteger(u"Etc", u"Bad", 1000), 1000);
    // An empty value is a found key for readString, but its text is no number, so readInteger
    // gives the default as it does for a missing key.
    EXPECT_EQ(ini.readInteger(u"Etc", u"Empty", 8), 8);
    EXPECT_EQ(ini.readInteger(u"Etc", u"Missing", -3), -3);
}

// Beyond ASCII, names match by Unicode simple case folding, a character
// outside the basic plane included; the Turkish dotted and dotless I match
// no "i".
TEST(IniDocument, NamesMatchWithoutCaseBeyondAscii) {
    // UTF-16LE with its mark leaves no doubt about the encoding, so only the name matching is
    // tested. U+10400 is the pair D801 DC00 and its small letter U+10428 is D801 DC28. Folding one
    // 16-bit unit at a time would not match them.
    const IniDocument ini(toU16Bytes("[Äpfel]\r\nSchlüssel=1\r\nΣΟΦΙΑ=2\r\n"
                                     "[\u212Aelvin]\r\nſize=3\r\n"
                                     "[\U00010400]\r\nİ=4\r\nı=5\r\n"));
    const struct {
        const char *section, *ident, *expected;
    } cases[] = {
        {"äPFEL", "SCHLÜSSEL", "1"},  {"ÄPFEL", "σοφια", "2"},
        {"äpfel", "σοφιά", "<def>"}, // an accent is no case
        {"kelvin", "SIZE", "3"},     // Kelvin sign and long s
        {"\U00010428", "İ", "4"},     {"\U00010428", "i", "<def>"},
        {"\U00010428", "I", "<def>"}, {"\U00010428", "ı", "5"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ini.readString(u(c.section), u(c.ident), u"<def>"), u(c.expected))
            << c.section << "/" << c.ident;
    }
    EXPECT_TRUE(SameIniName(u"STRIKEOUT", u"StrikeOut"));
    // A name that is only the start of another must not match it.
    EXPECT_FALSE(SameIniName(u"Strike", u"StrikeOut"));
    // Full case folding turns U+00DF into "ss", but simple folding maps one character to one
    // character, so the two names stay different.
    EXPECT_FALSE(SameIniName(u"\xDF", u"ss")); // folding keeps the length
}

// The limit cuts the returned text, not the line: of 3000 characters the first 2047 come back, and
// "Size" on the next line is still found.
TEST(IniDocument, ReadStringStopsAt2047Characters) {
    const std::string longValue(3000, 'v');
    const IniDocument ini("[Font]\r\nName=" + longValue + "\r\nSize=9\r\n");
    EXPECT_EQ(ini.readString(u"Font", u"Name", u""), std::u16string(2047, u'v'));
    EXPECT_EQ(ini.readInteger(u"Font", u"Size", 0), 9);
}

// An edit changes the bytes of its own line only: every other line keeps its
// bytes whatever they hold, and the new line is in the file's encoding.
TEST(IniDocument, AnEditKeepsEveryOtherLineByteForByte) {
    // `before` and `after` are whole files, so a stray change anywhere fails the row. Three edits
    // occur: a key found has its line replaced with its own break kept, a missing key goes after
    // the last non-blank line of its section, and a missing section goes at the end. Added lines
    // end in CR LF, even in the file of lone CRs, and a last line without a break is given one
    // first. Rows with NULs pass their length, since a plain literal would stop at the first NUL.
    const struct {
        const char *name;
        std::string before;
        const char *section, *ident, *value;
        std::string after;
    } cases[] = {
        {"Latin-1 comment", "; caf\xE9\r\n[Etc]\r\nTab=8\r\n", "Etc", "Tab", "4",
         "; caf\xE9\r\n[Etc]\r\nTab=4\r\n"},
        {"Latin-1 comment, code page 932 value", "; caf\xE9\r\n[Font]\r\nSize=8\r\n", "Font",
         "Name", "ＭＳ Ｐ明朝",
         "; caf\xE9\r\n[Font]\r\nSize=8\r\nName=\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9\r\n"},
        {"bad Shift_JIS in a key", "[Etc]\r\nJunk=\x81\x0A\x80\xFF\r\n", "Etc", "Tab", "8",
         "[Etc]\r\nJunk=\x81\x0A\x80\xFF\r\nTab=8\r\n"},
        {"UTF-8 without a mark stays UTF-8", "; 日本語\n[Font]\nName=x\n", "Font", "Name", "明朝",
         "; 日本語\n[Font]\nName=明朝\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF[Font]\r\nName=x\r\n", "Font", "Name", "😀",
         "\xEF\xBB\xBF[Font]\r\nName=😀\r\n"},
        {"UTF-16BE stays UTF-16BE", std::string("\xFE\xFF\0[\0]\0\n\0a\0=\0\x31", 14), "", "a", "2",
         std::string("\xFE\xFF\0[\0]\0\n\0a\0=\0\x32", 14)},
        {"NUL bytes elsewhere", std::string("x\0y\r\n[Etc]\r\nTab=1", 17), "Etc", "Tab", "2",
         std::string("x\0y\r\n[Etc]\r\nTab=2", 17)},
        {"no final break", "[Etc]\r\nTab=1", "Sound", "SW", "1",
         "[Etc]\r\nTab=1\r\n[Sound]\r\nSW=1\r\n"},
        {"lone CR lines", "[Etc]\rTab=1\r\r[Font]\r", "Etc", "Step", "0",
         "[Etc]\rTab=1\rStep=0\r\n\r[Font]\r"},
    };
    for (const auto &c : cases) {
        IniDocument doc(c.before);
        ASSERT_TRUE(doc.setValue(u(c.section), u(c.ident), u(c.value))) << c.name;
        EXPECT_EQ(doc.bytes(), c.after) << c.name;
        // The edited object itself must answer with the new value, without being built again from
        // its bytes.
        EXPECT_EQ(doc.readString(u(c.section), u(c.ident), {}), u(c.value)) << c.name;
    }
}

// A value the file's encoding cannot hold turns the file into UTF-16LE;
// every other key reads as before, and bytes that never decoded keep their
// values (a Latin-1 "é" stays "é", not U+FFFD).
TEST(IniDocument, ChangingTheEncodingLosesNoOtherLine) {
    // The value set below fits neither of the first two files. The third is UTF-16LE already, and
    // its 25 bytes are the mark, eleven whole units and one byte over. The length is passed
    // because the text is full of NULs.
    const std::string files[] = {
        "; caf\xE9\r\n[Etc]\r\nTab=8\r\nStep=\x95\x5C\r\n[Font]\r\nSize=9",
        "; ok\n[Etc]\nTab=8\nStep=\x95\x5C\n[Font]\nSize=9\n",
        std::string("\xFF\xFE[\0E\0t\0c\0]\0\n\0T\0a\0b\0=\0\x38\0x", 25), // an odd last byte
    };
    for (const std::string &bytes : files) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        IniDocument doc(bytes);
        // Keys and values are taken before the edit. The loop after it asks for the same list, so
        // the new Font/Name is not part of the comparison.
        const auto keys = doc.keys();
        std::vector<std::u16string> before;
        before.reserve(keys.size());
        for (const auto &[section, ident] : keys)
            before.push_back(doc.readString(section, ident, u"<none>"));

        ASSERT_TRUE(doc.setValue(u"Font", u"Name", u"한 😀"));
        EXPECT_EQ(doc.encoding(), IniDocument::Encoding::Utf16Le);
        EXPECT_EQ(doc.readString(u"Font", u"Name", {}), u"한 😀");
        std::vector<std::u16string> after;
        after.reserve(keys.size());
        for (const auto &[section, ident] : keys)
            after.push_back(doc.readString(section, ident, u"<none>"));
        EXPECT_EQ(after, before);
        // Read back from its bytes alone, it is the same document.
        EXPECT_EQ(IniDocument(doc.bytes()).readString(u"Font", u"Name", {}), u"한 😀");
    }
    // E9 starts a two-byte character in code page 932, but the CR after it cannot be the second
    // byte, so this byte does not decode and must come through as U+00E9.
    IniDocument latin("; caf\xE9\r\n[Etc]\r\nTab=8\r\n");
    latin.setValue(u"Font", u"Name", u"😀");
    EXPECT_TRUE(DecodeWithMark(latin.bytes()).starts_with(u"; café\r\n"));
    // Found by fuzzing: a line that decodes in part keeps the part that does.
    IniDocument part("; \x82\xA0\xE9\r\n[Etc]\r\nTab=8\r\n");
    // 82 A0 decodes as "あ" and only the E9 after it does not. Treating the whole line as undecoded
    // would turn the first two bytes into two Latin-1 characters.
    part.setValue(u"Font", u"Name", u"😀");
    EXPECT_TRUE(DecodeWithMark(part.bytes()).starts_with(u"; あé\r\n"));
}

TEST(IniDocument, ListsEachKeyAsALookupFindsIt) {
    const IniDocument doc("top=0\r\n[A]\r\nx=1\r\nX=2\r\n[b]\r\ny\r\n[a]\r\nz=3\r\n");
    // "top" stands before any header and "X" repeats "x" without regard to case, so neither is
    // listed. "y" has no "=" but counts as a key. Names keep the file's spelling and order.
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"A", u"x"},
                                                                             {u"b", u"y"}};
    EXPECT_EQ(doc.keys(), expected);
    // "z" is in a second "[a]", which a lookup never reaches.
    EXPECT_FALSE(doc.value(u"A", u"z").has_value());
    IniDocument edit = doc;
    // A value with a line break is refused by the return value, not by an exception, and the
    // document must be left as it was.
    EXPECT_FALSE(edit.setValue(u"A", u"x", u"a\nb"));
    EXPECT_EQ(edit.bytes(), doc.bytes());
}

// The settings file on disk as the program uses it: each reading loads the
// file (ReadIni), each write loads it for an edit (ReadIniForWriting),
// changes one key and replaces the file as a save does (ReplaceFiles).
class IniOnDisk {
public:
    // Only the path is kept and nothing is opened yet, so an object may be made before its file
    // exists and stays good when a test overwrites the file.
    explicit IniOnDisk(fs::path path) : path_(std::move(path)) {}

    std::int32_t ReadInteger(std::u16string_view section, std::u16string_view ident,
                             std::int32_t def) const {
        return ReadIni(path_).readInteger(section, ident, def);
    }
    std::u16string ReadString(std::u16string_view section, std::u16string_view ident,
                              std::u16string_view def) const {
        return ReadIni(path_).readString(section, ident, def);
    }
    void WriteInteger(std::u16string_view section, std::u16string_view ident, std::int32_t value) {
        // The number is written in decimal. Copying char to char16_t one by one is right because
        // the digits and the minus sign are ASCII.
        const std::string digits = std::to_string(value);
        WriteString(section, ident, std::u16string(digits.begin(), digits.end()));
    }
    void WriteString(std::u16string_view section, std::u16string_view ident,
                     std::u16string_view value) {
        IniDocument doc = ReadIniForWriting(path_);
        // A failed ASSERT leaves only this function, before the file is replaced. The calling test
        // goes on, already marked as failed. The macro returns without a value, so this method has
        // to be void.
        ASSERT_TRUE(doc.setValue(section, ident, value));
        // Errors from loading or replacing arrive as exceptions and are not caught here.
        // AFailedWriteNamesTheFileAndKeepsItIntact relies on that.
        ReplaceFiles({{path_, doc.bytes()}});
    }

private:
    fs::path path_;
};

class IniFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works in a folder that
    // was not made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    fs::path path(const char *name = "tavrin.ini") const { return dir_.filePath(name); }
    // Googletest builds a new fixture object for each test, so each test has a folder of its own
    // and sees no files of another.
    test::TempDir dir_;
};

TEST_F(IniFileTest, MissingOrUnreadableFileGivesTheDefaults) {
    // A directory under the file's name exists but cannot be read as a file. Reading it gives
    // defaults without an error, while a write to such a name throws, as tested further down.
    ASSERT_TRUE(fs::create_directory(path("folder.ini")));
    for (const char *name : {"missing.ini", "folder.ini"}) {
        const IniOnDisk ini(path(name));
        EXPECT_EQ(ini.ReadInteger(u"Etc", u"Tab", 8), 8) << name;
        EXPECT_EQ(ini.ReadString(u"Font", u"Name", u"d"), u"d") << name;
    }
    EXPECT_FALSE(fs::exists(path("missing.ini"))); // reading creates nothing
}

// Each call is a full load, edit and replace, so the file grows by one key at a time and a section
// header appears with its first key. The order in the file is therefore the order of these calls.
TEST_F(IniFileTest, WritingEveryKeyCreatesTheFileInTableOrder) {
    IniOnDisk ini(path());
    ini.WriteInteger(u"Sound", u"SW", 0);
    ini.WriteInteger(u"Source", u"Type", 1);
    ini.WriteInteger(u"Font", u"Color", 16777215);
    ini.WriteInteger(u"Font", u"Size", 14);
    ini.WriteString(u"Font", u"Name", u"ＭＳ Ｐ明朝");
    ini.WriteInteger(u"Font", u"Bold", 1);
    ini.WriteInteger(u"Font", u"Italic", 0);
    ini.WriteInteger(u"Font", u"UnderLine", 0);
    ini.WriteInteger(u"Font", u"StrikeOut", 0);
    ini.WriteInteger(u"Etc", u"Tab", 8);
    ini.WriteInteger(u"Etc", u"Step", 0);
    ini.WriteInteger(u"Etc", u"Interval", 1000);
    ini.WriteInteger(u"Etc", u"BackColor", 0);
    ini.WriteInteger(u"Etc", u"Smooth", 0);
    EXPECT_EQ(readOrFail(path()), fixture("created.ini"));

    // Writing the same values again changes nothing.
    ini.WriteInteger(u"font", u"size", 14);
    EXPECT_EQ(readOrFail(path()), fixture("created.ini"));
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLineByteForByte) {
    writeOrFail(path(), fixture("edited_before.ini"));
    IniOnDisk ini(path());
    ini.WriteInteger(u"etc", u"TAB", 8);   // replaced, LF kept
    ini.WriteInteger(u"FONT", u"Bold", 1); // end of its section
    ini.WriteInteger(u"Sound", u"SW", 1);  // new section at the end
    ini.WriteString(u"Font", u"name", u"ＭＳ Ｐ明朝");
    EXPECT_EQ(readOrFail(path()), fixture("edited_after.ini"));
    // "Step" was not written here. Its 2 comes from the fixture, and a lost line would give 0.
    EXPECT_EQ(ini.ReadInteger(u"Etc", u"Step", 0), 2);
}

TEST_F(IniFileTest, ValuesReadBackExactlyAsWritten) {
    IniOnDisk ini(path());
    // Reading trims blanks and removes one pair of quotes, so some values need a pair added when
    // stored: " leading" written bare would read back as "leading", and "quoted" with its own
    // quotes would lose them. "表" is 95 5C in code page 932, so its second byte equals a backslash
    // and must not be taken for one.
    const std::u16string values[] = {
        u"",         u" leading", u"trailing\t", u"\"quoted\"",
        u"'single'", u"\"",       u"a=b;c[d]",   u"C:\\表\\①髙",
    };
    for (const std::u16string &v : values) {
        ini.WriteString(u"Font", u"Name", v);
        EXPECT_EQ(ini.ReadString(u"Font", u"Name", u"<def>"), v);
    }
    // The default 3 is none of these values, so a number that failed to read back cannot pass.
    for (std::int32_t v : {0, -1, kMin, kMax, 16777215}) {
        ini.WriteInteger(u"Etc", u"BackColor", v);
        EXPECT_EQ(ini.ReadInteger(u"Etc", u"BackColor", 3), v);
    }
}

// Every `from` in `text` replaced by `to`.
std::u16string replaced(std::u16string text, std::u16string_view from, std::u16string_view to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty: it would match at every position and the loop would not
    // end.
    for (std::size_t at = text.find(from); at != std::u16string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(IniFileTest, TextThatCodePage932CannotHoldTurnsTheFileIntoUtf16) {
    // "¥" is U+00A5. Code page 932 has no code for it, since its byte 5C is the backslash U+005C,
    // so one such character is enough to change the encoding.
    const std::u16string values[] = {u"Noto 😀", u"한글", u"¥"};
    for (const std::u16string &v : values) {
        // Every round starts again from the code page 932 file; otherwise the second value would
        // meet a file that is UTF-16 already.
        writeOrFail(path(), fixture("created.ini"));
        IniOnDisk ini(path());
        ini.WriteString(u"Font", u"Name", v);
        const std::string written = readOrFail(path());
        EXPECT_TRUE(written.starts_with("\xFF\xFE")) << utf8Of(v);
        EXPECT_EQ(ini.ReadString(u"Font", u"Name", u""), v);
        EXPECT_EQ(ini.ReadInteger(u"Font", u"Color", 0), 16777215);

        // It stays UTF-16 at the next write, and nothing else changed.
        ini.WriteInteger(u"Etc", u"Tab", 4);
        EXPECT_TRUE(readOrFail(path()).starts_with("\xFF\xFE"));
        // The expected text is the old file's text with two replacements, so any other difference,
        // line breaks included, fails the comparison.
        const std::u16string expected =
            replaced(replaced(DecodeWithMark(fixture("created.ini")), u"ＭＳ Ｐ明朝", v), u"Tab=8",
                     u"Tab=4");
        EXPECT_EQ(DecodeWithMark(readOrFail(path())), expected);
    }

    // "ﾃｩ" is C3 A9 in code page 932, which alone would read back as UTF-8 "é".
    fs::remove(path());
    // With the old file gone, the new one holds ASCII apart from this value, so no other line can
    // show which encoding is meant.
    IniOnDisk ini(path());
    ini.WriteString(u"Font", u"Name", u"ﾃｩ");
    EXPECT_EQ(ini.ReadString(u"Font", u"Name", u""), u"ﾃｩ");
}

TEST_F(IniFileTest, FilesWithMarksAreReadAndUtf16LeStaysUtf16Le) {
    writeOrFail(path(), fixture("utf16le.ini"));
    IniOnDisk ini(path());
    EXPECT_EQ(ini.ReadString(u"Font", u"Name", u""), u"ＭＳ Ｐ明朝");
    EXPECT_EQ(ini.ReadInteger(u"Font", u"Size", 0), 10);
    ini.WriteInteger(u"Etc", u"Tab", 5);
    EXPECT_EQ(readOrFail(path()), fixture("utf16le_after.ini"));

    const std::u16string text = u"[Font]\r\nName=한 😀\r\n";
    std::string be = "\xFE\xFF";
    for (const char16_t c : text) {
        // The high byte goes first, to match the mark FE FF. The loop runs over 16-bit units, so
        // the emoji is written as its pair: D8 3D DE 00.
        be += char(c >> 8);
        be += char(c & 0xFF);
    }
    const std::string utf8 = utf8Of(text);
    // The last file has no mark and must be recognised as UTF-8 from its bytes alone.
    const std::string files[] = {be, "\xEF\xBB\xBF" + utf8, utf8};
    for (const std::string &bytes : files) {
        writeOrFail(path(), bytes);
        EXPECT_EQ(ini.ReadString(u"Font", u"Name", u""), u"한 😀")
            << ::testing::PrintToString(bytes);
    }
}

TEST_F(IniFileTest, AFailedWriteNamesTheFileAndKeepsItIntact) {
    writeOrFail(path("file"), "x");
    ASSERT_TRUE(fs::create_directory(path("folder.ini")));
    // Three different failures: the parent folder does not exist, the parent is an ordinary file,
    // and the target itself is a folder.
    const char *targets[] = {"no-such-folder/tavrin.ini", "file/tavrin.ini", "folder.ini"};
    for (const char *name : targets) {
        IniOnDisk ini(path(name));
        try {
            ini.WriteInteger(u"Etc", u"Tab", 8);
            // Reached only when the write did not throw. An exception of another type is not
            // caught below and fails the test too.
            ADD_FAILURE() << "no error for " << name;
        } catch (const SettingsError &e) {
            EXPECT_EQ(e.fileName(), path(name));
            EXPECT_FALSE(e.reason().empty()) << name;
            EXPECT_TRUE(e.message().starts_with(path(name).string() + ": ")) << e.message();
        }
    }

    const std::string old = fixture("created.ini");
    writeOrFail(path(), old);
#ifndef _WIN32
    // A write that fails part-way (the disk full) leaves the old file whole
    // and no temporary file behind.
    IniOnDisk ini(path());
    // The folder is listed before the write, so a temporary file left behind shows up as an extra
    // entry.
    const std::vector<std::string> before = test::folderEntries(dir_.path());
    {
        // The new name has 500 bytes in place of the 11 of "ＭＳ Ｐ明朝", so the file would grow by 489
        // and pass the limit of 100 more. The block ends the limit's lifetime before the checks
        // that follow.
        test::FileSizeLimit limit(old.size() + 100);
        try {
            ini.WriteString(u"Font", u"Name", std::u16string(500, u'n'));
            ADD_FAILURE() << "no error for a full disk";
        } catch (const SettingsError &e) {
            // EFBIG is the system's error for a write beyond the file size limit, which stands in
            // for a full disk here.
            EXPECT_EQ(e.reason(), strerror(EFBIG));
        }
    }
    EXPECT_EQ(readOrFail(path()), old);
    EXPECT_EQ(test::folderEntries(dir_.path()), before);
#endif

    // A line break cannot be stored in a value: the edit is refused, and a
    // save of such a value stops before it writes anything.
    IniDocument doc = ReadIniForWriting(path());
    // Stored as it is, this value would end the "Name" line and start a second "[Etc]" header.
    EXPECT_FALSE(doc.setValue(u"Font", u"Name", u"a\r\n[Etc]"));
    SettingsModel edited;
    edited.font.name = u"a\r\n[Etc]";
    const SettingsPaths paths = SettingsPaths::forExe(path("tavrin"));
    EXPECT_THROW(PlanSave(SettingsModel(), edited, ReadSaveTarget(paths)), SettingsError);
    EXPECT_EQ(readOrFail(path()), old);
}

TEST_F(IniFileTest, OddFilesNeverStopAReaderOrAWriter) {
    // 100,000 lines, a 1 MB line, binary bytes with NULs, invalid Shift_JIS.
    std::string bytes = "[Etc]\r\n";
    // The numbered lines take about 1.6 MB and the long one 1 MB, so 4 MiB holds the whole text
    // without growing it again.
    bytes.reserve(4 << 20);
    for (int i = 0; i < 100000; ++i)
        bytes += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    bytes += "Huge=" + std::string(1 << 20, 'h') + "\r\n";
    std::string noise(4096, '\0');
    // The fixed seed gives the same noise in each run with one standard library, so a failure can
    // be repeated.
    std::mt19937 rng(11);
    // The distribution is over int because the standard does not allow it for char types; each
    // result is narrowed to a byte below.
    std::uniform_int_distribution<int> byte(0, 255);
    for (char &b : noise)
        b = char(byte(rng));
    bytes += noise + "\r\n\x81\x0A\x80\xFF=\xFD\r\n";
    bytes += "Tab=99999999999999999999\r\n[Font]\r\nSize=12\r\n";
    writeOrFail(path(), bytes);

    IniOnDisk ini(path());
    EXPECT_EQ(ini.ReadInteger(u"Etc", u"Key99999", -1), 99999);
    EXPECT_EQ(ini.ReadString(u"Etc", u"Huge", u"").size(), 2047u);
    // The number is far beyond 32 bits, so it must be refused and give the default, not a wrapped
    // value.
    EXPECT_EQ(ini.ReadInteger(u"Etc", u"Tab", 8), 8);
    EXPECT_EQ(ini.ReadInteger(u"Font", u"Size", 0), 12);

    // The edit has to carry the noise and the invalid bytes through a load and a save. "Key0" at
    // the very start is then read with default -1, so a lost line cannot pass for its value 0.
    ini.WriteInteger(u"Font", u"Bold", 1);
    EXPECT_EQ(ini.ReadInteger(u"Font", u"Bold", 0), 1);
    EXPECT_EQ(ini.ReadInteger(u"Etc", u"Key0", -1), 0);
}

} // namespace
} // namespace tavrin
