// Small helpers shared by the settings tests: fixture files, raw byte I/O, a
// file-size limit that makes a write fail part-way, like a full disk, and save
// journals written by hand.
#pragma once

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace tavrin::test {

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

// CRC-32 bit by bit (reflected 0x04C11DB7), to write journals by hand.
inline std::uint32_t referenceCrc(const std::string &bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) {
        c ^= static_cast<unsigned char>(b);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A save journal around `body` (its entry lines), with a header that fits.
inline std::string journalAround(const std::string &body, std::size_t entries) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", referenceCrc(body));
    return "tavrin-save 2 " + std::to_string(entries) + ' ' + std::to_string(body.size()) + ' ' +
           crc + '\n' + body + "end\n";
}

} // namespace tavrin::test
