// Reading the file list's text files line by line: line ends, CRs, Ctrl-Z,
// one encoding per file, buffer boundaries, and files that are not plain
// files.
#include "SourceFile.h"
#include "QtConvert.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavrin {
namespace {

QStringList readAll(SrcFileReader &reader) {
    QStringList lines;
    while (!reader.atEnd())
        lines << toQString(reader.readLine());
    return lines;
}

// Writes `bytes` as the whole of `path`; false when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct LineCase {
    const char *name;
    QByteArray bytes;
    QStringList lines;
};

QString u8(const char *s) {
    return QString::fromUtf8(s);
}

QByteArray utf16(const char16_t *s, bool bigEndian) {
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (; *s; ++s) {
        const char hi = char(*s >> 8), lo = char(*s & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

const LineCase lineCases[] = {
    {"empty", "", {}},
    {"lf", "a\nb\n", {"a", "b"}},
    {"crlf without a last line end", "a\r\nb", {"a", "b"}},
    {"lone cr dropped", "a\rb\r\n", {"ab"}},
    {"cr at the end dropped", "a\r", {"a"}},
    {"empty lines", "a\n\n\r\nb", {"a", "", "", "b"}},
    {"only a line end", "\r\n", {""}},
    {"ctrl-z ends its line and the file",
     "abc\x1A"
     "def\nxyz",
     {"abc"}},
    {"ctrl-z at the start",
     "\x1A"
     "abc\n",
     {}},
    {"ctrl-z after a line end", "a\r\n\x1A\r\nb", {"a"}},
    {"cr before ctrl-z", "a\r\x1A", {"a"}},
    {"shift_jis", "\x82\xA0\x82\xA2\r\n", {u8("あい")}},
    {"utf-8", "\xE6\x97\xA5\xE6\x9C\xAC\n", {u8("日本")}},
    // One encoding for the whole file: a line that would pass as UTF-8 on
    // its own is code page 932 in a code page 932 file ("ﾃｽ" is C3 BD).
    {"code page 932 file with a line valid as utf-8",
     "\xC3\xBD\r\n\x83\x65\x83\x58\x83\x67\r\n",
     {u8("ﾃｽ"), u8("テスト")}},
    {"code page 932 file starting with utf-8 bytes",
     "\xE6\x97\xA5\n\x93\xFA\n",
     {u8("譌･"), u8("日")}},
    {"utf-8 mark", "\xEF\xBB\xBF\xC3\xBD\n\xE6\x97\xA5", {u8("ý"), u8("日")}},
    {"utf-8 mark, bad bytes replaced",
     "\xEF\xBB\xBF"
     "a\x93\xFA\n",
     {u8("a\uFFFD\uFFFD")}},
    {"utf-16le", utf16(u"日本\r\nab\n", false), {u8("日本"), u8("ab")}},
    {"utf-16be",
     utf16(u"日\r本\n\x1A"
           u"x\n",
           true),
     {u8("日本")}},
    // U+0A0D and U+1A0A hold the bytes of CR LF and LF Ctrl-Z.
    {"utf-16 units, not bytes, end lines",
     utf16(u"\x0A0D\x1A0A\n", false),
     {QString::fromUtf16(u"\x0A0D\x1A0A")}},
    {"utf-16 odd last byte dropped", utf16(u"a\nb", false) + "c", {u8("a"), u8("b")}},
    {"utf-16 mark only", utf16(u"", true), {}},
};

class SrcFileLinesTest : public ::testing::TestWithParam<int> {};

// Every case at several buffer sizes, so that line ends and CR LF pairs fall
// across the boundary between two reads.
TEST_P(SrcFileLinesTest, CutsLinesAtEveryBufferSize) {
    const int bufferSize = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const LineCase &c : lineCases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        ASSERT_TRUE(writeFile(path, c.bytes));
        SrcFileReader reader(bufferSize);
        ASSERT_TRUE(reader.open(toPath(path)));
        EXPECT_EQ(readAll(reader), c.lines);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(toQString(reader.readLine()), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, SrcFileLinesTest, ::testing::Values(1, 2, 3, 4096));

// The encoding comes from the file's first 64 KiB and holds for all of it.
TEST(SrcFileReaderTest, TheFilesStartDecidesItsEncoding) {
    const QByteArray ascii(64 * 1024 - 1, 'a');          // the window less one byte
    const QByteArray nihon = "\xE6\x97\xA5\xE6\x9C\xAC"; // 日本 in UTF-8
    const QByteArray sjis = "\x82\xA0\x82\xA2";          // あい in code page 932
    const struct {
        const char *name;
        QByteArray bytes;
        QString lastLine;
    } cases[] = {
        {"utf-8 cut by the window's end", ascii + nihon + "\n" + nihon, u8("日本")},
        {"code page 932 after the window is not looked at", ascii + "\n" + sjis,
         QString(4, QChar(0xFFFD))},
        {"code page 932 inside the window", sjis + "\n" + ascii + "\xC3\xBD",
         QString::fromLatin1(ascii) + u8("ﾃｽ")},
        {"a cut sequence at the file's end is not utf-8", "ab\n\xE6\x97", u8("譌")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        ASSERT_TRUE(writeFile(path, c.bytes));
        SrcFileReader reader;
        ASSERT_TRUE(reader.open(toPath(path)));
        const QStringList lines = readAll(reader);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), c.lastLine);
    }
}

TEST(SrcFileReaderTest, ReadsNoMoreThanTheBufferPerLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20000; ++i)
        f.write("a line of some length\r\n");
    f.close();

    SrcFileReader reader;
    ASSERT_TRUE(reader.open(toPath(path)));
    ASSERT_FALSE(reader.atEnd());
    EXPECT_EQ(toQString(reader.readLine()), QStringLiteral("a line of some length"));
    EXPECT_LE(reader.bytesRead(), SrcFileReader::DefaultBufferSize);
}

TEST(SrcFileReaderTest, HandsOutAnEndlessLineInParts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const qint64 total = SrcFileReader::MaxLineBytes * 2 + 10;
    f.write(QByteArray(total, 'x'));
    f.close();

    SrcFileReader reader;
    ASSERT_TRUE(reader.open(toPath(path)));
    const QStringList lines = readAll(reader);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), SrcFileReader::MaxLineBytes);
    EXPECT_EQ(lines[1].size(), SrcFileReader::MaxLineBytes);
    EXPECT_EQ(lines[2], QString(10, u'x'));
}

TEST(SrcFileReaderTest, RefusesWhatIsNotAPlainFile) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe without a writer would block the display for good.
    const QString paths[] = {fifo, dir.path(), dir.filePath(QStringLiteral("missing.txt")),
                             QString(), QStringLiteral("/dev/zero")};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        SrcFileReader reader;
        EXPECT_FALSE(reader.open(toPath(path)));
        EXPECT_FALSE(reader.isOpen());
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(SrcFileReaderTest, ReadErrorCountsAsTheEnd) {
    // A regular file whose first read fails with an I/O error.
    SrcFileReader reader;
    if (!reader.open("/proc/self/mem"))
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(toQString(reader.readLine()), QString());
}

} // namespace
} // namespace tavrin
