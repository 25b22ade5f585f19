// The journalled replace of the settings files, over the folder's file
// operations (SaveFolder.h). A save runs in four steps under the folder's
// exclusive lock:
//  1. prepare: each file gets a temporary with its new bytes, synced, or,
//     when it must stay the same file, is opened for writing and its old
//     bytes read;
//  2. journal: the old contents are kept (a hard link to a replaced file
//     where the system keeps them so, a copy otherwise), and the record of
//     the commit (SaveJournal.h) is put into the folder as
//     ".tavrin-save.journal";
//  3. commit: the temporaries are put in place of their files, the in-place
//     files written;
//  4. the journal is removed (the commit point), then the kept contents.
// A failure in step 3 puts back what step 3 changed. After a kill the next
// recovery reads the journal without following a link, checks that every
// file it names can be put back, and only then undoes the commit; a journal
// it cannot act on stays, with every kept copy.
#include "FileReplace.h"

#include "SaveFolder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <random>

namespace tavrin {

namespace {

namespace fs = std::filesystem;
using save::Clock;
using save::Entry;
using save::Fail;
using save::Failure;
using save::Kind;
using save::ReasonOf;
using save::SaveFolder;

// The folder of a file named by a save, absolute and without "." or ".."
// parts, as every save and recovery names it.
fs::path folderOf(const fs::path &file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().parent_path();
}

// The files a journal in `folder` may name: the settings files named like
// `files` (each one's .ini, .T, .F and .S) and the files themselves.
JournalScope scopeOf(const fs::path &folder, const std::vector<fs::path> &files) {
    JournalScope scope;
    scope.folder = save::NameText(folder);
    const auto add = [&](const fs::path &name) {
        const std::string n = save::NameText(name);
        if (std::find(scope.names.begin(), scope.names.end(), n) == scope.names.end())
            scope.names.push_back(n);
    };
    for (const fs::path &file : files) {
        const fs::path name = file.filename();
        add(name);
        for (const char *ext : {".ini", ".T", ".F", ".S"})
            add(ChangeFileExt(name, ext));
    }
    return scope;
}

fs::path folderOf(const SettingsPaths &paths) {
    return folderOf(paths.settingsFile);
}

JournalScope scopeOf(const SettingsPaths &paths) {
    return scopeOf(folderOf(paths),
                   {paths.settingsFile, paths.textList, paths.fileList, paths.soundList});
}

const std::string kJournal(kJournalName);

// The end of the line told when a journal is not acted on.
std::string leftAsTheyAre(const SaveFolder &dir, const JournalScope &scope) {
    std::string kept;
    for (const std::string &name : dir.names())
        if (IsKeptCopy(name, scope))
            kept += (kept.empty() ? "" : ", ") + name;
    const std::string files =
        kept.empty() ? "no old contents are kept"
                     : "their old contents are kept in " + kept + " (copy what you need from them)";
    return "the settings files are left as they are and " + files +
           "; remove the journal to save again";
}

// Why one recorded file cannot be put back; empty when it can.
std::string undoProblem(const SaveFolder &dir, const JournalEntry &e) {
    const auto kind = [&](const std::string &file) -> std::string {
        switch (dir.kindOf(file)) {
        case Kind::None:
        case Kind::Regular:
            return {};
        case Kind::Link:
            return file + " is a symbolic link";
        case Kind::Folder:
        case Kind::Other:
            break;
        }
        return file + " is not a regular file";
    };
    switch (e.kind) {
    case JournalEntry::Replaced: {
        if (std::string p = kind(e.kept); !p.empty())
            return p;
        const Kind at = dir.kindOf(e.name);
        if (at == Kind::Link && !dir.putsBackOverLinks())
            return e.name + " is a symbolic link";
        return at == Kind::Folder ? e.name + " is a folder" : std::string();
    }
    case JournalEntry::Created:
        return dir.exists(e.temp) ? std::string() : kind(e.name);
    case JournalEntry::InPlace:
        if (!dir.exists(e.kept))
            return {}; // put back by an earlier recovery
        if (std::string p = kind(e.kept); !p.empty())
            return p;
        if (!dir.exists(e.name))
            return e.name + " is missing";
        return kind(e.name);
    }
    return {};
}

// Puts a replaced file's kept copy back when `put`, then removes the kept
// copy and the temporary.
Failure putBackReplaced(const SaveFolder &dir, const std::string &name, const std::string &temp,
                        const std::string &kept, bool put) {
    if (put)
        if (const Failure f = dir.putBack(kept, name))
            return f;
    if (const Failure f = dir.remove(kept))
        return f;
    return dir.remove(temp);
}

// Puts one recorded file back as it was before the save. Safe to repeat.
Failure undoRecorded(const SaveFolder &dir, const JournalEntry &e) {
    switch (e.kind) {
    case JournalEntry::Replaced:
        // A kept link is the old file itself: putting it back restores its
        // bytes, owner and mode (a no-op when the temporary never replaced it).
        return putBackReplaced(dir, e.name, e.temp, e.kept, dir.exists(e.kept));
    case JournalEntry::Created:
        return dir.exists(e.temp) ? dir.remove(e.temp) : dir.remove(e.name);
    case JournalEntry::InPlace: {
        if (!dir.exists(e.kept))
            return {};
        std::string old;
        Failure failure = dir.readRegular(e.kept, old);
        if (!failure)
            failure = dir.overwriteRegular(e.name, old);
        return failure ? failure : dir.remove(e.kept);
    }
    }
    return {};
}

// Undoes the journal's commit, if any, and removes what interrupted saves
// of the scope's files left; the caller holds the folder's lock. Throws
// SettingsError, with nothing removed, when the journal cannot be acted on.
void recoverLocked(const SaveFolder &dir, const JournalScope &scope) {
    const fs::path journal = dir.at(kJournalName);
    const save::JournalRead read = dir.readJournal();
    if (read.present) {
        std::string problem = read.problem;
        ParsedJournal parsed;
        if (problem.empty()) {
            parsed = ParseJournal(read.text, scope);
            problem = parsed.problem;
        }
        if (!problem.empty())
            throw SettingsError(journal, "the journal of an interrupted save is not acted on: " +
                                             problem + "; " + leftAsTheyAre(dir, scope));
        for (const JournalEntry &e : parsed.entries) {
            if (const std::string p = undoProblem(dir, e); !p.empty())
                throw SettingsError(journal, "the interrupted save cannot be undone: " + p + "; " +
                                                 leftAsTheyAre(dir, scope));
        }
        for (auto it = parsed.entries.rbegin(); it != parsed.entries.rend(); ++it) {
            if (const Failure f = undoRecorded(dir, *it))
                throw SettingsError(dir.at(it->name),
                                    ReasonOf(f) + " (putting back the file an interrupted save "
                                                  "had replaced)");
        }
        dir.sync();
        if (const Failure f = dir.remove(kJournal))
            Fail(journal, f);
    }
    for (const std::string &name : dir.names())
        if (IsSaveLeftover(name, scope))
            dir.remove(name);
    dir.sync();
}

class Commit {
public:
    Commit(SaveFolder &dir, const ReplaceFault &fault) : dir_(dir), fault_(fault) {}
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
        e.name = save::NameText(f.path.filename());
        dir_.prepare(e, fault_);
    }

