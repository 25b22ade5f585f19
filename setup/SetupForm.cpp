// The settings dialog's form as plain data: its load and OK's save.
#include "SetupForm.h"

#include "EditorRules.h"
#include "FileReplace.h"
#include "IniDocument.h"
#include "Paths.h"
#include "Utf8.h"

#include <algorithm>
#include <utility>

namespace tavrin {

namespace {

// Told with the error of a list file that could not be read.
constexpr std::u16string_view KeptNote =
    u"このファイルは読み込めなかったため、OK を押しても書き換えずにそのまま残します。";

std::u16string decimal(std::int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

SetupForm FormOf(const SettingsModel &s) {
    SetupForm f;
    f.text = s.text;
    f.files = s.files;
    f.sounds = s.sounds;
    f.sound = s.sound;
    f.typedText = s.typedText;
    f.font = s.font;
    f.backColor = s.backColor;
    f.tab = decimal(s.tab);
    f.step = decimal(s.step);
    f.interval = decimal(s.interval);
    f.scrollPosition = std::clamp(s.interval, IntervalBounds.lower, IntervalBounds.upper);
    f.smooth = s.smooth;
    return f;
}

// A list file that exists but cannot be read is reported and kept out of the
// next save; the other files are still loaded, so that OK writes back only
// what was read.
SetupLoad LoadSetup(const SettingsPaths &paths, const FontAtHand &atHand) {
    SetupLoad l;
    l.loaded = LoadSettings(paths, SettingsReader::Dialog, atHand);
    for (const SettingsError &e : l.loaded.notes)
        l.errors.push_back(utf8ToUtf16(e.message()));
    for (const SettingsError &e : l.loaded.errors)
        l.errors.push_back(utf8ToUtf16(e.message()) + u"\n" + std::u16string(KeptNote));
    l.form = FormOf(l.loaded);
    return l;
}

bool SaveSetup(const SettingsModel &loaded, const SetupForm &form, const SettingsPaths &to,
               const SetupTell &tell) {
    for (const std::u16string &entry : form.files) {
        if (!FileExists(TextPath(entry))) {
            tell(u"File is not exists! " + entry, false);
            return false;
        }
    }

    SettingsModel edited = loaded;
    // The numbers are converted before anything is written, so a text that
    // is none leaves every file as it was.
    for (auto [text, value] :
         {std::pair{&form.tab, &edited.tab}, std::pair{&form.step, &edited.step},
          std::pair{&form.interval, &edited.interval}}) {
        if (!StrToIntChecked(*text, *value)) {
            tell(u"'" + *text + u"' is not a valid integer value", true);
            return false;
        }
    }
    edited.sound = form.sound;
    edited.typedText = form.typedText;
    edited.font = form.font;
    edited.backColor = form.backColor;
    edited.smooth = form.smooth;
    edited.text = form.text;
    edited.files = form.files;
    edited.sounds = form.sounds;

    // The three list files and the settings file (its keys in their fixed
    // order) are planned, then replaced together.
    try {
        CreateSettingsFolder(to);
        const SavePlan plan = PlanSave(loaded, edited, ReadSaveTarget(to));
        for (const std::u16string &note : plan.notes)
            tell(note, false);
        std::vector<PendingFile> files;
        for (const PlannedFile &f : plan.files)
            files.push_back({f.path, f.bytes});
        ReplaceFiles(files);
    } catch (const SettingsError &e) {
        tell(utf8ToUtf16(e.message()), true);
        return false;
    }
    return true;
}

} // namespace tavrin
