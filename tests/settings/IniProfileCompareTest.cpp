// Our settings reader beside the system's own profile functions: each row's
// file is written to a folder and read both with GetPrivateProfileStringW and
// with IniDocument. Most rows read the same; the rest record where the two
// part and why ours is kept. Built for Windows only (run under wine).
#include "IniDocument.h"

#include "TempDir.h"
#include "U16Printers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <string>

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

} // namespace
} // namespace tavrin
