// The per-display lock over flock(2).
#include "DisplayLock.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

// The path is fixed here; fd_ and held_ change only in tryAcquire. fd_ leaves -1 at the first
// successful open and stays open until destruction, and held_ never goes back to false once flock
// has succeeded.
DisplayLock::DisplayLock(QString path) : path_(std::move(path)) {}

DisplayLock::~DisplayLock() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

bool DisplayLock::tryAcquire() {
    // With an empty path, or when the open below fails, the answer is true but held_ stays false,
    // so held() tells a real lock from a missing one.
    if (held_ || path_.isEmpty())
        return true;
    if (fd_ < 0) {
        // The lock belongs to the open file description: without O_CLOEXEC, a program started from
        // here could inherit the descriptor and keep the lock after this process ends.
        fd_ = ::open(QFile::encodeName(path_).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return true;
    }
    // LOCK_NB answers at once instead of waiting. After a refusal fd_ stays open, so a later call
    // only repeats the flock.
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
    // The pattern above lets colons through; they are replaced here. For "music", ":0.1" becomes
    // ":0", then "_0", giving "tavrin-music-display_0.lock".
    name.replace(u':', u'_');
    return QDir(folder).filePath(QStringLiteral("tavrin-%1-display%2.lock").arg(purpose, name));
}

QString DisplayLock::runtimeFolder() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    // The temporary folder is shared between users: one folder per user, and
    // only one that nobody else could have made or can enter.
    QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("tavrin-%1").arg(::getuid()));
    QString why;
    if (PrivateFolder(own, &why))
        return own;
    static bool told = false;
    if (!told)
        std::fprintf(stderr, "tavrin: %s: %s; the music plays without its lock\n", qPrintable(own),
                     qPrintable(why));
    told = true;
    return {};
}

QString DisplayLock::musicPath() {
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return {};
    return pathFor(folder, QStringLiteral("music"), qgetenv("DISPLAY"));
}

bool DisplayLock::PrivateFolder(const QString &path, QString *why) {
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    // A folder left by an earlier run is expected, so EEXIST goes on to the checks below.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(QString::fromLocal8Bit(strerror(errno)));
    // Checked on the folder opened, so that one swapped in after a look at
    // the path is not taken.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == ELOOP || errno == ENOTDIR
                          ? QStringLiteral("not a folder (a symbolic link or a file)")
                          : QString::fromLocal8Bit(strerror(errno)));
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!read || !S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("not a folder"));
    if (st.st_uid != ::getuid())
        return refuse(QStringLiteral("owned by another user"));
    // The mask keeps the set-id and sticky bits too, so 01700 is refused as well as 0755, which
    // the reason shows as "mode 0755".
    if ((st.st_mode & 07777) != 0700)
        return refuse(QStringLiteral("open to other users (mode %1)")
                          .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return true;
}

} // namespace tavrin