    void run() {
        keepOldContents();
        writeJournal();
        for (const auto &e : entries_) {
            Failure err;
            if (e->kind == JournalEntry::InPlace) {
                err = save::Injected(fault_, ReplaceStep::WriteInPlace, e->path);
                if (!err) {
                    e->changed = true; // even a failed write may have changed it
                    err = e->file->write(e->bytes);
                }
            } else {
                err = save::Injected(fault_, ReplaceStep::Rename, e->path);
                if (!err)
                    err = dir_.commitTemporary(*e);
                e->changed = !err;
            }
            if (err)
                rollBack(*e, err);
        }
        dir_.sync();
        for (const auto &e : entries_)
            if (e->file)
                e->file->syncOutside();
        // The commit point: from here on the new files stay.
        finished_ = true;
        if (journalled_)
            dir_.remove(kJournal);
        dir_.sync();
        for (const auto &e : entries_)
            if (!e->kept.empty())
                dir_.remove(e->kept);
    }

private:
    void keepOldContents() {
        for (const auto &e : entries_) {
            if (e->kind == JournalEntry::Replaced && dir_.keepsByLink())
                dir_.keepByLink(*e);
            if (e->kind == JournalEntry::Created || !e->kept.empty())
                continue;
            const save::Written w = dir_.writeOurFile(e->name, KeptName, e->old, e->kept);
            // A folder that refuses new files keeps the old bytes of a file
            // written in place only here, in memory.
            if (w.refused && e->kind == JournalEntry::InPlace) {
                if (!e->kept.empty())
                    dir_.remove(e->kept);
                e->kept.clear();
                continue;
            }
            if (w.failure)
                Fail(e->path, w.failure);
        }
    }

    void writeJournal() {
        // Without every old content kept, an interrupted save cannot be
        // undone; a failure is still undone here.
        for (const auto &e : entries_)
            if (e->kind != JournalEntry::Created && e->kept.empty())
                return;
        std::vector<JournalEntry> record;
        for (const auto &e : entries_)
            record.push_back({e->kind, e->name, e->temp, e->kept});
        const fs::path name = dir_.at(kJournalName);
        const save::Written w =
            dir_.writeOurFile("journal", TemporaryName, JournalText(record), journalTemp_);
        if (w.refused) {
            if (!journalTemp_.empty())
                dir_.remove(journalTemp_);
            journalTemp_.clear();
            return;
        }
        Failure err = w.failure;
        if (!err)
            err = dir_.placeJournal(journalTemp_);
        if (err)
            Fail(name, err);
        journalTemp_.clear();
        journalled_ = true;
        dir_.sync();
    }

