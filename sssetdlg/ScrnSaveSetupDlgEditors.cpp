// The editors of the settings dialog: text source, font and background,
// the numeric fields, the sound list with its test player, and Help.
#include "ScrnSaveSetupDlg.h"

namespace tavrin {

void TScrnSaveSetupDlg::RBtnFileClick() {}
void TScrnSaveSetupDlg::RBtnTextClick() {}
void TScrnSaveSetupDlg::BtnFSelClick() {}
void TScrnSaveSetupDlg::BtnFDelClick() {}
void TScrnSaveSetupDlg::BtnFontClick() {}
void TScrnSaveSetupDlg::BtnBackColorClick() {}
void TScrnSaveSetupDlg::ScrollBar1Change() {}
void TScrnSaveSetupDlg::EdtIntTimeEnter() {}
void TScrnSaveSetupDlg::EdtIntTimeExit() {}
void TScrnSaveSetupDlg::EdtIntTimeKeyPress(QChar &) {}
void TScrnSaveSetupDlg::EdtTabEnter() {}
void TScrnSaveSetupDlg::EdtTabExit() {}
void TScrnSaveSetupDlg::EdtTabKeyPress(QChar &) {}
void TScrnSaveSetupDlg::EdtStepEnter() {}
void TScrnSaveSetupDlg::EdtStepExit() {}
void TScrnSaveSetupDlg::EdtStepKeyPress(QChar &) {}
void TScrnSaveSetupDlg::BtnAddClick() {}
void TScrnSaveSetupDlg::BtnDelClick() {}
void TScrnSaveSetupDlg::BtnPlayClick() {}
void TScrnSaveSetupDlg::BtnStopClick() {}
void TScrnSaveSetupDlg::MPSoundNotify() {}
void TScrnSaveSetupDlg::BtnHelpClick() {}

} // namespace tavrin
