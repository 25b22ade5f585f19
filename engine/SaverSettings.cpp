// Reading the saver's settings and list files.
#include "SaverSettings.h"

#include "IniFile.h"
#include "ListFile.h"

namespace tavrin {

namespace {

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

const SettingKey &key(SettingId id) {
    return settingKey(id);
}

} // namespace

QStringList MemoLines(const QString &editorText) {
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

    s.fSound = ini.ReadFlag(key(SettingId::SW));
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
    s.sourcetype = ini.ReadFlag(key(SettingId::Type)) ? 1 : 0;
    s.sourceLines = loadMemo(s.sourcetype == 1 ? paths.textList : paths.fileList, s.errors);
    // An empty line of the file list names no file.
    if (s.sourcetype != 1)
        s.sourceLines.removeAll(QString());

    s.font = newFont;
    s.font.Color = ini.ReadInteger(key(SettingId::Color));
    s.font.Size = ini.ReadInteger(key(SettingId::Size), newFont.Size);
    s.font.Name = ini.ReadString(key(SettingId::Name), newFont.Name);
    s.font.Bold = ini.ReadFlag(key(SettingId::Bold));
    s.font.Italic = ini.ReadFlag(key(SettingId::Italic));
    const qint32 underline = ini.ReadInteger(key(SettingId::UnderLine));
    s.font.Underline = isOn(underline);
    s.font.StrikeOut = isOn(ini.ReadInteger(key(SettingId::StrikeOut), underline));

    s.Tab = ini.ReadInteger(key(SettingId::Tab));
    s.Step = ini.ReadInteger(key(SettingId::Step));
    s.BackColor = ini.ReadInteger(key(SettingId::BackColor), clBlack);
    s.Interval = ini.ReadInteger(key(SettingId::Interval));
    s.fsmooth = ini.ReadFlag(key(SettingId::Smooth));
    return s;
}

void PruneFileList(qint32 &sourcetype, QStringList &lines) {
    if (sourcetype != 0 || lines.isEmpty())
        return;
    lines.removeIf([](const QString &path) { return !FileExists(path); });
    if (lines.isEmpty())
        sourcetype = 1;
}

} // namespace tavrin
