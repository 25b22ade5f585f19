// The saver's view of the settings model: what the saver window takes when it
// is created, with the text font as the canvas draws it and the source as
// lines. Plain functions, so the reading and the file-list pruning are tested
// without a window.
#pragma once

#include "Colors.h"
#include "Fonts.h"
#include "Paths.h"
#include "SettingsError.h"
#include "SettingsModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tavrin {

// Longest source line the saver takes; the rest of a longer line is dropped.
inline constexpr int MaxSourceLineLength = 4096;

struct SaverSettings {
    bool fSound = false;
    QStringList soundList; // `LBoxSound`: one sound-file path per entry
    qint32 sourcetype = 1;
    QStringList sourceLines; // `MemoText`: typed lines or text-file paths
    TFont font;              // the text font handed to Crt1's canvas
    qint32 Tab = 8;
    qint32 Step = 0;
    qint32 BackColor = clBlack;
    qint32 Interval = 1000;
    bool fsmooth = false;
    // List files that exist but could not be read, in the order met. Such a
    // file counts as empty and the reading goes on.
    QList<SettingsError> errors;
    // What the reading says about the settings folder (SettingsModel::notes).
    QList<SettingsError> notes;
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
QStringList MemoLines(const QString &editorText);

// With the file list as source (`sourcetype` 0) and at least one line: drops
// every line that names no existing file, keeping the order; an emptied list
// turns the source into the typed text (1), which then shows the clock.
void PruneFileList(qint32 &sourcetype, QStringList &lines);

} // namespace tavrin
