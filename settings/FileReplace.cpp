// The staged replace of the settings files, on POSIX calls: the temporary
// file is created next to its target with O_EXCL, filled, given the old
// file's owner and mode, synced, and renamed over the target at the end.
#include "FileReplace.h"

#include "SettingsError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// The file a path names after following its symbolic links; the links stay.
QString resolveLinks(const QString &path) {
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return target; // a loop: the write below reports it
}

class Staged {
public:
    Staged(const QString &path, const QByteArray &bytes) : path_(path) {
        target_ = resolveLinks(path);
        if (QFileInfo(target_).isSymLink())
            fail(ELOOP);
        const QByteArray targetName = QFile::encodeName(target_);
        struct stat old {};
        const bool exists = ::stat(targetName.constData(), &old) == 0;
        if (exists && S_ISDIR(old.st_mode))
            fail(EISDIR);
        const QFileInfo info(target_);
        for (int attempt = 0; fd_ < 0; ++attempt) {
            temp_ = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                    QStringLiteral(".") +
                    QString::number(QRandomGenerator::global()->generate64(), 36);
            fd_ = ::open(QFile::encodeName(temp_).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt > 100))
                fail(errno);
        }
        const char *p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail(n < 0 ? errno : ENOSPC);
            p += n;
            left -= n;
        }
        if (exists) {
            // Root saving another user's file gives it back to that user;
            // anyone else cannot and keeps the file as theirs.
            if (::fchown(fd_, old.st_uid, old.st_gid) != 0 && errno != EPERM)
                fail(errno);
            if (::fchmod(fd_, old.st_mode & 07777) != 0)
                fail(errno);
        }
        if (::fsync(fd_) != 0 && errno != EINVAL)
            fail(errno);
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0)
            fail(errno);
    }
    ~Staged() { discard(); }
    Staged(const Staged &) = delete;
    Staged &operator=(const Staged &) = delete;

    void commit() {
        if (::rename(QFile::encodeName(temp_).constData(),
                     QFile::encodeName(target_).constData()) != 0)
            fail(errno);
        temp_.clear();
    }

private:
    [[noreturn]] void fail(int error) {
        const QString reason = systemReason(error);
        discard();
        throw SettingsError(path_, reason);
    }
    void discard() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!temp_.isEmpty())
            ::unlink(QFile::encodeName(temp_).constData());
        temp_.clear();
    }

    QString path_;
    QString target_;
    QString temp_;
    int fd_ = -1;
};

} // namespace

void ReplaceFiles(const std::vector<PendingFile> &files) {
    std::vector<std::unique_ptr<Staged>> staged;
    staged.reserve(files.size());
    for (const PendingFile &f : files)
        staged.push_back(std::make_unique<Staged>(f.path, f.bytes));
    for (const auto &s : staged)
        s->commit();
}

} // namespace tavrin
