// The journal of a save of the settings files: the record that lets the next
// start undo a save a kill interrupted, as text, and the strict reading that
// tells a whole journal of this folder's files from anything else. Pure
// functions over bytes (no files), so a table test or a fuzzer drives them.
//
// The text (format 2):
//
//   tavrin-save 2 <entries> <body bytes> <CRC-32 of the body, 8 hex digits>\n
//   <body: one line per entry>
//   end\n
//
// An entry line is `<kind>\t<file>\t<temporary>\t<kept copy>\n`, each name a
// plain file name in the settings folder with every byte but letters, digits
// and "-._~" written as %XX:
//   R  the file was replaced by renaming its temporary over it; the kept copy
//      is a hard link to the old file;
//   C  the file was made by renaming its temporary; nothing is kept;
//   I  the file was written in place; the kept copy holds its old bytes.
// A temporary is named ".tavrin-save.<file>.new-<suffix>", a kept copy
// ".tavrin-save.<file>.old-<suffix>" (suffix: 1 to 16 of 0-9 a-z); a field a
// kind has no use for is empty.
//
// Format 1, written by earlier builds, is "tavrin-save 1\n", the same entry
// lines with absolute paths in place of the names, and "end\n"; it carries no
// length and no checksum, so it is taken only when every path is one of the
// folder's own files, named as above.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct JournalEntry {
    enum Kind : char {
        Replaced = 'R',
        Created = 'C',
        InPlace = 'I',
    };
    Kind kind = Created;
    std::string name;
    std::string temp;
    std::string kept;

    bool operator==(const JournalEntry &) const = default;
};

// What a journal may name: the settings files of one folder.
struct JournalScope {
    std::string folder;             // absolute, as saves name it (format 1 holds paths)
    std::vector<std::string> names; // the settings files' plain names
};

inline constexpr std::string_view kJournalName = ".tavrin-save.journal";
// Every file a save makes in the folder starts with this.
inline constexpr std::string_view kSaveFilePrefix = ".tavrin-save.";
// A journal larger than this is not one a save wrote.
inline constexpr std::size_t kMaxJournalBytes = 65536;

std::uint32_t Crc32(std::string_view bytes);

// ".tavrin-save.<name>.new-<suffix>" and ".tavrin-save.<name>.old-<suffix>".
std::string TemporaryName(std::string_view name, std::string_view suffix);
std::string KeptName(std::string_view name, std::string_view suffix);

// Whether `file` (a name in the folder) is a temporary or a kept copy of one
// of the scope's files, or the temporary of a journal being written.
bool IsSaveLeftover(std::string_view file, const JournalScope &scope);
// Whether `file` is a kept copy (holding old contents) of one of the scope's files.
bool IsKeptCopy(std::string_view file, const JournalScope &scope);

std::string JournalText(const std::vector<JournalEntry> &entries);

struct ParsedJournal {
    std::vector<JournalEntry> entries;
    // Why the text is not a whole journal of the scope's files; empty when it is.
    std::string problem;
};

// Reads either format; anything but a whole journal naming only the scope's
// files and their own temporaries and kept copies gives a problem and no
// entries.
ParsedJournal ParseJournal(std::string_view text, const JournalScope &scope);

} // namespace tavrin
