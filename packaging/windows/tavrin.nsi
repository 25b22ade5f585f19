; The Windows installer of tavrin (makensis, from scripts/package-windows.sh):
; puts tavrin.scr and its help page tavrin000.htm in System32, where the
; Screen Saver Settings list savers, registers an uninstaller with Apps &
; features, and offers to make tavrin the current screen saver.
;
;   makensis -NOCD -DVERSION=1.0 -DSCR=build-win/tavrin.scr -DHELP=dialog/help/tavrin000.htm \
;            -DOUTFILE=build-win/tavrin-setup.exe packaging/windows/tavrin.nsi
;
; Switches: /S installs silently; a silent install makes tavrin the current
; saver only with /CURRENT. The uninstaller takes /S as well.
;
; The installer is a 64-bit program, like tavrin.scr: its System32 is the
; real one and its registry view the 64-bit one, so no redirection of files
; or keys has to be switched off, and a 32-bit Windows, where the saver
; could not run, does not start it at all.
;
; Uninstalling removes the two files, the uninstaller and its entry, and the
; current-saver setting only while it names tavrin. The settings files the
; dialog wrote beside the saver (tavrin.ini, .T, .F, .S, and a save's
; journal and kept copies) are the user's and stay, so that installing again
; finds them; only the empty lock file of the saves goes.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not defined (makensis -DVERSION=...)"
!endif
!ifndef SCR
  !define SCR "tavrin.scr"
!endif
!ifndef HELP
  !define HELP "tavrin000.htm"
!endif
!ifndef OUTFILE
  !define OUTFILE "tavrin-setup.exe"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tavrin"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3

Name "tavrin ${VERSION}"
OutFile "${OUTFILE}"
; The saver's own folder is fixed; this one holds the uninstaller.
InstallDir "$PROGRAMFILES64\tavrin"
BrandingText "tavrin ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "tavrin"
VIAddVersionKey /LANG=0 "FileDescription" "tavrin text screen saver setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 The tavrin developers"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback; otherwise the user's UI language chooses.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SecSaverName ${LANG_ENGLISH} "tavrin screen saver"
LangString SecSaverName ${LANG_JAPANESE} "tavrin スクリーンセーバー"
LangString SecCurrentName ${LANG_ENGLISH} "Make tavrin the current screen saver"
LangString SecCurrentName ${LANG_JAPANESE} "tavrin を現在のスクリーンセーバーにする"
LangString KeptSettings ${LANG_ENGLISH} "Your settings files beside the saver are kept:"
LangString KeptSettings ${LANG_JAPANESE} "スクリーンセーバーの横にある設定ファイルは残します："
LangString CurrentCleared ${LANG_ENGLISH} "tavrin was the current screen saver: the screen saver is now none."
LangString CurrentCleared ${LANG_JAPANESE} "tavrin が現在のスクリーンセーバーだったため、スクリーンセーバーを「なし」にしました。"

Section "!$(SecSaverName)" SecSaver
  SectionIn RO
  SetOutPath "$SYSDIR"
  File "/oname=tavrin.scr" "${SCR}"
  File "/oname=tavrin000.htm" "${HELP}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SectionGetSize ${SecSaver} $0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "tavrin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The tavrin developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\tavrin.scr"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; HKCU is the user who runs the installer (the administrator who confirmed
; it, when that is another account).
Section "$(SecCurrentName)" SecCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\tavrin.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tells the running system too, as the Screen Saver Settings do.
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'
SectionEnd

Function .onInit
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/CURRENT" $1
    ${If} ${Errors}
      SectionSetFlags ${SecCurrent} 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; Whether the current saver setting names the installed tavrin.scr (in any
; letter case, as Windows compares paths): $0 is 1 when it does.
!macro IsCurrentSaver
  StrCpy $0 0
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $1 == "$SYSDIR\tavrin.scr"
    StrCpy $0 1
  ${EndIf}
!macroend

!macro TellKept NAME
  ${If} ${FileExists} "$SYSDIR\${NAME}"
    DetailPrint "  $SYSDIR\${NAME}"
  ${EndIf}
!macroend

Section "Uninstall"
  !insertmacro IsCurrentSaver
  ${If} $0 == 1
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 0, p 0, i ${SPIF_UPDATE_AND_SEND})'
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "0"
    DetailPrint "$(CurrentCleared)"
  ${EndIf}

  ; A saver that is running goes at the next start of Windows.
  Delete /REBOOTOK "$SYSDIR\tavrin.scr"
  Delete "$SYSDIR\tavrin000.htm"
  Delete "$SYSDIR\.tavrin-save.lock"
  DetailPrint "$(KeptSettings)"
  !insertmacro TellKept "tavrin.ini"
  !insertmacro TellKept "tavrin.T"
  !insertmacro TellKept "tavrin.F"
  !insertmacro TellKept "tavrin.S"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
