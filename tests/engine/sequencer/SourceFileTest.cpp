// Reading the file list's text files line by line: line ends, CRs, Ctrl-Z,
// one encoding per file, buffer boundaries, and files that are not plain
// files.
#include "SourceFile.h"
#include "TempDir.h"
#include "U16Printers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace tavrin {
namespace {

using Lines = std::vector<std::u16string>;
using test::TempDir;
using test::writeBytes;

Lines readAll(SrcFileReader &reader) {
    Lines lines;
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

struct LineCase {
    const char *name;
    std::string bytes;
    Lines lines;
};

std::string utf16(const char16_t *s, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (; *s; ++s) {
        const char hi = char(*s >> 8), lo = char(*s & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

const LineCase lineCases[] = {
    {"empty", "", {}},
    {"lf", "a\nb\n", {u"a", u"b"}},
    {"crlf without a last line end", "a\r\nb", {u"a", u"b"}},
    {"lone cr dropped", "a\rb\r\n", {u"ab"}},
    {"cr at the end dropped", "a\r", {u"a"}},
    {"empty lines", "a\n\n\r\nb", {u"a", u"", u"", u"b"}},
    {"only a line end", "\r\n", {u""}},
    {"ctrl-z ends its line and the file",
     "abc\x1A"
     "def\nxyz",
     {u"abc"}},
    {"ctrl-z at the start",
     "\x1A"
     "abc\n",
     {}},
    {"ctrl-z after a line end", "a\r\n\x1A\r\nb", {u"a"}},
    {"cr before ctrl-z", "a\r\x1A", {u"a"}},
    {"shift_jis", "\x82\xA0\x82\xA2\r\n", {u"あい"}},
    {"utf-8", "\xE6\x97\xA5\xE6\x9C\xAC\n", {u"日本"}},
    // One encoding for the whole file: a line that would pass as UTF-8 on
    // its own is code page 932 in a code page 932 file ("ﾃｽ" is C3 BD).
    {"code page 932 file with a line valid as utf-8",
     "\xC3\xBD\r\n\x83\x65\x83\x58\x83\x67\r\n",
     {u"ﾃｽ", u"テスト"}},
    {"code page 932 file starting with utf-8 bytes", "\xE6\x97\xA5\n\x93\xFA\n", {u"譌･", u"日"}},
    {"utf-8 mark", "\xEF\xBB\xBF\xC3\xBD\n\xE6\x97\xA5", {u"ý", u"日"}},
    {"utf-8 mark, bad bytes replaced",
     "\xEF\xBB\xBF"
     "a\x93\xFA\n",
     {u"a\uFFFD\uFFFD"}},
    {"utf-16le", utf16(u"日本\r\nab\n", false), {u"日本", u"ab"}},
    {"utf-16be",
     utf16(u"日\r本\n\x1A"
           u"x\n",
           true),
     {u"日本"}},
    // U+0A0D and U+1A0A hold the bytes of CR LF and LF Ctrl-Z.
    {"utf-16 units, not bytes, end lines", utf16(u"\x0A0D\x1A0A\n", false), {u"\x0A0D\x1A0A"}},
    {"utf-16 odd last byte dropped", utf16(u"a\nb", false) + "c", {u"a", u"b"}},
    {"utf-16 mark only", utf16(u"", true), {}},
};

class SrcFileLinesTest : public ::testing::TestWithParam<int> {};

// Every case at several buffer sizes, so that line ends and CR LF pairs fall
// across the boundary between two reads.
TEST_P(SrcFileLinesTest, CutsLinesAtEveryBufferSize) {
    const int bufferSize = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const LineCase &c : lineCases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir.filePath("f.txt");
        ASSERT_TRUE(writeBytes(path, c.bytes));
        SrcFileReader reader(bufferSize);
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(readAll(reader), c.lines);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(reader.readLine(), u"");
    }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, SrcFileLinesTest, ::testing::Values(1, 2, 3, 4096));

// The encoding comes from the file's first 64 KiB and holds for all of it.
TEST(SrcFileReaderTest, TheFilesStartDecidesItsEncoding) {
    const std::string ascii(64 * 1024 - 1, 'a');          // the window less one byte
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC"; // 日本 in UTF-8
    const std::string sjis = "\x82\xA0\x82\xA2";          // あい in code page 932
    const struct {
        const char *name;
        std::string bytes;
        std::u16string lastLine;
    } cases[] = {
        {"utf-8 cut by the window's end", ascii + nihon + "\n" + nihon, u"日本"},
        {"code page 932 after the window is not looked at", ascii + "\n" + sjis,
         std::u16string(4, u'\uFFFD')},
        {"code page 932 inside the window", sjis + "\n" + ascii + "\xC3\xBD",
         std::u16string(ascii.begin(), ascii.end()) + u"ﾃｽ"},
        {"a cut sequence at the file's end is not utf-8", "ab\n\xE6\x97", u"譌"},
    };
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir.filePath("f.txt");
        ASSERT_TRUE(writeBytes(path, c.bytes));
        SrcFileReader reader;
        ASSERT_TRUE(reader.open(path));
        const Lines lines = readAll(reader);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.lastLine);
    }
}

TEST(SrcFileReaderTest, ReadsNoMoreThanTheBufferPerLine) {
    TempDir dir;
    const std::filesystem::path path = dir.filePath("big.txt");
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "a line of some length\r\n";
    ASSERT_TRUE(writeBytes(path, bytes));

    SrcFileReader reader;
    ASSERT_TRUE(reader.open(path));
    ASSERT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), u"a line of some length");
    EXPECT_LE(reader.bytesRead(), SrcFileReader::DefaultBufferSize);
}

TEST(SrcFileReaderTest, HandsOutAnEndlessLineInParts) {
    TempDir dir;
    const std::filesystem::path path = dir.filePath("long.txt");
    const std::int64_t total = SrcFileReader::MaxLineBytes * 2 + 10;
    ASSERT_TRUE(writeBytes(path, std::string(std::size_t(total), 'x')));

    SrcFileReader reader;
    ASSERT_TRUE(reader.open(path));
    const Lines lines = readAll(reader);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::int64_t(lines[0].size()), SrcFileReader::MaxLineBytes);
    EXPECT_EQ(std::int64_t(lines[1].size()), SrcFileReader::MaxLineBytes);
    EXPECT_EQ(lines[2], std::u16string(10, u'x'));
}

TEST(SrcFileReaderTest, RefusesWhatIsNotAPlainFile) {
    TempDir dir;
#ifdef _WIN32
    // A named pipe that no one writes, and the null device.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\tavrin-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                         0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::filesystem::path fifo = pipeName, device = "NUL";
#else
    const std::filesystem::path fifo = dir.filePath("pipe"), device = "/dev/zero";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    // Opening a pipe without a writer would block the display for good.
    const std::filesystem::path paths[] = {fifo, dir.path(), dir.filePath("missing.txt"),
                                           std::filesystem::path(), device};
    for (const std::filesystem::path &path : paths) {
        SCOPED_TRACE(path.string());
        SrcFileReader reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_FALSE(reader.isOpen());
        EXPECT_TRUE(reader.atEnd());
    }
#ifdef _WIN32
    CloseHandle(pipe);
#endif
}

TEST(SrcFileReaderTest, ReadErrorCountsAsTheEnd) {
    // A regular file whose first read fails with an I/O error.
    SrcFileReader reader;
    if (!reader.open("/proc/self/mem"))
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), u"");
}

} // namespace
} // namespace tavrin
