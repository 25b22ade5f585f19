// The save journal's text: what a save writes reads back as the same entries,
// and nothing but a whole journal naming the folder's own settings files,
// temporaries and kept copies is read as one, in either format.
#include "SaveJournal.h"

#include "JournalTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using test::journalAround;
using test::referenceCrc;

// Drives JournalText and ParseJournal against each other on strings alone, then the two name
// checks IsSaveLeftover and IsKeptCopy; no test touches the disk. Entries go through JournalText
// to bytes and through ParseJournal, with a scope, to a ParsedJournal: an empty problem with the
// entries on success, a problem and no entries on refusal. Bad journals are built by damaging a
// good one or by wrapping a hand-written body with journalAround, so that only the entries are at
// fault. The two constants are shared and never changed, so the tests can run in any order.
const JournalScope kScope{"/home/u/.config/tavrin",
                          {"tavrin.ini", "tavrin.T", "tavrin.F", "tavrin.S"}};

// One entry of each kind, because the kinds differ in which names they carry: Replaced has a
// temporary and a kept copy, Created has no kept copy since no old file existed, and InPlace has
// no temporary. The tests below rely on this list being valid for kScope.
const std::vector<JournalEntry> kEntries{
    {JournalEntry::Replaced, "tavrin.T", ".tavrin-save.tavrin.T.new-1a",
     ".tavrin-save.tavrin.T.old-2b"},
    {JournalEntry::Created, "tavrin.F", ".tavrin-save.tavrin.F.new-3c", ""},
    {JournalEntry::InPlace, "tavrin.ini", "", ".tavrin-save.tavrin.ini.old-zz09"},
};

TEST(SaveJournalTest, WhatASaveWritesReadsBackAsTheSameEntries) {
    // The standard check value of CRC-32. It pins the checksum's variant, which a round trip alone
    // can't do: a wrong one used by both writer and reader would still agree with itself.
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    const std::string text = JournalText(kEntries);
    EXPECT_EQ(text, journalAround("R\ttavrin.T\t.tavrin-save.tavrin.T.new-1a\t"
                                  ".tavrin-save.tavrin.T.old-2b\n"
                                  "C\ttavrin.F\t.tavrin-save.tavrin.F.new-3c\t\n"
                                  "I\ttavrin.ini\t\t.tavrin-save.tavrin.ini.old-zz09\n",
                                  3));
    const ParsedJournal parsed = ParseJournal(text, kScope);
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.entries, kEntries);

    // A settings file whose name needs escaping.
    const JournalScope odd{"/x", {"tab\tand %.ini"}};
    // The tab would split the field and the percent sign would start an escape if either were
    // written raw. The temporary's name contains the file's name, so it needs the same escaping.
    const std::vector<JournalEntry> entries{
        {JournalEntry::Created, "tab\tand %.ini", TemporaryName("tab\tand %.ini", "9"), ""}};
    // Comparing the entries is enough, as a refused journal gives an empty list, which can't equal
    // this one.
    EXPECT_EQ(ParseJournal(JournalText(entries), odd).entries, entries);
}

// A journal cut at any length, or with any one byte changed, is not one.
TEST(SaveJournalTest, AJournalCutShortOrWithAnyByteChangedIsNotRead) {
    const std::string text = JournalText(kEntries);
    // Runs from the empty text up to one byte short; the full length is left out because that
    // journal is valid.
    for (std::size_t length = 0; length < text.size(); ++length) {
        const ParsedJournal parsed = ParseJournal(text.substr(0, length), kScope);
        EXPECT_NE(parsed.problem, "") << "cut at " << length;
        EXPECT_TRUE(parsed.entries.empty());
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A NUL, a letter and a digit. The '0' is the subtle one: put in place of a digit in the
        // header it leaves a well-formed number, so the refusal has to come from a value that no
        // longer fits.
        for (const char to : {'\0', 'x', '0'}) {
            // Writing the byte already there would leave a valid journal, and the check below
            // would fail wrongly.
            if (text[at] == to)
                continue;
            std::string changed = text;
            changed[at] = to;
            EXPECT_NE(ParseJournal(changed, kScope).problem, "")
                << "byte " << at << " made " << int(to);
        }
    }
    // Text after the end line is refused too, even when it is a second end line.
    EXPECT_NE(ParseJournal(text + "end\n", kScope).problem, "");
    // The right length but nothing except NUL bytes.
    EXPECT_NE(ParseJournal(std::string(text.size(), '\0'), kScope).problem, "");
    // One byte over the limit, the smallest size that is too long.
    EXPECT_NE(ParseJournal(std::string(kMaxJournalBytes + 1, 'a'), kScope).problem, "");
}

