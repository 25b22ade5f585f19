// Reading the saver's settings and list files.
#include "SaverSettings.h"

#include "IniFile.h"
#include "ListFile.h"

namespace tavrin {

namespace {

// Builds a SaverSettings value from an INI file and separate list files, giving each key a default
// and collecting read failures in errors instead of passing them on. The sourcetype read from the
// INI file decides which text file goes through loadMemo and MemoLines into sourceLines.
// PruneFileList works on such a pair of sourcetype and lines and may change both.
bool isOn(qint32 value) {
    return value == 1;
}

// Loads an editor text into lines; an unreadable file is recorded and counts
// as empty.
QStringList loadMemo(const QString &path, QList<SettingsError> &errors) {
    if (!FileExists(path))
        return {};
    try {
        return MemoLines(LoadTextFromFile(path));
    } catch (const SettingsError &e) {
        errors << e;
        return {};
    }
}

} // namespace

QStringList MemoLines(const QString &editorText) {
    // Only CR LF ends a line; a lone LF stays inside it. One final empty entry is dropped, so a
    // text ending in a line break gains no extra line and an empty text gives no lines.
    QStringList lines = editorText.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.size() > MaxSourceLineLength)
            line.truncate(MaxSourceLineLength);
    return lines;
}

SaverSettings ReadSaverSettings(const SettingsPaths &paths, const TFont &newFont) {
    SaverSettings s;
    const TIniFile ini(paths.settingsFile);

    // Sound stays on only if the list file exists and loads. A missing file turns it off silently,
    // while a failed load is also recorded in errors.
    s.fSound = isOn(ini.ReadInteger(QStringLiteral("Sound"), QStringLiteral("SW"), 0));
    if (s.fSound) {
        if (FileExists(paths.soundList)) {
            try {
                s.soundList = LoadListFromFile(paths.soundList);
            } catch (const SettingsError &e) {
                s.errors << e;
                s.fSound = false;
            }
        } else {
            s.fSound = false;
        }
    }

    // Only 1 means the typed text; every other value, as in the settings
    // dialog, means the file list.
    s.sourcetype =
        isOn(ini.ReadInteger(QStringLiteral("Source"), QStringLiteral("Type"), 1)) ? 1 : 0;
    s.sourceLines = loadMemo(s.sourcetype == 1 ? paths.textList : paths.fileList, s.errors);

    const QString font = QStringLiteral("Font");
    // Starting from newFont keeps the caller's values for any field not read below.
    s.font = newFont;
    s.font.Color = ini.ReadInteger(font, QStringLiteral("Color"), clWhite);
    s.font.Size = ini.ReadInteger(font, QStringLiteral("Size"), newFont.Size);
    s.font.Name = ini.ReadString(font, QStringLiteral("Name"), newFont.Name);
    s.font.Bold = isOn(ini.ReadInteger(font, QStringLiteral("Bold"), 0));
    s.font.Italic = isOn(ini.ReadInteger(font, QStringLiteral("Italic"), 0));
    const qint32 underline = ini.ReadInteger(font, QStringLiteral("UnderLine"), 0);
    s.font.Underline = isOn(underline);
    // The raw UnderLine value is the default here, so UnderLine=1 without a StrikeOut key turns
    // both on.
    s.font.StrikeOut = isOn(ini.ReadInteger(font, QStringLiteral("StrikeOut"), underline));

    const QString etc = QStringLiteral("Etc");
    s.Tab = ini.ReadInteger(etc, QStringLiteral("Tab"), 8);
    s.Step = ini.ReadInteger(etc, QStringLiteral("Step"), 0);
    s.BackColor = ini.ReadInteger(etc, QStringLiteral("BackColor"), clBlack);
    s.Interval = ini.ReadInteger(etc, QStringLiteral("Interval"), 1000);
    s.fsmooth = isOn(ini.ReadInteger(etc, QStringLiteral("Smooth"), 0));
    return s;
}

void PruneFileList(qint32 &sourcetype, QStringList &lines) {
    // A list that is already empty keeps sourcetype 0; only one emptied by the removal below
    // switches to 1.
    if (sourcetype != 0 || lines.isEmpty())
        return;
    lines.removeIf([](const QString &path) { return !FileExists(path); });
    if (lines.isEmpty())
        sourcetype = 1;
}

} // namespace tavrin
