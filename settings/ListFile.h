// The three list files: the typed text (one block of lines) and the lists of
// file paths (one entry a line). Loading detects the byte-order mark; saving
// writes code page 932, or UTF-8 with its mark when CP932 cannot hold the
// text (the save itself replaces the files; see FileReplace.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Pure helpers on decoded text.
// Every line break (CR LF, lone CR, lone LF) becomes CR LF; the text ends at
// its first NUL.
std::u16string NormalizeEditorText(std::u16string_view text);
// Entries cut at CR LF, lone CR or lone LF; the text ends at its first NUL.
// An empty line names no file and gives no entry.
std::vector<std::u16string> SplitListEntries(std::u16string_view text);

// What a load could not keep of a file's bytes: a file with any of these is
// not what its text or entries would save as.
enum ListLoss : unsigned {
    LossNone = 0,
    LossNul = 1,           // a NUL and everything after it
    LossUndecodable = 2,   // bytes that are no character of the file's encoding
    LossLoneSurrogate = 4, // half of a UTF-16 surrogate pair
    LossEmptyEntries = 8,  // empty lines of a list
};

struct LoadedListFile {
    std::u16string text;                 // editor text with CR LF breaks (LoadTextFile)
    std::vector<std::u16string> entries; // the entries (LoadListFile)
    unsigned losses = LossNone;
};

// Pure: the load of a file's bytes, and what it could not keep.
LoadedListFile DecodeTextFile(std::string_view bytes);
LoadedListFile DecodeListFile(std::string_view bytes);

// Loading. Throw SettingsError naming the file when it exists but cannot be
// read; a missing file is an empty text or list.
LoadedListFile LoadTextFile(const std::filesystem::path &path);
LoadedListFile LoadListFile(const std::filesystem::path &path);

// Bytes for saving (pure): CP932 when it holds the whole text, else UTF-8 with mark.
std::string EncodeListFileBytes(std::u16string_view text);

// The bytes a list is saved as: each entry followed by CR LF.
std::string ListFileBytes(const std::vector<std::u16string> &entries);

} // namespace tavrin
