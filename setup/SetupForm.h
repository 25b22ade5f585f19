// What the settings dialog's form holds, apart from how a toolkit draws it:
// the values of its controls as plain data, the load of the four settings
// files into them, and OK's check and save of them. Both dialogs (Qt's and
// the Win32 one) go through these functions, so the same edits give the same
// bytes on either.
#pragma once

#include "SettingsModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct SetupForm {
    std::u16string text;                // MemoText, CR LF line breaks
    std::vector<std::u16string> files;  // LBoxFile
    std::vector<std::u16string> sounds; // LBoxSound
    bool sound = false;                 // CBoxSound
    bool typedText = true;              // RBtnText checked (else RBtnFile)
    FontSetting font;                   // PnlSamp's font
    std::int32_t backColor = 0;         // PnlSamp's colour
    std::u16string tab;                 // EdtTab's text
    std::u16string step;                // EdtStep's text
    std::u16string interval;            // EdtIntTime's text
    std::int32_t scrollPosition = 1000; // ScrollBar1
    bool smooth = false;                // CBoxSmooth
};

// The form's sample font before the load: white bold "ＭＳ Ｐ明朝" of 14
// points, whose size, face and boldness are the defaults of the font keys.
inline const FontAtHand FormSampleFont{14, u"ＭＳ Ｐ明朝", true};

// The form's captions of the source label.
inline constexpr std::u16string_view TextSourceCaption = u"テキスト";
inline constexpr std::u16string_view FileSourceCaption = u"ファイル";

struct SetupLoad {
    // The settings as read: OK compares the form with them, so that only
    // what the user edited is written.
    SettingsModel loaded;
    SetupForm form;
    // Error boxes to show, in order: what the folder says (a save still
    // running, an interrupted one not undone), then each list file that
    // could not be read, with the note that OK leaves it as it is.
    std::vector<std::u16string> errors;
};

// The load of the dialog from the files at `paths`.
SetupLoad LoadSetup(const SettingsPaths &paths, const FontAtHand &atHand = FormSampleFont);

// The controls' values for the settings `s`: the scroll bar within its range,
// the interval's edit with the number as read.
SetupForm FormOf(const SettingsModel &s);

// How a dialog shows a message: a plain box, or with `error` the error box.
using SetupTell = std::function<void(const std::u16string &message, bool error)>;

// OK's check and save of `form`, loaded as `loaded`, into `to`: the first
// entry of the file list that names no file is refused with "File is not
// exists! " and the entry; a numeric text that is no number is refused; then
// the files that need it are replaced together, or none when one fails (the
// error names the file). True when saved; false leaves every file as it was.
bool SaveSetup(const SettingsModel &loaded, const SetupForm &form, const SettingsPaths &to,
               const SetupTell &tell);

} // namespace tavrin
