// The settings dialog `TScrnSaveSetupDlg`: the form of TScrnSaveSetupDlg.ui,
// the load of the four settings files into its controls, the height that
// follows the sound check box, and the check and save on OK. The handlers of
// the individual editors live in ScrnSaveSetupDlgEditors.cpp.
#pragma once

#include "DialogServices.h"
#include "Fonts.h"
#include "MediaPlayer.h"
#include "OsServices.h"
#include "Paths.h"
#include "SettingsModel.h"
#include "SetupForm.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QKeyEvent;

namespace Ui {
class TScrnSaveSetupDlg;
}

namespace tavrin {

class TScrnSaveSetupDlg : public QDialog {
    Q_OBJECT

public:
    // Runs the load (FormCreate). `player` defaults to the program's player (makeMediaPlayer());
    // `location` to where the running program keeps its settings.
    explicit TScrnSaveSetupDlg(QWidget *parent = nullptr,
                               DialogServices &dialogs = qtDialogServices(),
                               OsServices &osServices = os(),
                               std::unique_ptr<MediaPlayer> player = {},
                               const SettingsLocation &location = SettingsLocation::current());
    ~TScrnSaveSetupDlg() override;

    // The window disabled while the dialog exists (0: none).
    quintptr hwndParent = 0;
    // The number a numeric edit held when it received the focus.
    qint32 iTmpValue = 0;
    // The test player of the sound list; its notices run MPSoundNotify.
    std::unique_ptr<MediaPlayer> MPSound;

    DialogServices &dialogs;
    OsServices &osServices;
    const SettingsPaths paths;     // the files the load reads
    const SettingsPaths savePaths; // the files OK writes (the same, or the user's own)

    // The sample panel `PnlSamp`: its font (face, size in points, styles,
    // colour as a Windows colour value) and its background colour.
    const TFont &sampleFont() const { return sampFont; }
    void setSampleFont(const TFont &font);
    qint32 sampleColor() const { return sampColor; }
    void setSampleColor(qint32 color);

    // The list files the load could not read; OK leaves them as they are.
    bool textListKept() const { return loaded.textState.unreadable; }
    bool fileListKept() const { return loaded.fileState.unreadable; }
    bool soundListKept() const { return loaded.soundState.unreadable; }

    // Form events.
    void FormCreate();
    void FormShow();
    void FormDestroy();

    void CBoxSoundClick();
    void BtnOKClick();
    void BtnCancelClick();

    // The editors (ScrnSaveSetupDlgEditors.cpp). The key-press handlers may
    // set `key` to 0 to consume the key.
    void RBtnFileClick();
    void RBtnTextClick();
    void BtnFSelClick();
    void BtnFDelClick();
    void BtnFontClick();
    void BtnBackColorClick();
    void ScrollBar1Change();
    void EdtIntTimeEnter();
    void EdtIntTimeExit();
    void EdtIntTimeKeyPress(QChar &key);
    void EdtTabEnter();
    void EdtTabExit();
    void EdtTabKeyPress(QChar &key);
    void EdtStepEnter();
    void EdtStepExit();
    void EdtStepKeyPress(QChar &key);
    void BtnAddClick();
    void BtnDelClick();
    void BtnPlayClick();
    void BtnStopClick();
    void MPSoundNotify();
    void BtnHelpClick();

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectHandlers();
    void activeControlChanged(QWidget *now);
    void enterControl(QWidget *control);
    void exitControl(QWidget *control);
    bool keyPressOnEdit(QWidget *edit, QKeyEvent *event);
    // The form's values into the controls, and back.
    void showSettings(const SetupForm &s);
    SetupForm readControls() const;

    // The form made from TScrnSaveSetupDlg.ui; the handlers reach its controls,
    // by the names of the .ui file, through `ui`. Others find them by object
    // name.
    const std::unique_ptr<Ui::TScrnSaveSetupDlg> form;
    Ui::TScrnSaveSetupDlg &ui;

    TFont sampFont;
    qint32 sampColor = 0;
    // The settings as the load left them, the lists as the controls hold
    // them, so that only the user's edits differ at OK.
    SettingsModel loaded;
    // The control that has the focus within the dialog; it keeps it while
    // another window is active.
    QPointer<QWidget> activeControl;
    bool resendingKey = false;
};

} // namespace tavrin
