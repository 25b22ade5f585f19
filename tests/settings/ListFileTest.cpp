// The list files: line breaks, entries, the encodings they are read and
// written in, the atomic save, and the errors a caller shows.
#include "ListFile.h"

#include "FileReplace.h"
#include "SettingsError.h"
#include "SettingsTestUtil.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tavrin {
namespace {

using test::fixture;
using test::qBytes;
using test::qList;
using test::qText;
using test::readBytes;
using test::stdBytes;
using test::u16List;
using test::writeBytes;

QString text(const char *s, qsizetype n) {
    return QString::fromUtf8(s, n);
}
#define T(lit) text(lit, sizeof(lit) - 1)

// The list files as the settings load reads them and a save writes them:
// the bytes of the text or list, replacing the file (ReplaceFiles).
QString loadText(const QString &path) {
    return qText(LoadTextFile(toPath(path)).text);
}
QStringList loadList(const QString &path) {
    return qList(LoadListFile(toPath(path)).entries);
}
void saveText(const QString &path, const QString &text) {
    ReplaceFiles({{toPath(path), EncodeListFileBytes(toU16(text))}});
}
void saveList(const QString &path, const QStringList &entries) {
    ReplaceFiles({{toPath(path), ListFileBytes(u16List(entries))}});
}

TEST(NormalizeEditorText, EveryLineBreakBecomesCrLfAndNulEndsTheText) {
    const struct {
        QString in, expected;
    } cases[] = {
        {T("a\rb\nc\r\nd"), T("a\r\nb\r\nc\r\nd")},
        {T("a\n"), T("a\r\n")},
        {T("\r\r\n\n"), T("\r\n\r\n\r\n")},
        {T("\n\r"), T("\r\n\r\n")},
        {T("ab\0cd\r\n"), T("ab")},
        {T("\0x"), QString()},
        {QString(), QString()},
        {T("行1\r行2"), T("行1\r\n行2")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qText(NormalizeEditorText(toU16(c.in))), c.expected)
            << ::testing::PrintToString(c.in);
}

// An empty line names no file: it gives no entry, wherever it stands.
TEST(SplitListEntries, CutsAtEachLineBreakAndDropsEmptyLines) {
    const struct {
        QString in;
        QStringList expected;
    } cases[] = {
        {QString(), {}},
        {T("a"), {T("a")}},
        {T("a\r\n"), {T("a")}},
        {T("a\r\nb"), {T("a"), T("b")}},
        {T("a\r\n\r\nb\r\n"), {T("a"), T("b")}},
        {T("a\rb\nc"), {T("a"), T("b"), T("c")}},
        {T("\r\n"), {}},
        {T("\n\r"), {}},
        {T("a\n\r\n"), {T("a")}},
        {T("a\r\r\n"), {T("a")}},
        {T("\r\n\r\na\r\n \r\n"), {T("a"), T(" ")}},
        {T("a\0b\r\nc"), {T("a")}},
        {T("a\r\nb\0"), {T("a"), T("b")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qList(SplitListEntries(toU16(c.in))), c.expected)
            << ::testing::PrintToString(c.in);
}

// What a load could not hold: the rows the dialog keeps a file for unless
// its content is edited.
TEST(DecodeListFile, ReportsWhatItCouldNotHold) {
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList entries;
        unsigned losses;
    } cases[] = {
        {"code page 932", "\x95\x5C.txt\r\n/b\r\n", {T("表.txt"), T("/b")}, LossNone},
        {"UTF-8", "/\xE6\x97\xA5\r\n", {T("/日")}, LossNone},
        {"lone breaks", "/a\r/b\n/c", {T("/a"), T("/b"), T("/c")}, LossNone},
        {"UTF-8 mark", "\xEF\xBB\xBF/\xE6\x97\xA5\r\n", {T("/日")}, LossNone},
        {"UTF-16LE mark", QByteArray("\xFF\xFE/\0a\0\r\0\n\0", 10), {T("/a")}, LossNone},
        {"empty line", "/a\r\n\r\n/b\r\n", {T("/a"), T("/b")}, LossEmptyEntries},
        {"NUL", QByteArray("/a\r\n/b\0/c\r\n", 11), {T("/a"), T("/b")}, LossNul},
        {"UTF-16LE without a mark", QByteArray("/\0a\0\r\0\n\0", 8), {T("/")}, LossNul},
        {"Latin-1", "/caf\xE9.txt\r\n", {T("/caf\uFFFD.txt")}, LossUndecodable},
        {"odd UTF-16 byte", QByteArray("\xFF\xFE/\0a\0b", 7), {T("/a\uFFFD")}, LossUndecodable},
        {"UTF-16 NUL", QByteArray("\xFF\xFE/\0\0\0a\0", 8), {T("/")}, LossNul},
    };
    for (const auto &c : cases) {
        const LoadedListFile loaded = DecodeListFile(stdBytes(c.bytes));
        EXPECT_EQ(qList(loaded.entries), c.entries) << c.name;
        EXPECT_EQ(loaded.losses, c.losses) << c.name;
    }

    // Half a surrogate pair cannot be written back as it was read.
    const LoadedListFile lone = DecodeListFile(std::string("\xFF\xFE/\0\x00\xD8x\0", 8));
    EXPECT_NE(lone.losses & (LossLoneSurrogate | LossUndecodable), 0u);

    // The typed text keeps its empty lines; a NUL still ends it.
    const LoadedListFile typed = DecodeTextFile(std::string("a\r\n\r\nb\0c", 8));
    EXPECT_EQ(qText(typed.text), T("a\r\n\r\nb"));
    EXPECT_EQ(typed.losses, unsigned(LossNul));
}

class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const char *name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir_;
};

const QString kSjisText =
    QStringLiteral("日本語のテキスト\r\n表示①髙\r\nC:\\ﾃｷｽﾄ\\a.txt\r\n\r\nend");
const QStringList kEntries = {QStringLiteral("C:\\ﾃｷｽﾄ\\表.txt"),
                              QStringLiteral("/home/user/日本語.txt"), QString(),
                              QStringLiteral("/tmp/a b.txt")};

TEST_F(ListFileTest, SavesCodePage932ByteForByte) {
    saveText(path("t.T"), kSjisText);
    EXPECT_EQ(readBytes(path("t.T")), fixture(QStringLiteral("sjis_text.T")));
    saveList(path("l.F"), kEntries);
    EXPECT_EQ(readBytes(path("l.F")), fixture(QStringLiteral("entries.F")));

    // An empty text and an empty list are files of length 0.
    saveText(path("e.T"), QString());
    saveList(path("e.F"), {});
    EXPECT_EQ(readBytes(path("e.T")), fixture(QStringLiteral("empty.F")));
    EXPECT_EQ(readBytes(path("e.F")), fixture(QStringLiteral("empty.F")));
    EXPECT_TRUE(QFileInfo::exists(path("e.F")));
}

TEST_F(ListFileTest, LoadsCodePage932AndFilesWithMarks) {
    EXPECT_EQ(loadText(test::fixturePath(QStringLiteral("sjis_text.T"))), kSjisText);
    // The fixture's empty entry is dropped.
    QStringList nonEmpty = kEntries;
    nonEmpty.removeAll(QString());
    EXPECT_EQ(loadList(test::fixturePath(QStringLiteral("entries.F"))), nonEmpty);
    EXPECT_EQ(loadText(test::fixturePath(QStringLiteral("utf16le.T"))),
              QStringLiteral("第一行\r\n😀 한\r\nlast"));
    EXPECT_EQ(loadList(test::fixturePath(QStringLiteral("utf16be.S"))),
              QStringList({QStringLiteral("/music/曲①.mid"), QStringLiteral("/music/b.wav")}));
    EXPECT_EQ(
        loadList(test::fixturePath(QStringLiteral("utf8bom.F"))),
        QStringList({QStringLiteral("/home/ユーザー/a.txt"), QStringLiteral("/home/x/한.txt")}));
    EXPECT_TRUE(loadList(test::fixturePath(QStringLiteral("empty.F"))).isEmpty());
    EXPECT_TRUE(loadText(path("missing.T")).isEmpty());
    EXPECT_TRUE(loadList(path("missing.F")).isEmpty());

    // A text read with a mark is written back in code page 932 without one.
    writeBytes(path("mark.T"), "\xEF\xBB\xBF" + QStringLiteral("ユーザー\nabc").toUtf8());
    saveText(path("back.T"), loadText(path("mark.T")));
    EXPECT_EQ(readBytes(path("back.T")), QByteArray("\x83\x86\x81\x5B\x83\x55\x81\x5B\r\nabc"));
}

TEST_F(ListFileTest, TextCodePage932CannotHoldSurvivesASaveAndALoad) {
    saveText(path("u.T"), QStringLiteral("emoji 😀\r\n한국어"));
    EXPECT_EQ(readBytes(path("u.T")), fixture(QStringLiteral("unicode.T")));

    const QString texts[] = {
        QStringLiteral("emoji 😀\r\n한국어"),
        QStringLiteral("¥1000 and ‾"), // would come back as "\" and "~"
        QStringLiteral("ﾃｩ"),          // its CP932 bytes read as UTF-8 "é"
        QString(5000, u'長') + QStringLiteral("\r\n"),
    };
    for (const QString &t : texts) {
        saveText(path("t.T"), t);
        EXPECT_EQ(loadText(path("t.T")), t);
        const QStringList entries = qList(SplitListEntries(toU16(t)))
                                    << QStringLiteral("/tmp/x.txt");
        ASSERT_FALSE(entries.contains(QString()));
        saveList(path("l.F"), entries);
        EXPECT_EQ(loadList(path("l.F")), entries);
    }
}

TEST_F(ListFileTest, AnUnreadableListFileIsReportedWithItsName) {
    // Root reads any file, so a folder stands in for a file that cannot be read.
    const QString p = path("tavrin.F");
    ASSERT_TRUE(QDir().mkdir(p));
    for (int kind = 0; kind < 2; ++kind) {
        try {
            if (kind == 0)
                loadList(p);
            else
                loadText(p);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(toQString(e.fileName()), p);
            EXPECT_EQ(e.reason(), strerror(EISDIR));
            EXPECT_EQ(QString::fromStdString(e.message()),
                      p + QStringLiteral(": ") + QString::fromStdString(e.reason()));
            EXPECT_NE(std::string(e.what()).find(p.toStdString()), std::string::npos);
        }
    }
}

TEST_F(ListFileTest, AFailedSaveNamesTheFileAndKeepsTheOldOne) {
    writeBytes(path("file"), "x");
    ASSERT_TRUE(QDir().mkdir(path("folder.F")));
    const char *targets[] = {"no-such-folder/tavrin.F", "file/tavrin.F", "folder.F"};
    for (const char *name : targets) {
        try {
            saveList(path(name), kEntries);
            ADD_FAILURE() << "no error for " << name;
        } catch (const SettingsError &e) {
            EXPECT_EQ(toQString(e.fileName()), path(name));
            EXPECT_FALSE(e.reason().empty()) << name;
        }
    }

    // Cut off part-way, as on a full disk: the old list stays, no temporary file.
    const QByteArray old = fixture(QStringLiteral("entries.F"));
    writeBytes(path("tavrin.F"), old);
    const QStringList before = test::folderEntries(dir_.path());
    {
        test::FileSizeLimit limit(100);
        EXPECT_THROW(saveText(path("tavrin.F"), QString(1000, u'a')), SettingsError);
    }
    EXPECT_EQ(readBytes(path("tavrin.F")), old);
    EXPECT_EQ(test::folderEntries(dir_.path()), before);
}

TEST_F(ListFileTest, ASaveReplacesTheFileAndKeepsItsPermissions) {
    const QString p = path("tavrin.S");
    writeBytes(p, QByteArray(10000, 'o'));
    const QFileDevice::Permissions perms =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(p, perms));
    saveList(p, {QStringLiteral("/a.wav")});
    EXPECT_EQ(readBytes(p), QByteArray("/a.wav\r\n"));
    // Owner, group and others; the "user" bits depend on who runs the test.
    EXPECT_EQ(QFile::permissions(p) & 0xF0FF, perms);
    EXPECT_EQ(test::folderEntries(dir_.path()), QStringList({QStringLiteral("tavrin.S")}));

    // A list file that is a symbolic link is written through the link.
    ASSERT_TRUE(QFile::link(p, path("link.S")));
    saveList(path("link.S"), {QStringLiteral("/b.wav")});
    EXPECT_TRUE(QFileInfo(path("link.S")).isSymLink());
    EXPECT_EQ(readBytes(p), QByteArray("/b.wav\r\n"));
}

TEST_F(ListFileTest, OddFilesNeverStopAReader) {
    QByteArray lines;
    for (int i = 0; i < 100000; ++i)
        lines += "/p/" + QByteArray::number(i) + "\r\n";
    writeBytes(path("many.F"), lines);
    const QStringList many = loadList(path("many.F"));
    ASSERT_EQ(many.size(), 100000);
    EXPECT_EQ(many.back(), QStringLiteral("/p/99999"));

    writeBytes(path("long.T"), QByteArray(1 << 20, 'w') + "\nx");
    const QString longText = loadText(path("long.T"));
    EXPECT_EQ(longText.size(), (1 << 20) + 3);
    EXPECT_TRUE(longText.endsWith(QStringLiteral("\r\nx")));

    // Invalid Shift_JIS: the bad bytes become U+FFFD, the line breaks stay.
    writeBytes(path("bad.F"), "\x82\xA0\x81\r\n\x80\xFD\n\x82");
    EXPECT_EQ(loadList(path("bad.F")),
              QStringList({QStringLiteral("あ\uFFFD"), QStringLiteral("\uFFFD\uFFFD"),
                           QStringLiteral("\uFFFD")}));

    // A NUL byte ends the text: UTF-8 before it stays UTF-8 whatever follows.
    writeBytes(path("nul.T"), "\xE6\x97\xA5\r\n\0\x82\xFF junk");
    EXPECT_EQ(loadText(path("nul.T")), QStringLiteral("日\r\n"));

    QByteArray noise(1 << 20, '\0');
    QRandomGenerator rng(3);
    for (char &b : noise)
        b = char(rng.bounded(1, 256)); // no NUL, so the whole megabyte is read
    for (const QByteArray &mark : {QByteArray(), QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF"),
                                   QByteArray("\xEF\xBB\xBF")}) {
        writeBytes(path("noise.F"), mark + noise);
        const QStringList entries = loadList(path("noise.F"));
        EXPECT_FALSE(entries.isEmpty());
        EXPECT_LE(loadText(path("noise.F")).size(), 2 * noise.size());
    }
}

} // namespace
} // namespace tavrin
