// Our settings reader beside the system's own profile functions: each row's
// file is written to a folder and read both with GetPrivateProfileStringW and
// with IniDocument. Most rows read the same; the rest record where the two
// part and why ours is kept. Then whole settings files written key by key
// with WritePrivateProfileStringW, as a new file (the ANSI code page) and as
// one that starts with a UTF-16LE mark, read by both readers' LoadSettings;
// and what our save writes, read back with GetPrivateProfileStringW. Built
// for Windows only (run under wine).
#include "IniDocument.h"

#include "FileReplace.h"
#include "SettingsModel.h"
#include "TempDir.h"
#include "U16Printers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {
namespace {

// What either reader gives for a key it does not find.
constexpr const char16_t *kAbsent = u"<absent>";

std::u16string ascii(const char *text) {
    std::u16string out;
    for (; *text; ++text)
        out += char16_t(static_cast<unsigned char>(*text));
    return out;
}

std::u16string readWithWindows(const std::filesystem::path &file, const std::u16string &section,
                               const std::u16string &key) {
    wchar_t buffer[4096];
    const DWORD length = GetPrivateProfileStringW(
        reinterpret_cast<const wchar_t *>(section.c_str()),
        reinterpret_cast<const wchar_t *>(key.c_str()), reinterpret_cast<const wchar_t *>(kAbsent),
        buffer, DWORD(std::size(buffer)), file.wstring().c_str());
    return std::u16string(reinterpret_cast<const char16_t *>(buffer), length);
}

std::u16string readWithOurs(const std::string &bytes, const std::u16string &section,
                            const std::u16string &key) {
    return IniDocument(bytes).value(section, key).value_or(kAbsent);
}

struct Row {
    const char *what;
    const char *text;
    const char *section, *key;
    const char *windows; // what the system reads
    const char *ours;    // nullptr: the same as the system
};

TEST(IniProfileCompare, ReadsAsTheSystemDoesOrDiffersOnPurpose) {
    const Row rows[] = {
        {"CR LF", "[S]\r\nk=v\r\n", "S", "k", "v", nullptr},
        {"LF", "[S]\nk=v\n", "S", "k", "v", nullptr},
        {"CR alone", "[S]\rk=v\r", "S", "k", "v", nullptr},
        {"no final break", "[S]\nk=v", "S", "k", "v", nullptr},
        {"blanks around the header", "  [S]  \nk=v\n", "S", "k", "v", nullptr},
        {"blanks inside the brackets", "[ S ]\nk=v\n", "S", "k", "v", nullptr},
        {"blanks in the asked section", "[S]\nk=v\n", " S ", "k", "v", nullptr},
        {"blanks around key and value", "[S]\n  k  =  v  \n", "S", "k", "v", nullptr},
        {"tabs around key and value", "[S]\n\tk\t=\tv\t\n", "S", "k", "v", nullptr},
        {"blanks in the asked key", "[S]\nk=v\n", "S", " k ", "v", nullptr},
        {"blanks inside the value", "[S]\nk=a  b\n", "S", "k", "a  b", nullptr},
        {"double quotes", "[S]\nk=\"x\"\n", "S", "k", "x", nullptr},
        {"single quotes", "[S]\nk='x'\n", "S", "k", "x", nullptr},
        {"blanks inside quotes", "[S]\nk=\" x \"\n", "S", "k", " x ", nullptr},
        {"unclosed quote", "[S]\nk=\"x\n", "S", "k", "\"x", nullptr},
        {"mixed quotes", "[S]\nk=\"x'\n", "S", "k", "\"x'", nullptr},
        {"two pairs of quotes", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\"", nullptr},
        {"quotes inside", "[S]\nk=a \"b\" c\n", "S", "k", "a \"b\" c", nullptr},
        {"a lone quote", "[S]\nk=\"\n", "S", "k", "\"", nullptr},
        {"semicolon line", "[S]\n;k=v\n", "S", "k", "<absent>", nullptr},
        {"semicolon line as a key", "[S]\n;k=v\n", "S", ";k", "v", nullptr},
        {"hash line", "[S]\n#k=v\n", "S", "k", "<absent>", nullptr},
        {"hash line as a key", "[S]\n#k=v\n", "S", "#k", "v", nullptr},
        {"semicolon after the value", "[S]\nk=v ;c\n", "S", "k", "v ;c", nullptr},
        {"duplicate key", "[S]\nk=1\nk=2\n", "S", "k", "1", nullptr},
        {"duplicate section, key in both", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1", nullptr},
        // Only the first of two sections of one name is looked in.
        {"duplicate section, key in the second", "[S]\nj=1\n[S]\nk=2\n", "S", "k", "<absent>",
         nullptr},
        {"key before any section", "k=v\n[S]\n", "S", "k", "<absent>", nullptr},
        // The system keeps the lines before the first header as a section
        // without a name, ahead of any "[]"; ours skips them and reads "[]"
        // as that name. No setting lives in a section without a name, so
        // neither difference changes a setting, and a save never writes one.
        {"key before any section, asked with no name", "k=v\n[S]\n", "", "k", "v", "<absent>"},
        {"empty section name", "[]\nk=v\n", "", "k", "<absent>", "v"},
        {"empty value", "[S]\nk=\n", "S", "k", "", nullptr},
        {"blanks only as the value", "[S]\nk=   \n", "S", "k", "", nullptr},
        // Ours takes a bare name as the key's line, present and empty, so
        // that an edit of the key replaces that line; ReadInteger gives its
        // default either way.
        {"key without =", "[S]\nk\n", "S", "k", "<absent>", ""},
        {"= in the value", "[S]\nk=a=b\n", "S", "k", "a=b", nullptr},
        {"case of names", "[sEc]\nKeY=v\n", "SeC", "kEy", "v", nullptr},
        {"missing ]", "[S\nk=v\n", "S", "k", "<absent>", nullptr},
        {"text after ]", "[S]x\nk=v\n", "S", "k", "v", nullptr},
        {"line of only =", "[S]\n=\nk=v\n", "S", "k", "v", nullptr},
        {"line of only =, asked with no key", "[S]\n=v\n", "S", "", "v", nullptr},
        {"blank lines", "\n\n[S]\n\nk=v\n\n", "S", "k", "v", nullptr},
    };
    test::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    int index = 0;
    for (const Row &row : rows) {
        // A file of its own per row: the system may keep a file it has read.
        const auto file = dir.filePath("row" + std::to_string(index++) + ".ini");
        ASSERT_TRUE(test::writeBytes(file, row.text)) << file;
        const std::u16string section = ascii(row.section), key = ascii(row.key);
        EXPECT_EQ(readWithWindows(file, section, key), ascii(row.windows)) << row.what;
        EXPECT_EQ(readWithOurs(row.text, section, key), ascii(row.ours ? row.ours : row.windows))
            << row.what;
    }
}

// How a settings file starts before the system or our save writes to it.
enum class Start {
    None,  // no file: the system makes one in the ANSI code page
    Utf16, // just the UTF-16LE mark: the system keeps writing UTF-16LE
};

const char *startName(Start start) {
    return start == Start::None ? "new file" : "UTF-16LE file";
}

void prepare(const std::filesystem::path &file, Start start) {
    if (start == Start::Utf16) {
        ASSERT_TRUE(test::writeBytes(file, "\xFF\xFE")) << file;
    }
}

const wchar_t *wide(const std::u16string &text) {
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

const SettingKey &keyOf(SettingId id) {
    return SettingKeys[std::size_t(id)];
}

std::string nameOf(const SettingKey &k) {
    return std::string(k.ident.begin(), k.ident.end());
}

std::u16string readWithWindows(const std::filesystem::path &file, SettingId id) {
    const SettingKey &k = keyOf(id);
    return readWithWindows(file, std::u16string(k.section), std::u16string(k.ident));
}

// One key as WritePrivateProfileStringW is given it and as it reads back.
struct Stored {
    Stored(SettingId id, std::u16string written, std::u16string reads = {},
           std::u16string ansiReads = {})
        : id(id), written(std::move(written)), reads(std::move(reads)),
          ansiReads(std::move(ansiReads)) {}

    SettingId id;
    std::u16string written;
    std::u16string reads;     // empty: as written
    std::u16string ansiReads; // in a new file; empty: as `reads`
};

std::u16string readsOf(const Stored &k, Start start) {
    if (start == Start::None && !k.ansiReads.empty())
        return k.ansiReads;
    return k.reads.empty() ? k.written : k.reads;
}

// The keys in the table's order, each once, and what both readers make of them.
struct WrittenFile {
    const char *what;
    std::vector<Stored> keys;
    SettingsModel expected; // the keys' part, for both readers
};

SettingsModel modelOf(bool sound, bool typedText, FontSetting font, std::int32_t tab,
                      std::int32_t step, std::int32_t interval, std::int32_t backColor,
                      bool smooth) {
    SettingsModel m;
    m.sound = sound;
    m.typedText = typedText;
    m.font = std::move(font);
    m.tab = tab;
    m.step = step;
    m.interval = interval;
    m.backColor = backColor;
    m.smooth = smooth;
    return m;
}

// Every key both readers read, written with the system's own function; each
// value reads back through IniDocument as GetPrivateProfileStringW reads it,
// and LoadSettings makes of them what they say.
TEST(IniProfileWrite, FilesTheSystemWritesReadAsWritten) {
    const std::vector<WrittenFile> files = {
        {"a Japanese face, a system colour, an empty StrikeOut",
         {
             {SettingId::SW, u"1"},
             {SettingId::Type, u"0"},
             {SettingId::Color, u"-16777201"},
             {SettingId::Size, u"36"},
             {SettingId::Name, u"ＭＳ Ｐ明朝"},
             {SettingId::Bold, u"1"},
             {SettingId::Italic, u"0"},
             {SettingId::UnderLine, u"1"},
             // Present and empty: ReadInteger's default, the UnderLine value.
             {SettingId::StrikeOut, u""},
             {SettingId::Tab, u"12"},
             {SettingId::Step, u"3"},
             {SettingId::Interval, u"250"},
             {SettingId::BackColor, u"16711680"},
             {SettingId::Smooth, u"1"},
         },
         modelOf(true, false, {-16777201, 36, u"ＭＳ Ｐ明朝", true, false, true, true}, 12, 3, 250,
                 16711680, true)},
        {"blanks around a face outside the code page, hexadecimal, flags other than 1",
         {
             {SettingId::SW, u"0"},
             {SettingId::Type, u"7"},
             {SettingId::Color, u"255"},
             {SettingId::Size, u"-13"},
             // The code page has no Hangul: a new file holds "?" for each.
             {SettingId::Name, u"  한글 Gothic  ", u"한글 Gothic", u"?? Gothic"},
             {SettingId::Bold, u"2"},
             {SettingId::Italic, u"1"},
             {SettingId::UnderLine, u"0"},
             {SettingId::StrikeOut, u"1"},
             {SettingId::Tab, u"360"},
             {SettingId::Step, u"100"},
             {SettingId::Interval, u"0x3E8"},
             {SettingId::BackColor, u"0"},
             {SettingId::Smooth, u"0"},
         },
         modelOf(false, false, {255, -13, u"", false, true, false, true}, 360, 100, 1000, 0,
                 false)},
    };
    const FontAtHand atHand{14, u"ＭＳ Ｐ明朝", true};
    for (const WrittenFile &f : files) {
        for (Start start : {Start::None, Start::Utf16}) {
            SCOPED_TRACE(std::string(f.what) + ", " + startName(start));
            test::TempDir dir;
            ASSERT_TRUE(dir.isValid());
            const SettingsPaths paths = SettingsPaths::forExe(dir.filePath("tavrin.scr"));
            prepare(paths.settingsFile, start);
            for (const Stored &k : f.keys) {
                const SettingKey &key = keyOf(k.id);
                ASSERT_TRUE(WritePrivateProfileStringW(wide(std::u16string(key.section)),
                                                       wide(std::u16string(key.ident)),
                                                       wide(k.written), paths.settingsFile.c_str()))
                    << nameOf(key);
            }
            WritePrivateProfileStringW(nullptr, nullptr, nullptr, paths.settingsFile.c_str());
            // An empty sound list: "SW" 1 then plays for both readers.
            ASSERT_TRUE(test::writeBytes(paths.soundList, ""));

            const std::string bytes = test::readBytes(paths.settingsFile);
            const IniDocument doc(bytes);
            EXPECT_EQ(doc.encoding(), start == Start::None ? IniDocument::Encoding::Ansi
                                                           : IniDocument::Encoding::Utf16Le);
            for (const Stored &k : f.keys) {
                const SettingKey &key = keyOf(k.id);
                SCOPED_TRACE(nameOf(key));
                EXPECT_EQ(readWithWindows(paths.settingsFile, k.id), readsOf(k, start));
                EXPECT_EQ(doc.value(key.section, key.ident), readsOf(k, start));
            }

            SettingsModel expected = f.expected;
            expected.font.name = readsOf(f.keys[std::size_t(SettingId::Name)], start);
            for (SettingsReader reader : {SettingsReader::Saver, SettingsReader::Dialog}) {
                const SettingsModel m = LoadSettings(paths, reader, atHand);
                SCOPED_TRACE(reader == SettingsReader::Saver ? "saver" : "dialog");
                EXPECT_EQ(m.sound, expected.sound);
                EXPECT_EQ(m.typedText, expected.typedText);
                EXPECT_EQ(m.font, expected.font);
                EXPECT_EQ(m.tab, expected.tab);
                EXPECT_EQ(m.step, expected.step);
                EXPECT_EQ(m.interval, expected.interval);
                EXPECT_EQ(m.backColor, expected.backColor);
                EXPECT_EQ(m.smooth, expected.smooth);
                EXPECT_TRUE(m.errors.empty());
            }
        }
    }
}

// Our save, into no file, a file the system wrote in the ANSI code page and
// one it keeps in UTF-16LE: every key reads back with GetPrivateProfileStringW
// as StoredValue wrote it, a key of someone else's stays, and the file is in
// a form the system reads (UTF-16LE when the code page cannot hold a value).
TEST(IniProfileWrite, WhatOurSaveWritesTheSystemReads) {
    enum class Before { None, SystemAnsi, SystemUtf16 };
    struct Case {
        const char *what;
        Before before;
        std::u16string face;
        bool utf16; // the saved file starts with the UTF-16LE mark
    } cases[] = {
        {"no file", Before::None, u"ＭＳ Ｐ明朝", false},
        {"no file, a face outside the code page", Before::None, u"한글 Gothic", true},
        {"the system's ANSI file", Before::SystemAnsi, u"ＭＳ ゴシック", false},
        {"the system's ANSI file, a face outside the code page", Before::SystemAnsi, u"한글 Gothic",
         true},
        {"the system's UTF-16LE file", Before::SystemUtf16, u"ＭＳ ゴシック", true},
    };
    const FontAtHand atHand{14, u"ＭＳ Ｐ明朝", true};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ASSERT_TRUE(dir.isValid());
        const SettingsPaths paths = SettingsPaths::forExe(dir.filePath("tavrin.scr"));
        if (c.before != Before::None) {
            prepare(paths.settingsFile,
                    c.before == Before::SystemUtf16 ? Start::Utf16 : Start::None);
            ASSERT_TRUE(WritePrivateProfileStringW(L"Font", L"Name", L"ＭＳ 明朝",
                                                   paths.settingsFile.c_str()));
            ASSERT_TRUE(WritePrivateProfileStringW(L"Other", L"Kept", L"残す 値",
                                                   paths.settingsFile.c_str()));
            WritePrivateProfileStringW(nullptr, nullptr, nullptr, paths.settingsFile.c_str());
        }
        const SettingsModel before = LoadSettings(paths, SettingsReader::Dialog, atHand);
        SettingsModel after =
            modelOf(true, false, {-16777201, 36, c.face, true, false, true, false}, 12, 3, 250,
                    16711680, true);
        const SavePlan plan = PlanSave(before, after, ReadSaveTarget(paths));
        std::vector<PendingFile> pending;
        for (const PlannedFile &f : plan.files)
            pending.push_back({f.path, f.bytes});
        ASSERT_NO_THROW(ReplaceFiles(pending));

        const std::string bytes = test::readBytes(paths.settingsFile);
        EXPECT_EQ(bytes.rfind("\xFF\xFE", 0) == 0, c.utf16);
        for (const SettingKey &k : SettingKeys)
            EXPECT_EQ(readWithWindows(paths.settingsFile, k.id), StoredValue(after, k.id))
                << nameOf(k);
        if (c.before != Before::None) {
            EXPECT_EQ(readWithWindows(paths.settingsFile, u"Other", u"Kept"), u"残す 値");
        }
    }
}

} // namespace
} // namespace tavrin
