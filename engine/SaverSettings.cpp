// Reading the saver's settings and list files.
#include "SaverSettings.h"

#include "ListFile.h"

#include <algorithm>

namespace tavrin {

namespace {

std::u16string firstUnits(std::u16string_view line) {
    return std::u16string(line.substr(0, MaxSourceLineLength));
}

} // namespace

std::vector<std::u16string> MemoLines(std::u16string_view editorText) {
    std::vector<std::u16string> lines;
    // Only the pair counts as a break: a lone CR or LF stays inside its line.
    constexpr std::u16string_view breakAt = u"\r\n";
    for (std::size_t from = 0;;) {
        const std::size_t at = editorText.find(breakAt, from);
        if (at == std::u16string_view::npos) {
            lines.push_back(firstUnits(editorText.substr(from)));
            break;
        }
        lines.push_back(firstUnits(editorText.substr(from, at - from)));
        from = at + breakAt.size();
    }
    // The loop has pushed at least one line, so back() is valid even for an empty text, which ends
    // up as no lines. Only one empty line goes: "a" CR LF CR LF splits into "a", "" and "", and
    // the first two stay.
    if (lines.back().empty())
        lines.pop_back();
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
        for (const std::u16string &line : m.files)
            s.sourceLines.push_back(firstUnits(line));
    }

    // The whole font is copied first, so a field not overwritten below keeps the new canvas's
    // value.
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

void PruneFileList(std::int32_t &sourcetype, std::vector<std::u16string> &lines) {
    // A list already empty keeps type 0; the sequencer tests for no lines first, so the clock
    // still shows.
    if (sourcetype != 0 || lines.empty())
        return;
    // An entry that exists but cannot be opened stays listed; the sequencer passes over it and
    // tries it again each round.
    std::erase_if(lines, [](const std::u16string &path) { return !FileExists(TextPath(path)); });
    if (lines.empty())
        sourcetype = 1;
}

} // namespace tavrin
