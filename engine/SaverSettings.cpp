// Reading the saver's settings and list files.
#include "SaverSettings.h"

#include "ListFile.h"

namespace tavrin {

QStringList MemoLines(const QString &editorText) {
    QStringList lines = editorText.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.size() > MaxSourceLineLength)
            line.truncate(MaxSourceLineLength);
    return lines;
}

SaverSettings SaverView(const SettingsModel &m, const TFont &newFont) {
    SaverSettings s;
    s.fSound = m.sound;
    s.soundList = m.sounds;
    s.sourcetype = m.typedText ? 1 : 0;
    if (m.typedText) {
        s.sourceLines = MemoLines(m.text);
    } else {
        s.sourceLines = m.files;
        for (QString &line : s.sourceLines)
            line.truncate(MaxSourceLineLength);
    }

    s.font = newFont;
    s.font.Color = m.font.color;
    s.font.Size = m.font.size;
    s.font.Name = m.font.name;
    s.font.Bold = m.font.bold;
    s.font.Italic = m.font.italic;
    s.font.Underline = m.font.underline;
    s.font.StrikeOut = m.font.strikeOut;

    s.Tab = m.tab;
    s.Step = m.step;
    s.BackColor = m.backColor;
    s.Interval = m.interval;
    s.fsmooth = m.smooth;
    s.errors = m.errors;
    s.notes = m.notes;
    return s;
}

SaverSettings ReadSaverSettings(const SettingsPaths &paths, const TFont &newFont) {
    return SaverView(LoadSettings(paths, SettingsReader::Saver, {newFont.Size, newFont.Name}),
                     newFont);
}

void PruneFileList(qint32 &sourcetype, QStringList &lines) {
    if (sourcetype != 0 || lines.isEmpty())
        return;
    lines.removeIf([](const QString &path) { return !FileExists(path); });
    if (lines.isEmpty())
        sourcetype = 1;
}

} // namespace tavrin
