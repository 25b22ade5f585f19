// Reading the saver's settings and list files.
#include "SaverSettings.h"

#include "ListFile.h"

namespace tavrin {

namespace {

// The settings' text as the saver's Qt strings hold it, unit for unit.
QString qtText(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

QStringList qtList(const std::vector<std::u16string> &list) {
    QStringList out;
    out.reserve(qsizetype(list.size()));
    for (const std::u16string &entry : list)
        out << qtText(entry);
    return out;
}

std::u16string u16Text(const QString &text) {
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()),
                          std::size_t(text.size()));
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

SaverSettings SaverView(const SettingsModel &m, const TFont &newFont) {
    SaverSettings s;
    s.fSound = m.sound;
    s.soundList = qtList(m.sounds);
    s.sourcetype = m.typedText ? 1 : 0;
    if (m.typedText) {
        s.sourceLines = MemoLines(qtText(m.text));
    } else {
        s.sourceLines = qtList(m.files);
        for (QString &line : s.sourceLines)
            line.truncate(MaxSourceLineLength);
    }

    s.font = newFont;
    s.font.Color = m.font.color;
    s.font.Size = m.font.size;
    s.font.Name = qtText(m.font.name);
    s.font.Bold = m.font.bold;
    s.font.Italic = m.font.italic;
    s.font.Underline = m.font.underline;
    s.font.StrikeOut = m.font.strikeOut;

    s.Tab = m.tab;
    s.Step = m.step;
    s.BackColor = m.backColor;
    s.Interval = m.interval;
    s.fsmooth = m.smooth;
    s.errors = QList<SettingsError>(m.errors.begin(), m.errors.end());
    return s;
}

SaverSettings ReadSaverSettings(const SettingsPaths &paths, const TFont &newFont) {
    return SaverView(
        LoadSettings(paths, SettingsReader::Saver, {newFont.Size, u16Text(newFont.Name)}), newFont);
}

void PruneFileList(qint32 &sourcetype, QStringList &lines) {
    if (sourcetype != 0 || lines.isEmpty())
        return;
    lines.removeIf([](const QString &path) { return !FileExists(TextPath(u16Text(path))); });
    if (lines.isEmpty())
        sourcetype = 1;
}

} // namespace tavrin
