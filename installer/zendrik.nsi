; Zendrik's installer: for the signed-in user only, without administrator
; rights, into %LOCALAPPDATA%\Programs\Zendrik. Built by cmake/MakeInstaller.cmake:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.03 -DVI_VERSION=1.3.0.0 -DSOURCE=<release folder>
;            -DFILES=<files.nsh> -DICON=<zendrik.ico> -DOUTFILE=<setup.exe> zendrik.nsi
; FILES defines the macro ZENDRIK_FILES, which hands the name of every file of
; the release folder to the macro named as its argument.
;
; Quiet use: setup.exe /S [/DESKTOP=0|1] [/AUTOSTART=0|1] [/D=folder]
;            uninstall.exe /S    (keeps zendrik.dat and zendrik.log)

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh
!include "${FILES}"

!define PRODUCT "Zendrik"
!define PUBLISHER "Zendrik developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zendrik"
; The program's own menu writes this value: its name, and the program's path in
; double quotes (app/platform/Autostart.cpp).
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Zendrik"
; The running program is found as the program itself finds a second copy of
; itself (app/main.cpp), and ended through its exit command (IDM_EXIT).
!define MUTEX "Get_Oqjqvz_yypfz_ObxifbbucWdxwakrjVodnhtfhwgYrny"
!define WINDOW_CLASS "pxclass"
!define IDM_EXIT 1240
!define SYNCHRONIZE 0x00100000
; A send in progress holds the exit command back for up to one socket time-out.
!define CLOSE_WAIT_MS 45000
; Inside the program folder, on its volume, so each file moves in one rename.
!define NEW_DIR "zendrik-setup.new"
!define OLD_DIR "zendrik-setup.old"
; The user's guide is one of the release folder's files, so it is installed
; and removed with the program; its Start menu entry is made here.
!define GUIDE "zendrik-manual.html"
!define GUIDE_SHORTCUT "Zendrik の使い方"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} セットアップ"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Zendrik"
; An update goes where the earlier version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VI_VERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} セットアップ"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\zendrik.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Zendrik を起動する"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; Every file that lives in the program folder, the uninstaller included.
!macro PROGRAM_FILES _macro
  !insertmacro ZENDRIK_FILES ${_macro}
  !insertmacro ${_macro} "uninstall.exe"
!macroend

!macro STAGE_FILE _name
  !if "${_name}" != "uninstall.exe"
    File "${SOURCE}/${_name}"
  !endif
!macroend

!macro MOVE_ASIDE _name
  ${If} ${FileExists} "$INSTDIR\${_name}"
    ClearErrors
    Rename "$INSTDIR\${_name}" "$INSTDIR\${OLD_DIR}\${_name}"
    ${If} ${Errors}
      StrCpy $R9 "${_name}"
      Goto swap_failed
    ${EndIf}
  ${EndIf}
!macroend

!macro MOVE_IN _name
  ClearErrors
  Rename "$INSTDIR\${NEW_DIR}\${_name}" "$INSTDIR\${_name}"
  ${If} ${Errors}
    StrCpy $R9 "${_name}"
    Goto swap_failed
  ${EndIf}
!macroend

; Undoes MOVE_ASIDE and MOVE_IN for one file, whichever of them happened.
!macro MOVE_BACK _name
  ${If} ${FileExists} "$INSTDIR\${OLD_DIR}\${_name}"
    Delete "$INSTDIR\${_name}"
    Rename "$INSTDIR\${OLD_DIR}\${_name}" "$INSTDIR\${_name}"
  ${ElseIfNot} ${FileExists} "$INSTDIR\${NEW_DIR}\${_name}"
    Delete "$INSTDIR\${_name}"
  ${EndIf}
!macroend

!macro ADD_FILE_SIZE _name
  FileOpen $R1 "$INSTDIR\${_name}" r
  FileSeek $R1 0 END $R2
  FileClose $R1
  IntOp $R0 $R0 + $R2
!macroend

!macro REMOVE_FILE _name
  Delete "$INSTDIR\${_name}"
!macroend