// Journals whose length and checksum fit but whose entries name anything
// but the scope's files and their own temporaries and kept copies.
TEST(SaveJournalTest, AWholeJournalNamingAnythingElseIsNotRead) {
    // The count is given apart from the body so that the two can disagree: "fewer entries than it
    // says" has one line and claims 2. "An escaped letter" decodes to tavrin.ini, a name in the
    // scope, and is still refused, since a name has only one accepted spelling.
    const struct {
        const char *why;
        std::string body;
        std::size_t entries;
    } cases[] = {
        {"a parent folder", "C\t..%2Fvictim\t.tavrin-save.victim.new-1\t\n", 1},
        {"the parent itself", "C\t..\t.tavrin-save.tavrin.ini.new-1\t\n", 1},
        {"an absolute path", "C\t%2Fhome%2Fu%2Fvictim\t.tavrin-save.victim.new-1\t\n", 1},
        {"a path in the folder", "C\tsub%2Ftavrin.ini\t.tavrin-save.tavrin.ini.new-1\t\n", 1},
        {"a name not ours", "C\tother.ini\t.tavrin-save.other.ini.new-1\t\n", 1},
        {"another file as the kept copy",
         "R\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\ttavrin.T\n", 1},
        {"another file's kept copy",
         "R\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\t.tavrin-save.tavrin.T.old-1\n", 1},
        {"a temporary that is the file", "C\ttavrin.ini\ttavrin.ini\t\n", 1},
        {"a temporary in another folder",
         "C\ttavrin.ini\t%2Ftmp%2F.tavrin-save.tavrin.ini.new-1\t\n", 1},
        {"a replaced file without a kept copy", "R\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\t\n",
         1},
        {"a file in place without a kept copy", "I\ttavrin.ini\t\t\n", 1},
        {"a new file with a kept copy",
         "C\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\t.tavrin-save.tavrin.ini.old-1\n", 1},
        {"a suffix in capitals", "C\ttavrin.ini\t.tavrin-save.tavrin.ini.new-AB\t\n", 1},
        {"a suffix too long", "C\ttavrin.ini\t.tavrin-save.tavrin.ini.new-12345678901234567\t\n",
         1},
        {"an escape in small letters", "C\ttavrin%2eini\t.tavrin-save.tavrin.ini.new-1\t\n", 1},
        {"an escaped letter", "C\ttavrin%2Eini\t.tavrin-save.tavrin.ini.new-1\t\n", 1},
        {"a space unescaped", "C\ttavrin .ini\t.tavrin-save.tavrin .ini.new-1\t\n", 1},
        {"an unknown kind", "X\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\t\n", 1},
        {"three fields", "C\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\n", 1},
        {"a file twice",
         "C\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\t\nC\ttavrin.ini\t.tavrin-save.tavrin.ini."
         "new-2\t\n",
         2},
        {"fewer entries than it says", "C\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\t\n", 2},
        {"no entry", "", 0},
    };
    for (const auto &c : cases) {
        // journalAround makes the header fit the body, so a refusal can't be put down to a bad
        // checksum and must come from the entries or their count.
        const ParsedJournal parsed = ParseJournal(journalAround(c.body, c.entries), kScope);
        EXPECT_NE(parsed.problem, "") << c.why;
        EXPECT_TRUE(parsed.entries.empty()) << c.why;
    }
    // The header written any other way.
    const std::string body = "C\ttavrin.ini\t.tavrin-save.tavrin.ini.new-1\t\n";
    const std::string n = std::to_string(body.size());
    // Eight hex digits and the closing NUL; %08x pads with zeros, so a small checksum still fills
    // all eight.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", referenceCrc(body));
    // Length and checksum stay correct here. The body is 44 bytes, so the second header says 044:
    // the same number, but not the spelling the writer uses. The others add a zero, a space, a
    // field or a plus sign, or change the format number to 3.
    for (const std::string &header :
         {"tavrin-save 2 01 " + n + ' ', "tavrin-save 2 1 0" + n + ' ',
          "tavrin-save 2  1 " + n + ' ', "tavrin-save 2 1 " + n + " 0 ",
          "tavrin-save 2 +1 " + n + ' ', "tavrin-save 3 1 " + n + ' '}) {
        const std::string text =
            std::string(header).append(crc).append("\n").append(body).append("end\n");
        EXPECT_NE(ParseJournal(text, kScope).problem, "") << header;
    }
    // The control: the same body under the proper header is accepted, so the refusals above are
    // due to the header alone.
    EXPECT_EQ(ParseJournal(journalAround(body, 1), kScope).problem, "");
}

