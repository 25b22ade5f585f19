// The saver's view of the settings model: what the saver window takes when it
// is created, with the text font as the canvas draws it and the source as
// lines. Plain functions, so the reading and the file-list pruning are tested
// without a window. Its own fields are plain types; the model it is read from
// still speaks Qt's, converted here.
#pragma once

#include "Colors.h"
#include "Fonts.h"
#include "Paths.h"
#include "SettingsError.h"
#include "SettingsModel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Longest source line the saver takes; the rest of a longer line is dropped.
inline constexpr int MaxSourceLineLength = 4096;

struct SaverSettings {
    bool fSound = false;
    std::vector<std::u16string> soundList; // `LBoxSound`: one sound-file path per entry
    std::int32_t sourcetype = 1;
    std::vector<std::u16string> sourceLines; // `MemoText`: typed lines or text-file paths
    TFont font;                              // the text font handed to Crt1's canvas
    std::int32_t Tab = 8;
    std::int32_t Step = 0;
    std::int32_t BackColor = clBlack;
    std::int32_t Interval = 1000;
    bool fsmooth = false;
    // List files that exist but could not be read, in the order met. Such a
    // file counts as empty and the reading goes on.
    std::vector<SettingsError> errors;
    // What the reading says about the settings folder (SettingsModel::notes).
    std::vector<SettingsError> notes;
};

// The saver's values from settings loaded for the saver. `newFont` is the
// font of a new canvas; the settings' font fields replace its own.
SaverSettings SaverView(const SettingsModel &m, const TFont &newFont);

// Loads the settings for the saver (LoadSettings) and takes its view.
// `newFont`'s size and face are the defaults of "Size" and "Name".
SaverSettings ReadSaverSettings(const SettingsPaths &paths, const TFont &newFont);

// The lines of an editor text (CR LF breaks) as the hidden text box holds
// them: a last empty line is not counted, each line at most
// MaxSourceLineLength units.
std::vector<std::u16string> MemoLines(std::u16string_view editorText);

// With the file list as source (`sourcetype` 0) and at least one line: drops
// every line that names no existing file, keeping the order; an emptied list
// turns the source into the typed text (1), which then shows the clock.
void PruneFileList(std::int32_t &sourcetype, std::vector<std::u16string> &lines);

} // namespace tavrin