; Ends a running Zendrik through its exit command, after asking; aborts when
; it keeps running (a box of its own is open, or the user said no), before
; anything was changed.
!macro CLOSE_ZENDRIK_FUNCTION _un
Function ${_un}CloseZendrik
  StrCpy $R3 0
  again:
  System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${MUTEX}") p.R0'
  ${If} $R0 = 0
    Return
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p R0)'
  ${If} $R3 = 0
    StrCpy $R3 1
    MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION \
      "Zendrik が実行中です。$\n[OK] を押すと Zendrik を終了して続けます。" /SD IDOK IDOK +2
    Abort "Zendrik が実行中のため中止しました。"
  ${EndIf}
  FindWindow $R1 "${WINDOW_CLASS}"
  ${If} $R1 <> 0
    ; A disabled window has a box or dialog of its own open; ending the program
    ; under it is left to the user.
    System::Call 'user32::IsWindowEnabled(p R1) i.R2'
    ${If} $R2 <> 0
      System::Call 'user32::GetWindowThreadProcessId(p R1, *i .R4) i'
      System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i R4) p.R5'
      DetailPrint "Zendrik を終了しています..."
      System::Call 'user32::PostMessageW(p R1, i ${WM_COMMAND}, p ${IDM_EXIT}, p 0)'
      ; Its files are free only once the process has ended, a little after
      ; it let go of the mutex.
      ${If} $R5 <> 0
        System::Call 'kernel32::WaitForSingleObject(p R5, i ${CLOSE_WAIT_MS}) i'
        System::Call 'kernel32::CloseHandle(p R5)'
      ${Else}
        Sleep 2000
      ${EndIf}
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${MUTEX}") p.R0'
  ${If} $R0 = 0
    Return
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p R0)'
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "Zendrik を終了できませんでした。$\nZendrik で開いている画面や確認を閉じるか Zendrik を終了してから、[再試行] を押してください。" \
    /SD IDCANCEL IDRETRY again
  Abort "Zendrik が実行中のため中止しました。"
FunctionEnd
!macroend
!insertmacro CLOSE_ZENDRIK_FUNCTION ""
!insertmacro CLOSE_ZENDRIK_FUNCTION "un."

; Deletes the Run value only when it starts this copy of the program.
!macro REMOVE_OWN_RUN_VALUE_FUNCTION _un
Function ${_un}RemoveOwnRunValue
  ClearErrors
  ReadRegStr $R0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ; StrCmp ignores case, as Windows does in paths.
  ${If} ${Errors}
  ${OrIf} $R0 != '"$INSTDIR\zendrik.exe"'
    Return
  ${EndIf}
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
FunctionEnd
!macroend
!insertmacro REMOVE_OWN_RUN_VALUE_FUNCTION ""
!insertmacro REMOVE_OWN_RUN_VALUE_FUNCTION "un."

Section "-Zendrik" SecProgram
  SectionIn RO
  Call CloseZendrik

  ; Everything is unpacked into a folder inside it first, then the old files
  ; move aside and the new ones in, each by one rename; a failure puts the
  ; old ones back, so the folder holds one version or the other, never a mix.
  ; zendrik.dat and zendrik.log are no program files and stay untouched.
  RMDir /r "$INSTDIR\${NEW_DIR}"
  RMDir /r "$INSTDIR\${OLD_DIR}"
  SetOutPath "$INSTDIR\${NEW_DIR}"
  !insertmacro PROGRAM_FILES STAGE_FILE
  WriteUninstaller "$INSTDIR\${NEW_DIR}\uninstall.exe"
  CreateDirectory "$INSTDIR\${OLD_DIR}"
  !insertmacro PROGRAM_FILES MOVE_ASIDE
  !insertmacro PROGRAM_FILES MOVE_IN
  SetOutPath "$INSTDIR"
  RMDir /r "$INSTDIR\${NEW_DIR}"
  RMDir /r "$INSTDIR\${OLD_DIR}"
  Goto swapped

  swap_failed:
  !insertmacro PROGRAM_FILES MOVE_BACK
  SetOutPath "$INSTDIR"
  RMDir /r "$INSTDIR\${NEW_DIR}"
  RMDir /r "$INSTDIR\${OLD_DIR}"
  MessageBox MB_OK|MB_ICONSTOP "$R9 を置き換えられませんでした。$\nZendrik は元のままです。" /SD IDOK
  Abort "$R9 を置き換えられませんでした。"

  swapped:
  CreateShortcut "$SMPROGRAMS\Zendrik.lnk" "$INSTDIR\zendrik.exe"
  CreateShortcut "$SMPROGRAMS\${GUIDE_SHORTCUT}.lnk" "$INSTDIR\${GUIDE}"
SectionEnd

Section "デスクトップにショートカットを作成" SecDesktop
  CreateShortcut "$DESKTOP\Zendrik.lnk" "$INSTDIR\zendrik.exe"
SectionEnd

Section /o "Windows 起動時に実行" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\zendrik.exe"'
SectionEnd

