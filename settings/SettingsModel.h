// The settings as one value: the settings file's keys and the three list
// files, loaded once, with the defaults of both readers (the saver and the
// settings dialog) in one place; and the plan of a save, made from the value
// as loaded and as edited, that says which files are written with which bytes
// and what the user is told first. Plain functions over the files, no widget.
#pragma once

#include "IniDocument.h"
#include "ListFile.h"
#include "Paths.h"
#include "SettingsError.h"
#include "SettingsKeys.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrin {

// Which program reads the settings. Both read the same keys; they differ in
// a few defaults and in the list files they read (see LoadSettings).
enum class SettingsReader {
    Saver,
    Dialog,
};

// The text font's part of the settings file.
struct FontSetting {
    std::int32_t color = 16777215;
    std::int32_t size = 0;
    std::u16string name;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const FontSetting &) const = default;
};

// The font the reader has at hand: its size and face are the defaults of
// "Size" and "Name", and for the dialog its boldness that of "Bold".
struct FontAtHand {
    std::int32_t size = 0;
    std::u16string name;
    bool bold = false;
};

// One list file as the load found it.
struct ListFileState {
    bool existed = false;       // it was there and was read
    bool unreadable = false;    // it was there but could not be read: a save keeps it
    unsigned losses = LossNone; // what the load could not hold (ListLoss)

    bool operator==(const ListFileState &) const = default;
};

struct SettingsModel {
    bool sound = false;    // "SW": play the sound list
    bool typedText = true; // "Type": show the typed text (else the file list)
    FontSetting font;
    std::int32_t tab = 8;
    std::int32_t step = 0;
    std::int32_t interval = 1000;
    std::int32_t backColor = 0;
    bool smooth = false;

    std::u16string text;                // the typed text, CR LF line breaks
    std::vector<std::u16string> files;  // the text files shown, one path an entry
    std::vector<std::u16string> sounds; // the sound files played, one path an entry

    ListFileState textState;
    ListFileState fileState;
    ListFileState soundState;
    // The list files that exist but could not be read, in the order met;
    // each counts as empty.
    std::vector<SettingsError> errors;
    // What the reader is told about the folder, one line each: a save still
    // running when the files were read, an interrupted one not undone.
    std::vector<SettingsError> notes;
};

// Reads the settings file once and the list files the reader needs, all as
// before a save of their folder or all as after it (SettingsReadLock).
//
// The keys: a flag is on only when it is exactly 1, so any "Type" but 1
// means the file list. "StrikeOut" defaults to the value of "UnderLine".
// "Size" and "Name" default to the font at hand.
//
// The saver reads only the list files in use: the sound list when "SW" is
// on, and the typed text or the file list as "Type" says. Its sound is on
// only when the sound list exists and can be read; a missing "Bold" is not
// bold.
//
// The dialog reads all three list files, since it edits them all. Its sound
// box is ticked when "SW" is on and the sound list exists, even when that
// cannot be read (it is then kept as it is); a missing "Bold" takes the
// boldness of the font at hand.
SettingsModel LoadSettings(const SettingsPaths &paths, SettingsReader reader,
                           const FontAtHand &atHand);

// A key's value as the settings file stores it: flags as 1 or 0, numbers
// and colours as signed decimal numbers.
std::u16string StoredValue(const SettingsModel &s, SettingId id);

// What a save finds where it writes.
struct SaveTarget {
    SettingsPaths paths;
    IniDocument ini; // the settings file now: its other keys and lines stay
    bool textExists = false;
    bool fileExists = false;
    bool soundExists = false;
};

// Throws SettingsError naming the settings file when it exists but cannot be
// read.
SaveTarget ReadSaveTarget(const SettingsPaths &paths);

// One file of a save and its new bytes.
struct PlannedFile {
    std::filesystem::path path;
    std::string bytes;
};

struct SavePlan {
    // The list files to write (typed text, file list, sound list, as needed)
    // and last the settings file, all to be replaced together (ReplaceFiles).
    std::vector<PlannedFile> files;
    // What to tell the user before the files are replaced.
    std::vector<std::u16string> notes;
};

// Plans the save of `after`, edited from `before` (as loaded). The settings
// file gets every key, in the table's order. A list file is written when it
// is new, or missing where the save goes, or edited; one that could not be
// read is kept, and so is one nobody edited (whatever encoding or line
// breaks it has). Replacing an edited file the load could not show whole
// gives a note naming what is lost. Throws SettingsError naming the settings
// file when a value holds a line break.
SavePlan PlanSave(const SettingsModel &before, const SettingsModel &after,
                  const SaveTarget &target);

} // namespace tavrin
