// The per-display lock over flock(2).
#include "DisplayLock.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrin {

DisplayLock::DisplayLock(QString path) : path_(std::move(path)) {}

DisplayLock::~DisplayLock() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

bool DisplayLock::tryAcquire() {
    if (held_)
        return true;
    if (fd_ < 0) {
        fd_ = ::open(QFile::encodeName(path_).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return true;
    }
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
}

QString DisplayLock::pathFor(const QString &folder, const QString &purpose,
                             const QByteArray &display) {
    QString name = QString::fromLocal8Bit(display);
    // The screen number after the display number does not change the display.
    static const QRegularExpression screen(QStringLiteral("(:\\d+)\\.\\d+$"));
    name.replace(screen, QStringLiteral("\\1"));
    if (name.isEmpty())
        name = QStringLiteral("none");
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._:-]"));
    name.replace(unsafe, QStringLiteral("_"));
    name.replace(u':', u'_');
    return QDir(folder).filePath(QStringLiteral("tavrin-%1-display%2.lock").arg(purpose, name));
}

QString DisplayLock::runtimeFolder() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    // The temporary folder is shared between users: one file per user.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavrin-%1").arg(::getuid()));
}

QString DisplayLock::musicPath() {
    const QString folder = runtimeFolder();
    QDir().mkpath(folder);
    return pathFor(folder, QStringLiteral("music"), qgetenv("DISPLAY"));
}

} // namespace tavrin
