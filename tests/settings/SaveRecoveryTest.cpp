// The journalled save of the four settings files through the system's own
// file calls (POSIX on Linux, the Windows file API on Windows): a save
// replaces them all and leaves nothing else; a failure at any step puts
// every file back; the state a kill leaves half-way is undone at the next
// start, by the recovery or by a reader's lock; a damaged journal is never
// acted on. And the whole-file reader's answers.
#include "FileBytes.h"
#include "FileReplace.h"
#include "SaveJournal.h"

#include "JournalTestUtil.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

class SaveRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"tavrin.T", "tavrin.F", "tavrin.S", "tavrin.ini"}) {
            ASSERT_TRUE(writeBytes(dir.filePath(name), std::string("old ") + name));
            files.push_back({dir.filePath(name), std::string("new ") + name});
        }
    }
    // The folder's entries but the four files and the folder's lock file
    // (Windows keeps one there).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name != ".tavrin-save.lock" && name != "tavrin.T" && name != "tavrin.F" &&
                name != "tavrin.S" && name != "tavrin.ini")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void expectOld() const {
        for (const PendingFile &f : files)
            EXPECT_EQ(readBytes(f.path), "old " + f.path.filename().string());
    }
    SettingsPaths paths() const { return SettingsPaths::inFolder(dir.path(), "tavrin"); }
    // What a save killed half-way leaves: .T and .F replaced, .S made anew,
    // .ini not yet replaced; the old contents kept and the journal naming them.
    void leaveInterruptedSave() {
        fs::remove(files[2].path);
        std::vector<JournalEntry> entries;
        for (const std::size_t i : {0, 1, 3}) {
            const std::string name = files[i].path.filename().string();
            JournalEntry e{JournalEntry::Replaced, name,
                           TemporaryName(name, "t" + std::to_string(i)),
                           KeptName(name, "k" + std::to_string(i))};
            ASSERT_TRUE(writeBytes(dir.filePath(e.kept), readBytes(files[i].path)));
            ASSERT_TRUE(writeBytes(i == 3 ? dir.filePath(e.temp) : files[i].path, files[i].bytes));
            entries.push_back(e);
        }
        entries.insert(entries.begin() + 2,
                       {JournalEntry::Created, "tavrin.S", TemporaryName("tavrin.S", "ts"), ""});
        ASSERT_TRUE(writeBytes(files[2].path, files[2].bytes));
        journal = JournalText(entries);
        ASSERT_TRUE(writeBytes(dir.filePath(std::string(kJournalName)), journal));
    }

    test::TempDir dir;
    std::vector<PendingFile> files;
    std::string journal;
};

