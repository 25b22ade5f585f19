// Loading the settings once for a reader, and planning a save.
#include "SettingsModel.h"

#include "IniFile.h"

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

    qint32 integer(SettingId id) const { return integer(id, settingKey(id).defaultValue); }
    qint32 integer(SettingId id, qint32 def) const {
        const SettingKey &k = settingKey(id);
        return ini_.readInteger(k.section, k.ident, def);
    }
    bool flag(SettingId id) const { return integer(id) == 1; }
    bool flag(SettingId id, bool def) const { return integer(id, def ? 1 : 0) == 1; }
    QString text(SettingId id, const QString &def) const {
        const SettingKey &k = settingKey(id);
        return ini_.readString(k.section, k.ident, def);
    }

private:
    IniDocument ini_;
};

// Loads one list file into `state`: a missing file leaves it empty, one that
// cannot be read is recorded and counts as empty.
template <typename Value>
void loadList(const QString &path, bool entries, ListFileState &state, Value &value,
              QList<SettingsError> &errors) {
    if (!FileExists(path))
        return;
    try {
        const LoadedListFile loaded = entries ? LoadListFile(path) : LoadTextFile(path);
        if constexpr (std::is_same_v<Value, QString>)
            value = loaded.text;
        else
            value = loaded.entries;
        state.existed = true;
        state.losses = loaded.losses;
    } catch (const SettingsError &e) {
        state.unreadable = true;
        errors << e;
    }
}

// Told before a save replaces an edited list file that the load could not
// show whole: what of the file's content will be gone.
QString replacedNote(const QString &path, unsigned losses) {
    QStringList what;
    if (losses & LossNul)
        what << QStringLiteral("NUL 文字とそれより後ろの内容");
    if (losses & LossUndecodable)
        what << QStringLiteral("文字として読めなかったバイト");
    if (losses & LossLoneSurrogate)
        what << QStringLiteral("対になっていないサロゲート");
    return path + QStringLiteral("\nこのファイルの次の内容は画面に表示できませんでした: ") +
           what.join(QStringLiteral("、")) +
           QStringLiteral("。\n内容が編集されたため、表示されている内容でファイルを置き換えます。");
}

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Whether a list file is written, adding the note to give first when an
// edit replaces content the load could not show.
bool shouldWrite(const ListFileState &state, const QString &path, bool exists, bool edited,
                 QStringList &notes) {
    if (state.unreadable)
        return false;
    if (!state.existed || !exists)
        return true;
    if (!edited)
        return false;
    if (state.losses & kToldLosses)
        notes << replacedNote(path, state.losses & kToldLosses);
    return true;
}

} // namespace

SettingsModel LoadSettings(const SettingsPaths &paths, SettingsReader reader,
                           const FontAtHand &atHand) {
    SettingsModel s;
    const SettingsReadLock lock(paths);
    s.notes = lock.notes();
    const bool saver = reader == SettingsReader::Saver;
    const Keys keys(ReadIni(paths.settingsFile));

    s.sound = keys.flag(SettingId::SW);
    s.typedText = keys.flag(SettingId::Type);
    if (saver) {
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
        s.sound = s.sound && FileExists(paths.soundList);
    }

    s.font.color = keys.integer(SettingId::Color);
    s.font.size = keys.integer(SettingId::Size, atHand.size);
    s.font.name = keys.text(SettingId::Name, atHand.name);
    s.font.bold = saver ? keys.flag(SettingId::Bold) : keys.flag(SettingId::Bold, atHand.bold);
    s.font.italic = keys.flag(SettingId::Italic);
    const qint32 underline = keys.integer(SettingId::UnderLine);
    s.font.underline = underline == 1;
    s.font.strikeOut = keys.integer(SettingId::StrikeOut, underline) == 1;

    s.tab = keys.integer(SettingId::Tab);
    s.step = keys.integer(SettingId::Step);
    s.interval = keys.integer(SettingId::Interval);
    s.backColor = keys.integer(SettingId::BackColor);
    s.smooth = keys.flag(SettingId::Smooth);
    return s;
}

QString StoredValue(const SettingsModel &s, SettingId id) {
    switch (id) {
    case SettingId::SW:
        return flagText(s.sound);
    case SettingId::Type:
        return flagText(s.typedText);
    case SettingId::Color:
        return QString::number(s.font.color);
    case SettingId::Size:
        return QString::number(s.font.size);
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
        return QString::number(s.tab);
    case SettingId::Step:
        return QString::number(s.step);
    case SettingId::Interval:
        return QString::number(s.interval);
    case SettingId::BackColor:
        return QString::number(s.backColor);
    case SettingId::Smooth:
        return flagText(s.smooth);
    }
    return QString();
}

SaveTarget ReadSaveTarget(const SettingsPaths &paths) {
    SaveTarget t{paths, ReadIniForWriting(paths.settingsFile)};
    t.textExists = FileExists(paths.textList);
    t.fileExists = FileExists(paths.fileList);
    t.soundExists = FileExists(paths.soundList);
    return t;
}

SavePlan PlanSave(const SettingsModel &before, const SettingsModel &after,
                  const SaveTarget &target) {
    SavePlan plan;
    const SettingsPaths &to = target.paths;
    if (shouldWrite(before.textState, to.textList, target.textExists, after.text != before.text,
                    plan.notes))
        plan.files.push_back({to.textList, EncodeListFileBytes(after.text)});
    if (shouldWrite(before.fileState, to.fileList, target.fileExists, after.files != before.files,
                    plan.notes))
        plan.files.push_back({to.fileList, ListFileBytes(after.files)});
    if (shouldWrite(before.soundState, to.soundList, target.soundExists,
                    after.sounds != before.sounds, plan.notes))
        plan.files.push_back({to.soundList, ListFileBytes(after.sounds)});

    IniDocument ini = target.ini;
    for (const SettingKey &k : SettingKeys) {
        if (!ini.setValue(k, StoredValue(after, k.id)))
            throw SettingsError(to.settingsFile,
                                QStringLiteral("a value cannot hold a line break"));
    }
    plan.files.push_back({to.settingsFile, ini.bytes()});
    return plan;
}

} // namespace tavrin
