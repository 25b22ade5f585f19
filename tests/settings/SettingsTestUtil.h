// Small helpers shared by the settings tests: fixture files, raw byte I/O, a
// file-size limit that makes a write fail part-way, like a full disk, the
// save journals written by hand (JournalTestUtil.h), and the conversions
// between the tests' Qt fixtures and the settings' own types.
#pragma once

#include "JournalTestUtil.h"
#include "QtConvert.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace tavrin::test {

// Bytes and text between Qt's types and the settings' own, unit for unit.
inline std::string stdBytes(const QByteArray &bytes) {
    return bytes.toStdString();
}
inline QByteArray qBytes(std::string_view bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}
inline QString qText(std::u16string_view text) {
    return toQString(text);
}
inline QStringList qList(const std::vector<std::u16string> &list) {
    QStringList out;
    for (const std::u16string &entry : list)
        out << qText(entry);
    return out;
}
inline std::vector<std::u16string> u16List(const QStringList &list) {
    std::vector<std::u16string> out;
    for (const QString &entry : list)
        out.push_back(toU16(entry));
    return out;
}

inline QString fixturePath(const QString &name) {
    return QStringLiteral(TAVRIN_TEST_DATA "/settings/") + name;
}

inline QByteArray readBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

inline QByteArray fixture(const QString &name) {
    return readBytes(fixturePath(name));
}

inline void writeBytes(const QString &path, const QByteArray &bytes) {
    writeFile(path, bytes);
}

// readBytes and writeBytes for a path of the settings' own type (only for
// one: a literal still names a QString).
template <typename Path>
requires std::same_as<Path, std::filesystem::path> QByteArray readBytes(const Path &path) {
    return readBytes(qPath(path));
}
template <typename Path>
requires std::same_as<Path, std::filesystem::path>
void writeBytes(const Path &path, const QByteArray &bytes) {
    writeFile(qPath(path), bytes);
}

// The names in a folder, to see that no temporary file is left behind.
inline QStringList folderEntries(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// While alive, no file of this process may grow beyond `bytes`: writes past
// it fail with EFBIG. Root is bound by it too, unlike file permissions.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace tavrin::test
