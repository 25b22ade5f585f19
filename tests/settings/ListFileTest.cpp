// The list files: line breaks, entries, the encodings they are read and
// written in, the atomic save, and the errors a caller shows.
#include "ListFile.h"

#include "FileReplace.h"
#include "SettingsError.h"
#include "SettingsTestUtil.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::fixture;
using test::fixturePath;
using test::readOrFail;
using test::writeOrFail;
using List = std::vector<std::u16string>;

// The list files as the settings load reads them and a save writes them:
// the bytes of the text or list, replacing the file (ReplaceFiles).
std::u16string loadText(const fs::path &path) {
    return LoadTextFile(path).text;
}
List loadList(const fs::path &path) {
    return LoadListFile(path).entries;
}
void saveText(const fs::path &path, std::u16string_view text) {
    ReplaceFiles({{path, EncodeListFileBytes(text)}});
}
void saveList(const fs::path &path, const List &entries) {
    ReplaceFiles({{path, ListFileBytes(entries)}});
}

TEST(NormalizeEditorText, EveryLineBreakBecomesCrLfAndNulEndsTheText) {
    const struct {
        std::u16string in, expected;
    } cases[] = {
        {u"a\rb\nc\r\nd"s, u"a\r\nb\r\nc\r\nd"s},
        {u"a\n"s, u"a\r\n"s},
        {u"\r\r\n\n"s, u"\r\n\r\n\r\n"s},
        {u"\n\r"s, u"\r\n\r\n"s},
        {u"ab\0cd\r\n"s, u"ab"s},
        {u"\0x"s, u""},
        {u"", u""},
        {u"行1\r行2"s, u"行1\r\n行2"s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeEditorText(c.in), c.expected) << ::testing::PrintToString(c.in);
}

// An empty line names no file: it gives no entry, wherever it stands.
TEST(SplitListEntries, CutsAtEachLineBreakAndDropsEmptyLines) {
    const struct {
        std::u16string in;
        List expected;
    } cases[] = {
        {u"", {}},
        {u"a"s, {u"a"s}},
        {u"a\r\n"s, {u"a"s}},
        {u"a\r\nb"s, {u"a"s, u"b"s}},
        {u"a\r\n\r\nb\r\n"s, {u"a"s, u"b"s}},
        {u"a\rb\nc"s, {u"a"s, u"b"s, u"c"s}},
        {u"\r\n"s, {}},
        {u"\n\r"s, {}},
        {u"a\n\r\n"s, {u"a"s}},
        {u"a\r\r\n"s, {u"a"s}},
        {u"\r\n\r\na\r\n \r\n"s, {u"a"s, u" "s}},
        {u"a\0b\r\nc"s, {u"a"s}},
        {u"a\r\nb\0"s, {u"a"s, u"b"s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitListEntries(c.in), c.expected) << ::testing::PrintToString(c.in);
}

// What a load could not hold: the rows the dialog keeps a file for unless
// its content is edited.
TEST(DecodeListFile, ReportsWhatItCouldNotHold) {
    const struct {
        const char *name;
        std::string bytes;
        List entries;
        unsigned losses;
    } cases[] = {
        {"code page 932", "\x95\x5C.txt\r\n/b\r\n", {u"表.txt"s, u"/b"s}, LossNone},
        {"UTF-8", "/\xE6\x97\xA5\r\n", {u"/日"s}, LossNone},
        {"lone breaks", "/a\r/b\n/c", {u"/a"s, u"/b"s, u"/c"s}, LossNone},
        {"UTF-8 mark", "\xEF\xBB\xBF/\xE6\x97\xA5\r\n", {u"/日"s}, LossNone},
        {"UTF-16LE mark", std::string("\xFF\xFE/\0a\0\r\0\n\0", 10), {u"/a"s}, LossNone},
        {"empty line", "/a\r\n\r\n/b\r\n", {u"/a"s, u"/b"s}, LossEmptyEntries},
        {"NUL", std::string("/a\r\n/b\0/c\r\n", 11), {u"/a"s, u"/b"s}, LossNul},
        {"UTF-16LE without a mark", std::string("/\0a\0\r\0\n\0", 8), {u"/"s}, LossNul},
        {"Latin-1", "/caf\xE9.txt\r\n", {u"/caf\uFFFD.txt"s}, LossUndecodable},
        {"odd UTF-16 byte", std::string("\xFF\xFE/\0a\0b", 7), {u"/a\uFFFD"s}, LossUndecodable},
        {"UTF-16 NUL", std::string("\xFF\xFE/\0\0\0a\0", 8), {u"/"s}, LossNul},
    };
    for (const auto &c : cases) {
        const LoadedListFile loaded = DecodeListFile(c.bytes);
        EXPECT_EQ(loaded.entries, c.entries) << c.name;
        EXPECT_EQ(loaded.losses, c.losses) << c.name;
    }

    // Half a surrogate pair cannot be written back as it was read.
    const LoadedListFile lone = DecodeListFile(std::string("\xFF\xFE/\0\x00\xD8x\0", 8));
    EXPECT_NE(lone.losses & (LossLoneSurrogate | LossUndecodable), 0u);

    // The typed text keeps its empty lines; a NUL still ends it.
    const LoadedListFile typed = DecodeTextFile(std::string("a\r\n\r\nb\0c", 8));
    EXPECT_EQ(typed.text, u"a\r\n\r\nb");
    EXPECT_EQ(typed.losses, unsigned(LossNul));
}

class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    fs::path path(const char *name) const { return dir_.filePath(name); }
    test::TempDir dir_;
};

const std::u16string kSjisText = u"日本語のテキスト\r\n表示①髙\r\nC:\\ﾃｷｽﾄ\\a.txt\r\n\r\nend";
const List kEntries = {u"C:\\ﾃｷｽﾄ\\表.txt", u"/home/user/日本語.txt", u"", u"/tmp/a b.txt"};

TEST_F(ListFileTest, SavesCodePage932ByteForByte) {
    saveText(path("t.T"), kSjisText);
    EXPECT_EQ(readOrFail(path("t.T")), fixture("sjis_text.T"));
    saveList(path("l.F"), kEntries);
    EXPECT_EQ(readOrFail(path("l.F")), fixture("entries.F"));

    // An empty text and an empty list are files of length 0.
    saveText(path("e.T"), u"");
    saveList(path("e.F"), {});
    EXPECT_EQ(readOrFail(path("e.T")), fixture("empty.F"));
    EXPECT_EQ(readOrFail(path("e.F")), fixture("empty.F"));
    EXPECT_TRUE(fs::exists(path("e.F")));
}

TEST_F(ListFileTest, LoadsCodePage932AndFilesWithMarks) {
    EXPECT_EQ(loadText(fixturePath("sjis_text.T")), kSjisText);
    // The fixture's empty entry is dropped.
    List nonEmpty = kEntries;
    std::erase(nonEmpty, u"");
    EXPECT_EQ(loadList(fixturePath("entries.F")), nonEmpty);
    EXPECT_EQ(loadText(fixturePath("utf16le.T")), u"第一行\r\n😀 한\r\nlast");
    EXPECT_EQ(loadList(fixturePath("utf16be.S")), List({u"/music/曲①.mid", u"/music/b.wav"}));
    EXPECT_EQ(loadList(fixturePath("utf8bom.F")),
              List({u"/home/ユーザー/a.txt", u"/home/x/한.txt"}));
    EXPECT_TRUE(loadList(fixturePath("empty.F")).empty());
    EXPECT_TRUE(loadText(path("missing.T")).empty());
    EXPECT_TRUE(loadList(path("missing.F")).empty());

    // A text read with a mark is written back in code page 932 without one.
    writeOrFail(path("mark.T"), "\xEF\xBB\xBF" + test::utf8Of(u"ユーザー\nabc"));
    saveText(path("back.T"), loadText(path("mark.T")));
    EXPECT_EQ(readOrFail(path("back.T")), "\x83\x86\x81\x5B\x83\x55\x81\x5B\r\nabc");
}

TEST_F(ListFileTest, TextCodePage932CannotHoldSurvivesASaveAndALoad) {
    saveText(path("u.T"), u"emoji 😀\r\n한국어");
    EXPECT_EQ(readOrFail(path("u.T")), fixture("unicode.T"));

    const std::u16string texts[] = {
        u"emoji 😀\r\n한국어",
        u"¥1000 and ‾", // would come back as "\" and "~"
        u"ﾃｩ",          // its CP932 bytes read as UTF-8 "é"
        std::u16string(5000, u'長') + u"\r\n",
    };
    for (const std::u16string &t : texts) {
        saveText(path("t.T"), t);
        EXPECT_EQ(loadText(path("t.T")), t);
        List entries = SplitListEntries(t);
        entries.push_back(u"/tmp/x.txt");
        ASSERT_EQ(std::count(entries.begin(), entries.end(), u""), 0);
        saveList(path("l.F"), entries);
        EXPECT_EQ(loadList(path("l.F")), entries);
    }
}

TEST_F(ListFileTest, AnUnreadableListFileIsReportedWithItsName) {
    // Root reads any file, so a folder stands in for a file that cannot be read.
    const fs::path p = path("tavrin.F");
    ASSERT_TRUE(fs::create_directory(p));
    for (int kind = 0; kind < 2; ++kind) {
        try {
            if (kind == 0)
                loadList(p);
            else
                loadText(p);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(e.fileName(), p);
            EXPECT_EQ(e.reason(), strerror(EISDIR));
            EXPECT_EQ(e.message(), p.string() + ": " + e.reason());
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos);
        }
    }
}

TEST_F(ListFileTest, AFailedSaveNamesTheFileAndKeepsTheOldOne) {
    writeOrFail(path("file"), "x");
    ASSERT_TRUE(fs::create_directory(path("folder.F")));
    const char *targets[] = {"no-such-folder/tavrin.F", "file/tavrin.F", "folder.F"};
    for (const char *name : targets) {
        try {
            saveList(path(name), kEntries);
            ADD_FAILURE() << "no error for " << name;
        } catch (const SettingsError &e) {
            EXPECT_EQ(e.fileName(), path(name));
            EXPECT_FALSE(e.reason().empty()) << name;
        }
    }

#ifndef _WIN32
    // Cut off part-way, as on a full disk: the old list stays, no temporary file.
    const std::string old = fixture("entries.F");
    writeOrFail(path("tavrin.F"), old);
    const std::vector<std::string> before = test::folderEntries(dir_.path());
    {
        test::FileSizeLimit limit(100);
        EXPECT_THROW(saveText(path("tavrin.F"), std::u16string(1000, u'a')), SettingsError);
    }
    EXPECT_EQ(readOrFail(path("tavrin.F")), old);
    EXPECT_EQ(test::folderEntries(dir_.path()), before);
#endif
}

TEST_F(ListFileTest, ASaveReplacesTheFileAndKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX modes and symbolic links";
#else
    const fs::path p = path("tavrin.S");
    writeOrFail(p, std::string(10000, 'o'));
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    saveList(p, {u"/a.wav"});
    EXPECT_EQ(readOrFail(p), "/a.wav\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(test::folderEntries(dir_.path()), std::vector<std::string>{"tavrin.S"});

    // A list file that is a symbolic link is written through the link.
    ASSERT_EQ(::symlink(p.c_str(), path("link.S").c_str()), 0);
    saveList(path("link.S"), {u"/b.wav"});
    EXPECT_TRUE(test::isSymlink(path("link.S")));
    EXPECT_EQ(readOrFail(p), "/b.wav\r\n");
#endif
}

TEST_F(ListFileTest, OddFilesNeverStopAReader) {
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "/p/" + std::to_string(i) + "\r\n";
    writeOrFail(path("many.F"), lines);
    const List many = loadList(path("many.F"));
    ASSERT_EQ(many.size(), 100000u);
    EXPECT_EQ(many.back(), u"/p/99999");

    writeOrFail(path("long.T"), std::string(1 << 20, 'w') + "\nx");
    const std::u16string longText = loadText(path("long.T"));
    EXPECT_EQ(longText.size(), std::size_t(1 << 20) + 3);
    EXPECT_TRUE(longText.ends_with(u"\r\nx"));

    // Invalid Shift_JIS: the bad bytes become U+FFFD, the line breaks stay.
#ifdef _WIN32
    writeOrFail(path("bad.F"),
                "\x82\xA0\x81\r\n\x85\x85\n\x82"); // 0x80 and 0xFD are characters there
#else
    writeOrFail(path("bad.F"), "\x82\xA0\x81\r\n\x80\xFD\n\x82");
#endif
    EXPECT_EQ(loadList(path("bad.F")), List({u"あ\uFFFD", u"\uFFFD\uFFFD", u"\uFFFD"}));

    // A NUL byte ends the text: UTF-8 before it stays UTF-8 whatever follows.
    writeOrFail(path("nulbyte.T"), "\xE6\x97\xA5\r\n\0\x82\xFF junk"s);
    EXPECT_EQ(loadText(path("nulbyte.T")), u"日\r\n");

    std::string noise(1 << 20, '\0');
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(1, 255); // no NUL, so the whole megabyte is read
    for (char &b : noise)
        b = char(byte(rng));
    for (const std::string mark : {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"}) {
        writeOrFail(path("noise.F"), mark + noise);
        const List entries = loadList(path("noise.F"));
        EXPECT_FALSE(entries.empty());
        EXPECT_LE(loadText(path("noise.F")).size(), 2 * noise.size());
    }
}

} // namespace
} // namespace tavrin
