// The journalled replace of the settings files. This file is the settings
// layer's one place of POSIX file calls (open flags, link, rename, fchown,
// flock): the other settings files go through Qt.
//
// A save runs in four steps under an advisory lock on the settings folder:
//  1. prepare: each file gets a temporary beside it (created 0600 or with
//     its final mode, given the old file's owner and mode before a byte is
//     written, synced), or, when it must stay the same file, is opened for
//     writing and its old bytes read;
//  2. journal: the old contents are kept (a hard link to a replaced file, a
//     copy of a file written in place), and a record of the commit is
//     renamed into the folder as ".tavrin-save.journal";
//  3. commit: the temporaries are renamed over their files, the in-place
//     files written;
//  4. the journal is removed (the commit point), then the kept contents.
// A failure in step 3 puts back what step 3 changed; a kill leaves the
// journal, and RecoverInterruptedSave undoes the commit it records.
#include "FileReplace.h"

#include "SettingsError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

// Every file a save makes in a folder starts with this; anything so named
// that no journal lists is a leftover of an interrupted save.
const QString kOurPrefix = QStringLiteral(".tavrin-save.");
const QString kJournalName = QStringLiteral(".tavrin-save.journal");
const QByteArray kJournalHeader = "tavrin-save 1";

QString systemReason(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

[[noreturn]] void fail(const QString &path, int error) {
    throw SettingsError(path, systemReason(error));
}

QByteArray nativeName(const QString &path) {
    return QFile::encodeName(path);
}

int errnoOr(bool ok) {
    return ok ? 0 : errno;
}

int removeFile(const QString &path) {
    if (::unlink(nativeName(path).constData()) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

bool pathExists(const QString &path) {
    struct stat st {};
    return ::lstat(nativeName(path).constData(), &st) == 0;
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd &operator=(Fd &&other) noexcept {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // close() with its result, for a file whose last write must be seen.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

int writeAllAt(int fd, const QByteArray &bytes) {
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(left), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        p += n;
        at += n;
        left -= n;
    }
    return 0;
}

int readAll(int fd, QByteArray &out) {
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        out.append(buffer, n);
    }
}

// Makes an open file hold exactly `bytes`, synced.
int overwrite(int fd, const QByteArray &bytes) {
    if (const int e = writeAllAt(fd, bytes))
        return e;
    if (::ftruncate(fd, off_t(bytes.size())) != 0)
        return errno;
    if (::fsync(fd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

int syncFolder(const QString &folder) {
    const Fd dir(::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return errno;
    return ::fsync(dir.get()) != 0 && errno != EINVAL ? errno : 0;
}

// Creates a file of ours beside `target` with O_EXCL under a fresh name.
Fd createOurFile(const QString &target, const char *kind, mode_t mode, QString &made, int &error) {
    const QFileInfo info(target);
    for (int attempt = 0;; ++attempt) {
        made = info.absolutePath() + QLatin1Char('/') + kOurPrefix + info.fileName() +
               QLatin1Char('.') + QLatin1String(kind) + QLatin1Char('-') +
               QString::number(QRandomGenerator::global()->generate64(), 36);
        Fd fd(::open(nativeName(made).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd.valid() || errno != EEXIST || attempt > 100) {
            error = fd.valid() ? 0 : errno;
            if (!fd.valid())
                made.clear();
            return fd;
        }
    }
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
    return target; // a loop: preparing the file reports it
}

// The advisory lock of one save per settings folder: flock on the folder
// itself, which needs no file to be made there.
class FolderLock {
public:
    explicit FolderLock(const QString &folder)
        : fd_(::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_.valid() && ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            busy_ = errno == EWOULDBLOCK;
            fd_.reset();
        }
    }
    // Another process holds the lock.
    bool busy() const { return busy_; }

private:
    Fd fd_;
    bool busy_ = false;
};

// One file of a save, as the journal records it.
struct Entry {
    enum Kind : char {
        Replaced = 'R', // an existing file replaced by renaming; backup is a link to it
        Created = 'C',  // a new file made by renaming
        InPlace = 'I',  // written in place; backup is a copy of its old bytes, when
                        // the folder allows one
    };
    Kind kind = Created;
    QString path;   // as the caller named it, for messages
    QString target; // the file written, after symbolic links
    QString temp;
    QString backup;

    // Only while a save runs:
    QByteArray bytes;
    QByteArray old; // InPlace: the old bytes
    Fd file;        // InPlace: the target, open for writing
    bool changed = false;
};

QByteArray journalText(const std::vector<std::unique_ptr<Entry>> &entries) {
    QByteArray text = kJournalHeader + '\n';
    for (const auto &e : entries) {
        text += char(e->kind);
        for (const QString *s : {&e->target, &e->temp, &e->backup})
            text += '\t' + s->toUtf8().toPercentEncoding();
        text += '\n';
    }
    return text + "end\n";
}

// The entries of a complete journal; false for anything else.
bool parseJournal(const QByteArray &text, std::vector<std::unique_ptr<Entry>> &entries) {
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines.first() != kJournalHeader || lines.last() != "" ||
        lines[lines.size() - 2] != "end")
        return false;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 4 || fields[0].size() != 1 || !QByteArray("RCI").contains(fields[0]))
            return false;
        auto e = std::make_unique<Entry>();
        e->kind = Entry::Kind(fields[0][0]);
        QString *to[] = {&e->target, &e->temp, &e->backup};
        for (int f = 0; f < 3; ++f)
            *to[f] = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[f + 1]));
        e->path = e->target;
        entries.push_back(std::move(e));
    }
    return true;
}

// Puts one file back as it was before the save. `recovering`: after a kill,
// when what the save changed is known only from the files themselves.
// Returns 0 or the errno of the step that failed; safe to repeat.
int undo(Entry &e, bool recovering) {
    switch (e.kind) {
    case Entry::Replaced:
        // The backup is the old file itself: renaming it back restores its
        // bytes, owner and mode (a no-op when the temporary never replaced it).
        if (pathExists(e.backup) &&
            ::rename(nativeName(e.backup).constData(), nativeName(e.target).constData()) != 0)
            return errno;
        if (const int err = removeFile(e.backup))
            return err;
        return removeFile(e.temp);
    case Entry::Created:
        if ((e.changed || (recovering && !pathExists(e.temp))))
            return removeFile(e.target);
        return removeFile(e.temp);
    case Entry::InPlace:
        if (e.changed || recovering) {
            QByteArray old = e.old;
            if (recovering) {
                if (e.backup.isEmpty() || !pathExists(e.backup))
                    return 0; // nothing kept: the file stays as the kill left it
                const Fd in(::open(nativeName(e.backup).constData(), O_RDONLY | O_CLOEXEC));
                if (!in.valid())
                    return errno;
                if (const int err = readAll(in.get(), old))
                    return err;
            }
            Fd own;
            int fd = e.file.get();
            if (!e.file.valid()) {
                own = Fd(::open(nativeName(e.target).constData(),
                                O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
                if (!own.valid())
                    return errno;
                fd = own.get();
            }
            if (const int err = overwrite(fd, old))
                return err;
        }
        return e.backup.isEmpty() ? 0 : removeFile(e.backup);
    }
    return 0;
}

// Undoes the journal's commit, if any, and removes what interrupted saves
// left; the caller holds the folder's lock.
void recoverLocked(const QString &folder) {
    const QString journal = folder + QLatin1Char('/') + kJournalName;
    QFile file(journal);
    if (file.exists()) {
        std::vector<std::unique_ptr<Entry>> entries;
        if (!file.open(QIODevice::ReadOnly))
            throw SettingsError(journal, file.errorString());
        // A journal that is not whole was never renamed into place by a save.
        if (parseJournal(file.read(1 << 20), entries)) {
            std::set<QString> folders;
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                if (const int err = undo(**it, true))
                    throw SettingsError((*it)->target,
                                        systemReason(err) +
                                            QStringLiteral(" (putting back the file an "
                                                           "interrupted save had replaced)"));
                folders.insert(QFileInfo((*it)->target).absolutePath());
            }
            for (const QString &f : folders)
                syncFolder(f);
        }
        if (const int err = removeFile(journal))
            fail(journal, err);
    }
    const QStringList strays = QDir(folder).entryList({kOurPrefix + QLatin1Char('*')},
                                                      QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : strays)
        removeFile(folder + QLatin1Char('/') + name);
}

class Commit {
public:
    Commit(const QString &folder, const ReplaceFault &fault) : folder_(folder), fault_(fault) {}
    ~Commit() {
        if (!finished_)
            discard();
    }
    Commit(const Commit &) = delete;
    Commit &operator=(const Commit &) = delete;

    void prepare(const PendingFile &f) {
        // Listed first, so that a failure below removes what it made.
        Entry &e = *entries_.emplace_back(std::make_unique<Entry>());
        e.path = f.path;
        e.bytes = f.bytes;
        e.target = resolveLinks(f.path);
        if (QFileInfo(e.target).isSymLink())
            fail(f.path, ELOOP);
        struct stat old {};
        const bool exists = ::stat(nativeName(e.target).constData(), &old) == 0;
        if (exists && S_ISDIR(old.st_mode))
            fail(f.path, EISDIR);
        e.kind = exists ? Entry::Replaced : Entry::Created;
        // Another hard link would keep the old bytes if the file were replaced.
        if (exists && old.st_nlink > 1)
            e.kind = Entry::InPlace;
        else
            stageTemporary(e, exists ? &old : nullptr);
        if (e.kind == Entry::InPlace)
            openInPlace(e);
    }

    void run() {
        keepOldContents();
        writeJournal();
        for (const auto &e : entries_) {
            int err = 0;
            if (e->kind == Entry::InPlace) {
                err = step(ReplaceStep::WriteInPlace, e->path);
                if (!err) {
                    e->changed = true; // even a failed write may have changed it
                    err = overwrite(e->file.get(), e->bytes);
                }
            } else {
                err = step(ReplaceStep::Rename, e->path);
                if (!err)
                    err = errnoOr(::rename(nativeName(e->temp).constData(),
                                           nativeName(e->target).constData()) == 0);
                e->changed = err == 0;
            }
            if (err)
                rollBack(*e, err);
        }
        std::set<QString> folders;
        for (const auto &e : entries_)
            folders.insert(QFileInfo(e->target).absolutePath());
        for (const QString &f : folders)
            syncFolder(f);
        // The commit point: from here on the new files stay.
        finished_ = true;
        if (!journal_.isEmpty())
            removeFile(journal_);
        syncFolder(folder_);
        for (const auto &e : entries_)
            if (!e->backup.isEmpty())
                removeFile(e->backup);
    }

private:
    int step(ReplaceStep s, const QString &path) const { return fault_ ? fault_(s, path) : 0; }

    // The temporary with the new bytes; the entry turns InPlace when the
    // folder refuses a new file or the old owner cannot be kept.
    void stageTemporary(Entry &e, const struct stat *old) {
        int err = step(ReplaceStep::CreateTemporary, e.path);
        Fd fd;
        if (!err)
            fd = createOurFile(e.target, "new", old ? 0600 : 0666, e.temp, err);
        if (err) {
            if (old && (err == EACCES || err == EPERM)) {
                e.kind = Entry::InPlace;
                return;
            }
            fail(e.path, err);
        }
        if (old) {
            // Root saving another user's file gives it back to that user;
            // anyone else who cannot writes the file in place, so it stays theirs.
            err = step(ReplaceStep::KeepOwner, e.path);
            if (!err)
                err = errnoOr(::fchown(fd.get(), old->st_uid, old->st_gid) == 0);
            if (err == EPERM) {
                removeFile(e.temp);
                e.temp.clear();
                e.kind = Entry::InPlace;
                return;
            }
            if (err || ::fchmod(fd.get(), old->st_mode & 07777) != 0)
                fail(e.path, err ? err : errno);
        }
        err = step(ReplaceStep::WriteTemporary, e.path);
        if (!err)
            err = writeAllAt(fd.get(), e.bytes);
        if (!err && ::fsync(fd.get()) != 0 && errno != EINVAL)
            err = errno;
        if (!err)
            err = fd.close();
        if (err)
            fail(e.path, err);
    }

    void openInPlace(Entry &e) {
        e.file = Fd(
            ::open(nativeName(e.target).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!e.file.valid())
            fail(e.path, errno);
        struct stat st {};
        if (::fstat(e.file.get(), &st) != 0)
            fail(e.path, errno);
        if (!S_ISREG(st.st_mode))
            throw SettingsError(e.path, QStringLiteral("not a regular file"));
        if (const int err = readAll(e.file.get(), e.old))
            fail(e.path, err);
    }

    void keepOldContents() {
        for (const auto &e : entries_) {
            if (e->kind == Entry::Replaced) {
                QString made;
                int err = 0;
                createOurFile(e->target, "old", 0600, made, err);
                if (err)
                    fail(e->path, err);
                removeFile(made);
                if (::link(nativeName(e->target).constData(), nativeName(made).constData()) == 0) {
                    e->backup = made;
                    continue;
                }
                // A file system without hard links (or one that refuses this
                // one): the file is written in place and its bytes kept as a copy.
                removeFile(e->temp);
                e->temp.clear();
                e->kind = Entry::InPlace;
                openInPlace(*e);
            }
            if (e->kind == Entry::InPlace) {
                // A folder that refuses new files keeps the old bytes only here,
                // in memory.
                int err = 0;
                Fd fd = createOurFile(e->target, "old", 0600, e->backup, err);
                if (err == EACCES || err == EPERM || err == EROFS)
                    continue;
                if (!err)
                    err = writeAllAt(fd.get(), e->old);
                if (!err && ::fsync(fd.get()) != 0 && errno != EINVAL)
                    err = errno;
                if (!err)
                    err = fd.close();
                if (err)
                    fail(e->path, err);
            }
        }
    }

    void writeJournal() {
        const QString name = folder_ + QLatin1Char('/') + kJournalName;
        QString temp;
        int err = 0;
        Fd fd = createOurFile(name, "new", 0600, temp, err);
        // Without a journal an interrupted save cannot be undone; a failure
        // is still undone here.
        if (err == EACCES || err == EPERM || err == EROFS)
            return;
        journalTemp_ = temp;
        if (!err)
            err = writeAllAt(fd.get(), journalText(entries_));
        if (!err && ::fsync(fd.get()) != 0 && errno != EINVAL)
            err = errno;
        if (!err)
            err = fd.close();
        if (!err)
            err =
                errnoOr(::rename(nativeName(temp).constData(), nativeName(name).constData()) == 0);
        if (err)
            fail(name, err);
        journalTemp_.clear();
        journal_ = name;
        syncFolder(folder_);
    }

    [[noreturn]] void rollBack(const Entry &failed, int error) {
        QString message = systemReason(error);
        bool restored = true;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (const int err = undo(**it, false)) {
                restored = false;
                message += QStringLiteral("; %1 could not be put back (%2)")
                               .arg((*it)->path, systemReason(err));
            }
        }
        if (restored) {
            finished_ = true;
            if (!journal_.isEmpty())
                removeFile(journal_);
        } else {
            // The journal stays, and the next start tries again.
            finished_ = true;
        }
        throw SettingsError(failed.path, message);
    }

    // Before the commit: nothing but our own files changed.
    void discard() {
        for (const auto &e : entries_) {
            if (!e->temp.isEmpty())
                removeFile(e->temp);
            if (!e->backup.isEmpty())
                removeFile(e->backup);
        }
        if (!journalTemp_.isEmpty())
            removeFile(journalTemp_);
        if (!journal_.isEmpty())
            removeFile(journal_);
    }

    QString folder_;
    const ReplaceFault &fault_;
    std::vector<std::unique_ptr<Entry>> entries_;
    QString journal_;
    QString journalTemp_;
    bool finished_ = false;
};

} // namespace

void ReplaceFiles(const std::vector<PendingFile> &files, const ReplaceFault &fault) {
    if (files.empty())
        return;
    const QString folder = QFileInfo(files.front().path).absolutePath();
    const FolderLock lock(folder);
    if (lock.busy())
        throw SettingsError(folder, QStringLiteral("another save of these settings is running; "
                                                   "nothing was saved"));
    recoverLocked(folder);
    Commit commit(folder, fault);
    for (const PendingFile &f : files)
        commit.prepare(f);
    commit.run();
}

void RecoverInterruptedSave(const QString &folder) {
    if (!QFileInfo(folder).isDir())
        return;
    const FolderLock lock(folder);
    if (!lock.busy())
        recoverLocked(folder);
}

} // namespace tavrin