    // Puts one file back after a failed step.
    Failure undo(Entry &e) const {
        switch (e.kind) {
        case JournalEntry::Replaced:
            // A kept link is the old file itself, put back whether or not the
            // temporary replaced it; a kept copy only where it did.
            return putBackReplaced(dir_, e.name, e.temp, e.kept,
                                   dir_.keepsByLink() ? dir_.exists(e.kept)
                                                      : e.changed && !e.kept.empty());
        case JournalEntry::Created:
            return e.changed ? dir_.remove(e.name) : dir_.remove(e.temp);
        case JournalEntry::InPlace:
            if (e.file)
                if (const Failure f = e.file->restore(e.old, e.changed))
                    return f;
            return e.kept.empty() ? Failure{} : dir_.remove(e.kept);
        }
        return {};
    }

    [[noreturn]] void rollBack(const Entry &failed, const Failure &error) {
        std::string message = ReasonOf(error);
        bool restored = true;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (const Failure f = undo(**it)) {
                restored = false;
                message += "; " + save::NameText((*it)->path) + " could not be put back (" +
                           ReasonOf(f) + ")";
            }
        }
        // When a file could not be put back the journal stays, and the next
        // start tries again.
        finished_ = true;
        if (restored && journalled_)
            dir_.remove(kJournal);
        throw SettingsError(failed.path, message);
    }

    // Before the commit: nothing but our own files changed.
    void discard() {
        for (const auto &e : entries_) {
            if (!e->temp.empty())
                dir_.remove(e->temp);
            if (!e->kept.empty())
                dir_.remove(e->kept);
        }
        if (!journalTemp_.empty())
            dir_.remove(journalTemp_);
        if (journalled_)
            dir_.remove(kJournal);
    }

    SaveFolder &dir_;
    const ReplaceFault &fault_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::string journalTemp_;
    bool journalled_ = false;
    bool finished_ = false;
};

SettingsError stillRunning(const fs::path &folder, std::chrono::milliseconds bound) {
    char seconds[32];
    const auto end =
        std::to_chars(seconds, seconds + sizeof seconds, double(bound.count()) / 1000.0).ptr;
    return SettingsError(folder, "a save of the settings was still running after " +
                                     std::string(seconds, end) + " s; they are read as they are");
}

} // namespace

std::string save::FreshSuffix() {
    thread_local std::mt19937_64 random{[] {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ device();
    }()};
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, random(), 36).ptr;
    return {digits, end};
}

void ReplaceFiles(const std::vector<PendingFile> &files, const ReplaceFault &fault) {
    if (files.empty())
        return;
    const fs::path folder = folderOf(files.front().path);
    std::vector<fs::path> names;
    for (const PendingFile &f : files) {
        if (folderOf(f.path) != folder)
            throw SettingsError(f.path, "is not in the folder of the other files of the save; "
                                        "nothing was saved");
        names.push_back(f.path);
    }
    const std::unique_ptr<SaveFolder> dir = save::OpenSaveFolder(folder);
    if (const Failure f = dir->openError())
        Fail(files.front().path, f);
    if (!dir->take(true, Clock::now() + kSaveWaitBound))
        throw SettingsError(folder, "another save of these settings is running; nothing was saved");
    recoverLocked(*dir, scopeOf(folder, names));
    Commit commit(*dir, fault);
    for (const PendingFile &f : files)
        commit.prepare(f);
    commit.run();
}

void RecoverInterruptedSave(const SettingsPaths &paths) {
    const std::unique_ptr<SaveFolder> dir = save::OpenSaveFolder(folderOf(paths));
    if (!dir->openError() && dir->take(true, Clock::now()))
        recoverLocked(*dir, scopeOf(paths));
}

SettingsReadLock::SettingsReadLock(const SettingsPaths &paths, std::chrono::milliseconds bound) {
    const std::unique_ptr<SaveFolder> dir = save::OpenSaveFolder(folderOf(paths));
    if (dir->openError())
        return; // no folder: no save to wait for
    const Clock::time_point deadline = Clock::now() + bound;
    bool recovered = false;
    for (;;) {
        if (!dir->take(false, deadline)) {
            notes_.push_back(stillRunning(dir->path(), bound));
            return;
        }
        if (recovered || !dir->exists(kJournal)) {
            fd_ = dir->releaseLock();
            return;
        }
        // A save that a kill interrupted, or one just ending.
        dir->unlock();
        if (!dir->take(true, deadline)) {
            notes_.push_back(stillRunning(dir->path(), bound));
            return;
        }
        try {
            recoverLocked(*dir, scopeOf(paths));
        } catch (const SettingsError &e) {
            notes_.push_back(e);
        }
        recovered = true;
        dir->unlock();
    }
}

} // namespace tavrin