Section "-Entry"
  ; An option turned off takes back what an earlier install did.
  ${IfNot} ${SectionIsSelected} ${SecDesktop}
    Delete "$DESKTOP\Zendrik.lnk"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    Call RemoveOwnRunValue
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zendrik.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB, the program files only: the settings and log are the user's.
  StrCpy $R0 0
  !insertmacro PROGRAM_FILES ADD_FILE_SIZE
  IntOp $R0 $R0 + 1023
  IntOp $R0 $R0 / 1024
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R0
SectionEnd

; /DESKTOP= and /AUTOSTART= (1 or 0) set the options for a quiet install;
; otherwise an update keeps the choices the user made before.
!macro OPTION_FROM_COMMAND_LINE _parameters _name _section
  ClearErrors
  ${GetOptions} ${_parameters} "/${_name}=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "1"
      !insertmacro SelectSection ${_section}
    ${ElseIf} $R1 == "0"
      !insertmacro UnselectSection ${_section}
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  ClearErrors
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
  ${AndIfNot} ${FileExists} "$DESKTOP\Zendrik.lnk"
    !insertmacro UnselectSection ${SecDesktop}
  ${EndIf}
  ClearErrors
  ReadRegStr $R0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${IfNot} ${Errors}
  ${AndIf} $R0 == '"$INSTDIR\zendrik.exe"'
    !insertmacro SelectSection ${SecAutostart}
  ${EndIf}
  ${GetParameters} $R0
  !insertmacro OPTION_FROM_COMMAND_LINE $R0 DESKTOP ${SecDesktop}
  !insertmacro OPTION_FROM_COMMAND_LINE $R0 AUTOSTART ${SecAutostart}
FunctionEnd

; The SMTP passwords the program keeps in the Credential Manager, one per
; login and server ("Zendrik:SMTP:" + user + "@" + server, see
; app/signin/CredentialStore.h): settings too, they go with zendrik.dat.
Function un.RemoveStoredPasswords
  System::Call 'advapi32::CredEnumerateW(w "Zendrik:SMTP:*", i 0, *i .R1, *p .R2) i.R0'
  ${If} $R0 = 0
    Return
  ${EndIf}
  StrCpy $R3 0
  ${DoWhile} $R3 < $R1
    ; An array of pointers to CREDENTIALW: Flags, Type, TargetName, ...
    IntPtrOp $R4 $R3 * ${NSIS_PTR_SIZE}
    IntPtrOp $R4 $R2 + $R4
    System::Call '*$R4(p .R5)'
    System::Call '*$R5(i, i .R7, p .R6)'
    ${If} $R7 = 1  ; CRED_TYPE_GENERIC
      System::Call 'advapi32::CredDeleteW(p R6, i 1, i 0) i'
    ${EndIf}
    IntOp $R3 $R3 + 1
  ${Loop}
  System::Call 'advapi32::CredFree(p R2)'
FunctionEnd

Section "Uninstall"
  Call un.CloseZendrik
  SetOutPath "$TEMP"
  ; The program first: while it cannot go, everything else stays too.
  Delete "$INSTDIR\zendrik.exe"
  ${If} ${FileExists} "$INSTDIR\zendrik.exe"
    MessageBox MB_OK|MB_ICONSTOP "zendrik.exe を削除できませんでした。" /SD IDOK
    Abort "zendrik.exe を削除できませんでした。"
  ${EndIf}
  !insertmacro PROGRAM_FILES REMOVE_FILE
  RMDir /r "$INSTDIR\${NEW_DIR}"
  RMDir /r "$INSTDIR\${OLD_DIR}"
  Delete "$SMPROGRAMS\Zendrik.lnk"
  Delete "$SMPROGRAMS\${GUIDE_SHORTCUT}.lnk"
  Delete "$DESKTOP\Zendrik.lnk"
  Call un.RemoveOwnRunValue
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ${If} ${FileExists} "$INSTDIR\zendrik.dat"
  ${OrIf} ${FileExists} "$INSTDIR\zendrik.log"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON1 \
      "設定 (zendrik.dat と保存したパスワード) とログ (zendrik.log) を残しますか？$\n残すと、Zendrik を入れ直したときに同じ設定で使えます。" \
      /SD IDYES IDYES keep
    Delete "$INSTDIR\zendrik.dat"
    Delete "$INSTDIR\zendrik.dat.new"
    Delete "$INSTDIR\zendrik.jnl"
    Delete "$INSTDIR\zendrik.jnl.new"
    Delete "$INSTDIR\zendrik.log"
    Call un.RemoveStoredPasswords
    keep:
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd
