// The settings dialog on Windows: the form of SetupDialog.rc as a modal
// Win32 dialog, its load and OK's save through the shared form
// (setup/SetupForm.h), the editors with the shared rules, the system's font,
// colour and file-open boxes, the sound test through a MediaPlayer, and Help
// through the shell. The window that was in the foreground when the dialog
// was made is its owner and is disabled while the dialog exists.
#pragma once

#include "EditorRules.h"
#include "MediaPlayer.h"
#include "OsServices.h"
#include "Paths.h"
#include "SetupForm.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

class Win32SetupDialog {
public:
    Win32SetupDialog(OsServices &os, const SettingsPaths &paths,
                     std::unique_ptr<MediaPlayer> player);
    ~Win32SetupDialog();
    Win32SetupDialog(const Win32SetupDialog &) = delete;
    Win32SetupDialog &operator=(const Win32SetupDialog &) = delete;

    // Runs the dialog's modal loop until OK (after a save), Cancel or the
    // close box ends it.
    void ShowModal();

    // The window disabled while the dialog exists (0: none).
    std::uintptr_t hwndParent = 0;
    // The number a numeric edit held when it received the focus.
    std::int32_t iTmpValue = 0;
    std::unique_ptr<MediaPlayer> MPSound;

private:
    static INT_PTR CALLBACK dialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR handle(UINT msg, WPARAM wp, LPARAM lp);
    void command(int id, int code);
    void scroll(int code);

    void FormCreate();
    void FormShow();
    void CBoxSoundClick();
    void BtnOKClick();
    void RBtnFileClick();
    void RBtnTextClick();
    void BtnFSelClick();
    void BtnFontClick();
    void BtnBackColorClick();
    void ScrollBar1Change();
    void EdtIntTimeEnter();
    void EdtIntTimeExit();
    void EdtTabEnter();
    void EdtTabExit();
    void EdtStepEnter();
    void EdtStepExit();
    void BtnAddClick();
    void BtnPlayClick();
    void BtnStopClick();
    void MPSoundNotify();
    void BtnHelpClick();

    void showForm(const SetupForm &form);
    SetupForm readForm() const;
    void setSampleFont(const FontSetting &font);
    void setSampleColor(std::int32_t color);
    void setHeight(int clientHeight);
    void message(const std::u16string &text, bool error) const;

    OsServices &os_;
    const SettingsPaths paths_;
    HWND dlg_ = nullptr;
    SettingsModel loaded_;
    std::vector<std::u16string> loadErrors_;
    FontSetting sampFont_;
    std::int32_t sampColor_ = 0;
    HFONT formFont_ = nullptr;   // the group box's face
    HFONT sampleFont_ = nullptr; // PnlSamp's
    HBRUSH sampleBrush_ = nullptr;
    int scrollPos_ = 1000;
    // The file-open box `OpenDialog1`: the file and the filter position last
    // chosen in it, kept for both lists.
    std::wstring openName_;
    DWORD filterIndex_ = 1;
    std::optional<std::u16string> openFile(const FileFilter *filters, std::size_t count);
};

} // namespace tavrin
