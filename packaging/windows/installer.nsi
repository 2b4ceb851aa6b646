; The Windows installer (NSIS): a per-user install, no elevation, into
; %LOCALAPPDATA%\Programs\<product name>, with a Start-menu entry and an
; uninstaller listed in the person's Apps and features.
;
; Made by scripts/windows-package.sh, which passes the product values:
;   PRODUCT_NAME VERSION VERSION_QUAD IDENTIFIER PUBLISHER PROGRAM (the
;   executable's file name) STAGE (the folder with the files to install)
;   ICON OUTFILE WEBVIEW2_URL (the address the program's own runtime-missing
;   window opens, so both send the person to the same page)
;
; Command line, as the program's update hand-off writes it:
;   /S        silent: no window at all (NSIS's own switch)
;   /P        passive: the progress page only, no question asked
;   /R        start the program once installed
;   /UPDATE   an update over an installed copy: into its folder without the
;             welcome and folder pages (any install waits for a running copy
;             to end before its files are replaced)
;   /ARGS ... every word after /ARGS goes unchanged to the started program
; Exit code 0 when installed, 1 when the person cancelled, 2 on failure.

; A 64-bit installer for a 64-bit program: it runs where the program runs,
; without the 32-bit subsystem, and reads the registry's native view.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; The WebView2 runtime's client key: present with a version ("pv") wherever
; the runtime is installed, machine-wide or for this person.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
; An installed copy is updated where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"

Var Passive
Var Relaunch
Var Update
Var LaunchArgs

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUpdating
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUpdating
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUnattended
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"

VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"

; The same words as the program's own window when the runtime is missing,
; plus the question whether to open the download page now.
LangString NoWebView2 ${LANG_ENGLISH} "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Download and install it, then start ${PRODUCT_NAME}.$\r$\n$\r$\n${WEBVIEW2_URL}$\r$\n$\r$\nOpen the download page now?"
LangString NoWebView2 ${LANG_GERMAN} "${PRODUCT_NAME} benötigt die Microsoft Edge WebView2 Runtime, die auf diesem Computer nicht installiert ist. Lade sie herunter, installiere sie und starte ${PRODUCT_NAME} dann.$\r$\n$\r$\n${WEBVIEW2_URL}$\r$\n$\r$\nDownload-Seite jetzt öffnen?"
LangString NoWebView2 ${LANG_FRENCH} "${PRODUCT_NAME} a besoin du Microsoft Edge WebView2 Runtime, qui n'est pas installé sur cet ordinateur. Téléchargez-le et installez-le, puis lancez ${PRODUCT_NAME}.$\r$\n$\r$\n${WEBVIEW2_URL}$\r$\n$\r$\nOuvrir la page de téléchargement maintenant ?"
LangString NoWebView2Log ${LANG_ENGLISH} "The Microsoft Edge WebView2 Runtime is not installed; get it from ${WEBVIEW2_URL}"
LangString NoWebView2Log ${LANG_GERMAN} "Die Microsoft Edge WebView2 Runtime ist nicht installiert; sie ist erhältlich unter ${WEBVIEW2_URL}"
LangString NoWebView2Log ${LANG_FRENCH} "Le Microsoft Edge WebView2 Runtime n'est pas installé ; il est disponible sur ${WEBVIEW2_URL}"
LangString ProgramBusy ${LANG_ENGLISH} "${PRODUCT_NAME} is still running. Close it, then choose Retry."
LangString ProgramBusy ${LANG_GERMAN} "${PRODUCT_NAME} läuft noch. Beende es und wähle dann Wiederholen."
LangString ProgramBusy ${LANG_FRENCH} "${PRODUCT_NAME} est encore ouvert. Fermez-le, puis choisissez Réessayer."
LangString ProgramBusyLog ${LANG_ENGLISH} "${PRODUCT_NAME} is still running; its files cannot be replaced."
LangString ProgramBusyLog ${LANG_GERMAN} "${PRODUCT_NAME} läuft noch; seine Dateien können nicht ersetzt werden."
LangString ProgramBusyLog ${LANG_FRENCH} "${PRODUCT_NAME} est encore ouvert ; ses fichiers ne peuvent pas être remplacés."

; Reads the words of the command line up to /ARGS; what follows /ARGS is
; kept whole for the started program (each word there is already quoted the
; way the program's command line needs it).
Function ReadSwitches
  ${GetParameters} $R0
  StrCpy $R1 0   ; position in the parameters
  StrCpy $R2 ""  ; the word being read
  loop:
    StrCpy $R3 $R0 1 $R1
    ${If} $R3 != ""
    ${AndIf} $R3 != " "
      StrCpy $R2 "$R2$R3"
      IntOp $R1 $R1 + 1
      Goto loop
    ${EndIf}
    ${If} $R2 S== "/ARGS"
      IntOp $R1 $R1 + 1
      StrCpy $LaunchArgs $R0 "" $R1
      Return
    ${ElseIf} $R2 S== "/P"
      StrCpy $Passive 1
    ${ElseIf} $R2 S== "/R"
      StrCpy $Relaunch 1
    ${ElseIf} $R2 S== "/UPDATE"
      StrCpy $Update 1
    ${EndIf}
    StrCmp $R3 "" done
    StrCpy $R2 ""
    IntOp $R1 $R1 + 1
    Goto loop
  done:
FunctionEnd

Function SkipWhenUnattended
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; An update goes where the installed copy is, without asking.
Function SkipWhenUpdating
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

Function StartProgram
  Exec '"$INSTDIR\${PROGRAM}" $LaunchArgs'
FunctionEnd

; True (1 in $0) when the WebView2 runtime is installed for the machine or
; for this person. "0.0.0.0" is what a removed runtime leaves behind.
Function HasWebView2
  StrCpy $0 0
  SetRegView 64
  ReadRegStr $1 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $1 == ""
    ReadRegStr $1 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  SetRegView 32
  ${If} $1 == ""
    ReadRegStr $1 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $1 == ""
    ReadRegStr $1 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  SetRegView lastused
  ${If} $1 != ""
  ${AndIf} $1 != "0.0.0.0"
    StrCpy $0 1
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $Passive 0
  StrCpy $Relaunch 0
  StrCpy $Update 0
  StrCpy $LaunchArgs ""
  Call ReadSwitches
FunctionEnd

; The running copy must end before its program file can be replaced (a
; running program cannot be deleted); an update is started by that copy just
; before it ends, so wait for it.
Function WaitForProgramToEnd
  IfFileExists "$INSTDIR\${PROGRAM}" 0 free
  StrCpy $2 0
  retry:
    ClearErrors
    Delete "$INSTDIR\${PROGRAM}"
    IfErrors 0 free
    IntOp $2 $2 + 1
    ${If} $2 < 60
      Sleep 500
      Goto retry
    ${EndIf}
    DetailPrint "$(ProgramBusyLog)"
    IfSilent busy
    ${If} $Passive == 1
      Goto busy
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramBusy)" IDRETRY retry
  busy:
    SetErrorLevel 2
    Abort "$(ProgramBusyLog)"
  free:
FunctionEnd

Section "${PRODUCT_NAME}"
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
  SetOutPath "$INSTDIR"
  Call WaitForProgramToEnd
  File "${STAGE}\${PROGRAM}"
  File "${STAGE}\WebView2Loader.dll"
  File "${STAGE}\version.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; Missing runtime: said, never in the way of an unattended install.
  Call HasWebView2
  ${If} $0 == 0
    DetailPrint "$(NoWebView2Log)"
    IfSilent runtime_done
    ${If} $Passive == 0
      MessageBox MB_YESNO|MB_ICONINFORMATION "$(NoWebView2)" IDNO runtime_done
      ExecShell "open" "${WEBVIEW2_URL}"
    ${EndIf}
  ${EndIf}
  runtime_done:
SectionEnd

Function .onInstSuccess
  ${If} $Relaunch == 1
    Call StartProgram
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\version.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only what the installer put there: a folder with other files stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