// The journal of earlier builds holds paths: it is read when each is one of
// the folder's own files, and is not otherwise.
TEST(SaveJournalTest, AnOldJournalIsReadOnlyWhenItNamesTheFolderSOwnFiles) {
    const auto enc = test::percentEncoded;
    const std::string f = kScope.folder + '/';
    // The older format has no count, length or checksum in its header, so the end line is what
    // shows it is whole. It names files by full, percent-encoded path.
    const std::string whole =
        "tavrin-save 1\nR\t" + enc(f + "tavrin.T") + '\t' +
        enc(f + ".tavrin-save.tavrin.T.new-1a") + '\t' + enc(f + ".tavrin-save.tavrin.T.old-2b") +
        "\nC\t" + enc(f + "tavrin.F") + '\t' + enc(f + ".tavrin-save.tavrin.F.new-3c") + "\t\nI\t" +
        enc(f + "tavrin.ini") + "\t\t" + enc(f + ".tavrin-save.tavrin.ini.old-zz09") + "\nend\n";
    const ParsedJournal parsed = ParseJournal(whole, kScope);
    EXPECT_EQ(parsed.problem, "");
    // The paths come back as bare names, so callers get the same entries from both formats.
    EXPECT_EQ(parsed.entries, kEntries);
    // The same folder written with a slash at its end.
    EXPECT_EQ(ParseJournal(whole, {kScope.folder + '/', kScope.names}).entries, kEntries);

    // Dropping one byte removes only the last newline, and dropping four removes the whole "end"
    // line; both must be refused.
    const struct {
        const char *why;
        std::string text;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() - 1)},
        {"no end", whole.substr(0, whole.size() - 4)},
        {"a file outside the folder", "tavrin-save 1\nC\t" + enc("/home/u/victim") + '\t' +
                                          enc(f + ".tavrin-save.victim.new-1") + "\t\nend\n"},
        {"the folder's parent", "tavrin-save 1\nC\t" + enc(f + "../tavrin.ini") + '\t' +
                                    enc(f + ".tavrin-save.tavrin.ini.new-1") + "\t\nend\n"},
        {"a kept copy that is another file", "tavrin-save 1\nR\t" + enc(f + "tavrin.ini") + '\t' +
                                                 enc(f + ".tavrin-save.tavrin.ini.new-1") + '\t' +
                                                 enc(f + "tavrin.T") + "\nend\n"},
        {"a file beside a link's target in another folder",
         "tavrin-save 1\nR\t" + enc("/elsewhere/tavrin.ini") + '\t' +
             enc("/elsewhere/.tavrin-save.tavrin.ini.new-1") + '\t' +
             enc("/elsewhere/.tavrin-save.tavrin.ini.old-1") + "\nend\n"},
        {"a file in place without a kept copy",
         "tavrin-save 1\nI\t" + enc(f + "tavrin.ini") + "\t\t\nend\n"},
        {"no entry", "tavrin-save 1\nend\n"},
    };
    for (const auto &c : cases) {
        const ParsedJournal p = ParseJournal(c.text, kScope);
        EXPECT_NE(p.problem, "") << c.why;
        EXPECT_TRUE(p.entries.empty()) << c.why;
    }
}

TEST(SaveJournalTest, LeftoversAreTheScopeFilesTemporariesKeptCopiesAndJournalTemporaries) {
    // Being a kept copy is the narrower test: a .new- name is a leftover but not kept. The
    // journal's own temporary counts as a leftover though the scope doesn't list the journal,
    // while the journal itself does not. A name with nothing after "old-" matches neither.
    const struct {
        const char *name;
        bool leftover, kept;
    } cases[] = {
        {".tavrin-save.tavrin.ini.new-abc", true, false},
        {".tavrin-save.tavrin.T.old-x1", true, true},
        {".tavrin-save.journal.new-77", true, false},
        {".tavrin-save.journal", false, false},
        {".tavrin-save.other.ini.old-1", false, false},
        {".tavrin-save.tavrin.ini.old-", false, false},
        {".tavrin-save.tavrin.ini.bak-1", false, false},
        {".tavrin.ini.keep", false, false},
        {"tavrin.ini", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsSaveLeftover(c.name, kScope), c.leftover) << c.name;
        EXPECT_EQ(IsKeptCopy(c.name, kScope), c.kept) << c.name;
    }
}

} // namespace
} // namespace tavrin
