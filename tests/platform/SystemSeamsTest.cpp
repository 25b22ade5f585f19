// The seams over the system's own calls, on the system the test runs on
// (Linux, or Windows under wine): the code page converter (code page 932),
// case folding, the executable's path, the input file and the regular-file
// reader (a folder or a missing file refused), and page memory given back.
#include "CaseFold.h"
#include "CodePage.h"
#include "ExecutablePath.h"
#include "InputFile.h"
#include "PageMemory.h"
#include "RegularFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tavrin {
namespace {

using test::TempDir;

TEST(CodePage, DecodesAndEncodesCodePage932) {
    const struct {
        std::string bytes;
        std::u16string text;     // invalid bytes as U+FFFD
        std::u16string keptText; // invalid bytes as their Latin-1 characters
    } cases[] = {
        {"", u"", u""},
        {"abc\\", u"abc\\", u"abc\\"},
        {"\x82\xA0\x8A\xBF\x8E\x9A", u"あ漢字", u"あ漢字"},
        {"\xB1\xB2", u"ｱｲ", u"ｱｲ"},           // half-width katakana, one byte each
        {"\x87\x40", u"①", u"①"},             // the NEC extension
        {"a\x82", u"a\uFFFD", u"a\u0082"},    // a lead byte cut off at the end
        {"\x82\x20", u"\uFFFD ", u"\u0082 "}, // a lead byte before no trail byte
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeCodePage932(c.bytes), c.text);
        EXPECT_EQ(DecodeCodePage932(c.bytes, true), c.keptText);
    }
    EXPECT_EQ(EncodeCodePage932(u"abcあ漢字ｱ①"),
              std::string("abc\x82\xA0\x8A\xBF\x8E\x9A\xB1\x87\x40"));
    EXPECT_EQ(EncodeCodePage932(u""), std::string());
    for (const std::u16string &outside : {std::u16string(u"é"), std::u16string(u"a\U0001F600")})
        EXPECT_EQ(EncodeCodePage932(outside), std::nullopt);
}

TEST(CaseFold, FoldsEveryScriptToItsSmallLetters) {
    const struct {
        char32_t in, out;
    } cases[] = {
        {U'A', U'a'}, {U'z', U'z'},       {U'Ä', U'ä'},       {U'Σ', U'σ'},
        {U'ς', U'σ'}, {U'Д', U'д'},       {U'Ａ', U'ａ'},     {U'あ', U'あ'},
        {U'1', U'1'}, {0x10400, 0x10428}, {0x10428, 0x10428},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(std::uint32_t(c.in)));
        EXPECT_EQ(SimpleCaseFold(c.in), c.out);
    }
}

TEST(ExecutablePath, NamesTheRunningProgram) {
    const std::filesystem::path exe = ExecutablePath();
    ASSERT_TRUE(exe.is_absolute()) << exe;
    EXPECT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
    EXPECT_EQ(exe.stem(), "SystemSeamsTest");
}

TEST(InputFile, OpensOnlyARegularFileAndReadsItToTheEnd) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string bytes(100000, 'x');
    ASSERT_TRUE(test::writeBytes(dir.filePath("text.txt"), bytes));
    InputFile file;
    ASSERT_TRUE(file.open(dir.filePath("text.txt")));
    EXPECT_EQ(file.size(), 100000);
    std::string got;
    char buffer[4096];
    for (std::int64_t n; (n = file.read(buffer, sizeof buffer)) > 0;)
        got.append(buffer, std::size_t(n));
    EXPECT_EQ(got, bytes);
    ASSERT_TRUE(file.seek(99998));
    EXPECT_EQ(file.read(buffer, sizeof buffer), 2);

    EXPECT_FALSE(file.open(dir.path()));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.open(dir.filePath("missing.txt")));
    EXPECT_FALSE(file.open({}));
    EXPECT_EQ(file.read(buffer, sizeof buffer), -1);
}

TEST(RegularFile, ReadsAFileAndTellsAFolderAndAMissingFileApart) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::writeBytes(dir.filePath("page.html"), "<p>\r\n"));
    const RegularFileRead read = ReadRegularFile(dir.filePath("page.html"));
    EXPECT_EQ(read.status, RegularFileRead::Read);
    EXPECT_EQ(read.bytes, "<p>\r\n");
    EXPECT_EQ(ReadRegularFile(dir.filePath("missing.html")).status, RegularFileRead::Missing);
    const RegularFileRead folder = ReadRegularFile(dir.path());
    EXPECT_EQ(folder.status, RegularFileRead::NotRegular);
    EXPECT_FALSE(folder.reason.empty());
}

TEST(PageMemory, IsZeroedAndReadsAsZeroesWhereGivenBack) {
    PageMemory memory(64 << 20);
    ASSERT_NE(memory.data(), nullptr);
    const std::size_t grain = memory.grain();
    ASSERT_GT(grain, 0u);
    EXPECT_EQ(memory.data()[0], 0);
    EXPECT_EQ(memory.data()[memory.size() - 1], 0);
    for (std::size_t i = 0; i < 4 * grain; ++i)
        memory.data()[i] = 0xAB;
    // The grains inside the range go; the bytes of the grains it only touches stay.
    memory.release(1, 3 * grain - 2);
    EXPECT_EQ(memory.data()[0], 0xAB);
    EXPECT_EQ(memory.data()[grain], 0);
    EXPECT_EQ(memory.data()[2 * grain - 1], 0);
    EXPECT_EQ(memory.data()[3 * grain - 1], 0xAB);
    memory.data()[grain] = 7; // still writable
    EXPECT_EQ(memory.data()[grain], 7);
    EXPECT_EQ(PageMemory(0).size(), 0u);
}

} // namespace
} // namespace tavrin
