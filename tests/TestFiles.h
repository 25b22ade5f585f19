// Whole files as bytes, for the tests that write their input files and read
// back what the code under test wrote.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <concepts>
#include <filesystem>

namespace tavrin::test {

// Writes `bytes` as the whole of `path`; a file that cannot be written fails
// the test.
inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// The bytes of `path`, or "<missing>" when it cannot be read, so that a
// comparison shows a missing file apart from an empty one.
inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A path of the settings' own type as Qt names it, and back.
inline QString qPath(const std::filesystem::path &path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}
inline std::filesystem::path fsPath(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

// writeFile and readFile for such a path (only for one: a literal still
// names a QString).
template <typename Path>
requires std::same_as<Path, std::filesystem::path>
void writeFile(const Path &path, const QByteArray &bytes) {
    writeFile(qPath(path), bytes);
}
template <typename Path>
requires std::same_as<Path, std::filesystem::path> QByteArray readFile(const Path &path) {
    return readFile(qPath(path));
}

// Copies the built tavrin and its two modules (the sound and the settings
// dialog) into `folder`, as a copy of tavrin in a folder of its own holds
// them; returns the executable's path. A file that cannot be copied fails
// the test.
inline QString copyTavrin(const QString &folder,
                          const QString &exeName = QStringLiteral("tavrin")) {
    const QString exe = folder + u'/' + exeName;
    EXPECT_TRUE(QFile::copy(QStringLiteral(TAVRIN_EXE), exe));
    EXPECT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOUND_MODULE),
                            folder + QStringLiteral("/tavrin-sound.so")));
    EXPECT_TRUE(QFile::copy(QStringLiteral(TAVRIN_DIALOG_MODULE),
                            folder + QStringLiteral("/tavrin-dialog.so")));
    return exe;
}

} // namespace tavrin::test