TEST_F(SaveRecoveryTest, ASaveReplacesEveryFileAndLeavesNothingElse) {
    fs::remove(files[1].path);
    ReplaceFiles(files);
    for (const PendingFile &f : files)
        EXPECT_EQ(readBytes(f.path), f.bytes);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    for (PendingFile &f : files)
        f.bytes.clear();
    ReplaceFiles(files);
    for (const PendingFile &f : files)
        EXPECT_EQ(readBytes(f.path), "");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(SaveRecoveryTest, AFailureAtAnyStepPutsEveryFileBack) {
    const struct {
        const char *name;
        ReplaceStep step;
        int index;    // the call of the step that fails, from 0
        bool inPlace; // the folder refuses temporaries: every file written in place
    } cases[] = {
        {"creating the third temporary", ReplaceStep::CreateTemporary, 2, false},
        {"writing the second temporary", ReplaceStep::WriteTemporary, 1, false},
        {"replacing the first file", ReplaceStep::Rename, 0, false},
        {"replacing the last file", ReplaceStep::Rename, 3, false},
        {"writing the first file in place", ReplaceStep::WriteInPlace, 0, true},
        {"writing the last file in place", ReplaceStep::WriteInPlace, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int seen = 0;
        const ReplaceFault fault = [&](ReplaceStep s, const fs::path &) {
            if (c.inPlace && s == ReplaceStep::CreateTemporary)
                return EACCES;
            return s == c.step && seen++ == c.index ? EIO : 0;
        };
        try {
            ReplaceFiles(files, fault);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(e.fileName(), files[std::size_t(c.index)].path);
            EXPECT_NE(e.reason().find(SystemReason(EIO)), std::string::npos) << e.reason();
        }
        expectOld();
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

TEST_F(SaveRecoveryTest, AnInterruptedSaveIsUndoneAtTheNextStart) {
    for (const bool byReader : {false, true}) {
        SCOPED_TRACE(byReader ? "a reader's lock" : "the recovery");
        leaveInterruptedSave();
        ASSERT_EQ(leftovers().size(), 5u); // the journal, three kept copies, a temporary
        if (byReader) {
            const SettingsReadLock lock(paths());
            EXPECT_TRUE(lock.notes().empty());
        } else {
            RecoverInterruptedSave(paths());
        }
        EXPECT_EQ(readBytes(files[0].path), "old tavrin.T");
        EXPECT_EQ(readBytes(files[1].path), "old tavrin.F");
        EXPECT_FALSE(fs::exists(files[2].path));
        EXPECT_EQ(readBytes(files[3].path), "old tavrin.ini");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        ASSERT_TRUE(writeBytes(files[2].path, "old tavrin.S"));
    }
    // A save with nothing left to undo runs as usual, holding a reader off
    // only while it runs.
    ReplaceFiles(files);
    const SettingsReadLock lock(paths(), std::chrono::milliseconds(0));
    EXPECT_TRUE(lock.notes().empty());
    EXPECT_EQ(readBytes(files[0].path), files[0].bytes);
}

TEST_F(SaveRecoveryTest, ADamagedJournalIsNeverActedOn) {
    leaveInterruptedSave();
    std::string damaged = journal;
    damaged[damaged.size() / 2] ^= 1;
    ASSERT_TRUE(writeBytes(dir.filePath(std::string(kJournalName)), damaged));
    const std::vector<std::string> left = leftovers();
    try {
        RecoverInterruptedSave(paths());
        ADD_FAILURE() << "no error";
    } catch (const SettingsError &e) {
        EXPECT_EQ(e.fileName(), dir.filePath(std::string(kJournalName)));
        EXPECT_NE(e.reason().find("not acted on"), std::string::npos) << e.reason();
        EXPECT_NE(e.reason().find(KeptName("tavrin.T", "k0")), std::string::npos) << e.reason();
    }
    // A save then writes nothing, and the reader says why in one line.
    EXPECT_THROW(ReplaceFiles(files), SettingsError);
    const SettingsReadLock lock(paths());
    EXPECT_EQ(lock.notes().size(), 1u);
    EXPECT_EQ(readBytes(files[0].path), files[0].bytes);
    EXPECT_EQ(readBytes(dir.filePath(KeptName("tavrin.T", "k0"))), "old tavrin.T");
    EXPECT_EQ(leftovers(), left);
}

TEST(FileBytes, ReadsAFileAndTellsAMissingOneFromAFolder) {
    test::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string bytes = std::string("a\0\r\n\xFF", 5) + std::string(200000, 'b');
    ASSERT_TRUE(writeBytes(dir.filePath("tavrin.T"), bytes));
    const FileBytes read = ReadFileBytes(dir.filePath("tavrin.T"));
    EXPECT_EQ(read.status, FileBytes::Read);
    EXPECT_EQ(read.bytes, bytes);
    for (const fs::path &missing :
         {dir.filePath("tavrin.F"), dir.filePath("no/tavrin.F"), fs::path()})
        EXPECT_EQ(ReadFileBytes(missing).status, FileBytes::Missing) << missing;
    const FileBytes folder = ReadFileBytes(dir.path());
    EXPECT_EQ(folder.status, FileBytes::Failed);
    EXPECT_EQ(folder.reason, SystemReason(EISDIR));
}

} // namespace
} // namespace tavrin
