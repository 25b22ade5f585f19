// Loading the settings once for a reader, and planning a save.
#include "SettingsModel.h"

#include "FileReplace.h"
#include "IniFile.h"

#include <string_view>
#include <type_traits>
#include <utility>

namespace tavrin {

namespace {

// Losses that the user is told of before a save; empty lines of a list are
// dropped without a word.
constexpr unsigned kToldLosses = LossNul | LossUndecodable | LossLoneSurrogate;

// The settings file's keys, read from one copy of its content.
class Keys {
public:
    explicit Keys(IniDocument ini) : ini_(std::move(ini)) {}

    // The default comes from the key's row in SettingKeys, so "Tab" missing from the file gives 8
    // and "Interval" gives 1000.
    std::int32_t integer(SettingId id) const { return integer(id, settingKey(id).defaultValue); }
    // The caller's default replaces the one in the table. LoadSettings uses this for the rows
    // marked readerDefault, whose table value is only a placeholder.
    std::int32_t integer(SettingId id, std::int32_t def) const {
        const SettingKey &k = settingKey(id);
        return ini_.readInteger(k.section, k.ident, def);
    }
    // Read as a number and compared with 1, so a stored 2 or -1 is off just like 0.
    bool flag(SettingId id) const { return integer(id) == 1; }
    bool flag(SettingId id, bool def) const { return integer(id, def ? 1 : 0) == 1; }
    std::u16string text(SettingId id, std::u16string_view def) const {
        const SettingKey &k = settingKey(id);
        return ini_.readString(k.section, k.ident, def);
    }

private:
    IniDocument ini_;
};

// Loads one list file into `state`: a missing file leaves it empty, one that
// cannot be read is recorded and counts as empty.
template <typename Value>
void loadList(const std::filesystem::path &path, bool entries, ListFileState &state, Value &value,
              std::vector<SettingsError> &errors) {
    // Returning here leaves `existed` false, which shouldWrite later takes as a reason to write
    // the file.
    if (!FileExists(path))
        return;
    try {
        const LoadedListFile loaded = entries ? LoadListFile(path) : LoadTextFile(path);
        // `Value` picks the member at compile time, as the branch not taken would not compile for
        // the other type. `entries` must agree with it: false for a string, true for a vector of
        // paths.
        if constexpr (std::is_same_v<Value, std::u16string>)
            value = loaded.text;
        else
            value = loaded.entries;
        // Set only once the load has succeeded, so an unreadable file ends with `existed` false
        // and `unreadable` true. shouldWrite and the saver's sound setting both rely on this.
        state.existed = true;
        state.losses = loaded.losses;
    } catch (const SettingsError &e) {
        state.unreadable = true;
        errors.push_back(e);
    }
}

// Told before a save replaces an edited list file that the load could not
// show whole: what of the file's content will be gone.
std::u16string replacedNote(const std::filesystem::path &path, unsigned losses) {
    // Collects one phrase per loss bit, joined by "、"; with LossNul and LossLoneSurrogate set, the
    // first and third phrases appear with one separator between them.
    std::u16string what;
    const auto add = [&what](std::u16string_view part) {
        if (!what.empty())
            what += u"、";
        what += part;
    };
    if (losses & LossNul)
        add(u"NUL 文字とそれより後ろの内容");
    if (losses & LossUndecodable)
        add(u"文字として読めなかったバイト");
    if (losses & LossLoneSurrogate)
        add(u"対になっていないサロゲート");
    return PathText(path) + u"\nこのファイルの次の内容は画面に表示できませんでした: " + what +
           u"。\n内容が編集されたため、表示されている内容でファイルを置き換えます。";
}

std::u16string flagText(bool on) {
    return on ? u"1" : u"0";
}

// The digits and the minus sign are ASCII, so widening each char gives the right UTF-16: -1
// becomes u"-1".
std::u16string number(std::int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Whether a list file is written, adding the note to give first when an
// edit replaces content the load could not show.
bool shouldWrite(const ListFileState &state, const std::filesystem::path &path, bool exists,
                 bool edited, std::vector<std::u16string> &notes) {
    // This test must come first. An unreadable file also has `existed` false, so the next test
    // would have it overwritten with the empty value that stands in for its content.
    if (state.unreadable)
        return false;
    if (!state.existed || !exists)
        return true;
    // An unedited file is left alone even when the load had losses, so its bytes on disk stay
    // whole.
    if (!edited)
        return false;
    // The mask keeps a file whose only losses are untold ones from giving a note with an empty
    // list of what is lost.
    if (state.losses & kToldLosses)
        notes.push_back(replacedNote(path, state.losses & kToldLosses));
    return true;
}

} // namespace

SettingsModel LoadSettings(const SettingsPaths &paths, SettingsReader reader,
                           const FontAtHand &atHand) {
    SettingsModel s;
    // Taken before the first read and held until the return, so the settings file and the list
    // files are all read under it.
    const SettingsReadLock lock(paths);
    s.notes = lock.notes();
    const bool saver = reader == SettingsReader::Saver;
    const Keys keys(ReadIni(paths.settingsFile));

    s.sound = keys.flag(SettingId::SW);
    s.typedText = keys.flag(SettingId::Type);
    if (saver) {
        // "SW" and "Type" have to be read by now, since they decide which lists the saver loads. A
        // list that is skipped keeps its default, empty state.
        if (s.sound)
            loadList(paths.soundList, true, s.soundState, s.sounds, s.errors);
        if (s.typedText)
            loadList(paths.textList, false, s.textState, s.text, s.errors);
        else
            loadList(paths.fileList, true, s.fileState, s.files, s.errors);
        s.sound = s.sound && s.soundState.existed;
    } else {
        loadList(paths.textList, false, s.textState, s.text, s.errors);
        loadList(paths.fileList, true, s.fileState, s.files, s.errors);
        loadList(paths.soundList, true, s.soundState, s.sounds, s.errors);
        // Asks the disk rather than `soundState.existed`, which is false for an unreadable list.
        // With that, the box would lose its tick and a later save would store "SW" as 0.
        s.sound = s.sound && FileExists(paths.soundList);
    }

    s.font.color = keys.integer(SettingId::Color);
    s.font.size = keys.integer(SettingId::Size, atHand.size);
    s.font.name = keys.text(SettingId::Name, atHand.name);
    s.font.bold = saver ? keys.flag(SettingId::Bold) : keys.flag(SettingId::Bold, atHand.bold);
    s.font.italic = keys.flag(SettingId::Italic);
    // The raw number is kept because it is also the default of "StrikeOut". With no "StrikeOut" in
    // the file, "UnderLine" 1 turns both on, and 2 leaves both off.
    const std::int32_t underline = keys.integer(SettingId::UnderLine);
    s.font.underline = underline == 1;
    s.font.strikeOut = keys.integer(SettingId::StrikeOut, underline) == 1;

    s.tab = keys.integer(SettingId::Tab);
    s.step = keys.integer(SettingId::Step);
    s.interval = keys.integer(SettingId::Interval);
    s.backColor = keys.integer(SettingId::BackColor);
    s.smooth = keys.flag(SettingId::Smooth);
    return s;
}

// The inverse of the key reading in LoadSettings. The switch has no default label, so a compiler
// can warn when a new SettingId lacks a case; the return after it serves only values outside the
// enum.
std::u16string StoredValue(const SettingsModel &s, SettingId id) {
    switch (id) {
    case SettingId::SW:
        return flagText(s.sound);
    case SettingId::Type:
        return flagText(s.typedText);
    case SettingId::Color:
        return number(s.font.color);
    case SettingId::Size:
        return number(s.font.size);
    case SettingId::Name:
        return s.font.name;
    case SettingId::Bold:
        return flagText(s.font.bold);
    case SettingId::Italic:
        return flagText(s.font.italic);
    case SettingId::UnderLine:
        return flagText(s.font.underline);
    case SettingId::StrikeOut:
        return flagText(s.font.strikeOut);
    case SettingId::Tab:
        return number(s.tab);
    case SettingId::Step:
        return number(s.step);
    case SettingId::Interval:
        return number(s.interval);
    case SettingId::BackColor:
        return number(s.backColor);
    case SettingId::Smooth:
        return flagText(s.smooth);
    }
    return {};
}

SaveTarget ReadSaveTarget(const SettingsPaths &paths) {
    // The list flags start false here and are filled in below. They describe the folder being
    // saved to at this moment, not what the load found.
    SaveTarget t{paths, ReadIniForWriting(paths.settingsFile)};
    t.textExists = FileExists(paths.textList);
    t.fileExists = FileExists(paths.fileList);
    t.soundExists = FileExists(paths.soundList);
    return t;
}

// Only builds bytes in memory and touches no file, so when it throws, nothing has been replaced.
SavePlan PlanSave(const SettingsModel &before, const SettingsModel &after,
                  const SaveTarget &target) {
    SavePlan plan;
    const SettingsPaths &to = target.paths;
    // The edit test compares the values, not whether the user typed: a line added and then removed
    // again counts as unedited, and the file keeps its bytes.
    if (shouldWrite(before.textState, to.textList, target.textExists, after.text != before.text,
                    plan.notes))
        plan.files.push_back({to.textList, EncodeListFileBytes(after.text)});
    if (shouldWrite(before.fileState, to.fileList, target.fileExists, after.files != before.files,
                    plan.notes))
        plan.files.push_back({to.fileList, ListFileBytes(after.files)});
    if (shouldWrite(before.soundState, to.soundList, target.soundExists,
                    after.sounds != before.sounds, plan.notes))
        plan.files.push_back({to.soundList, ListFileBytes(after.sounds)});

    // A copy, as `target` is const; setting keys on the document read from disk is what keeps its
    // other keys and lines.
    IniDocument ini = target.ini;
    for (const SettingKey &k : SettingKeys) {
        if (!ini.setValue(k, StoredValue(after, k.id)))
            throw SettingsError(to.settingsFile, "a value cannot hold a line break");
    }
    plan.files.push_back({to.settingsFile, ini.bytes()});
    return plan;
}

} // namespace tavrin
