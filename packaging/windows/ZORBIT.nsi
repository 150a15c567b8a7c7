; The Windows installer: a per-user installation, no administrator rights.
; makensis -INPUTCHARSET UTF8 -DVERSION=1.2 -DFILE_VERSION=1.2.0.0 -DSTAGE=DIR -DOUTFILE=FILE ZORBIT.nsi
; STAGE holds what is installed: ZORBIT.exe, ZORBITUpdate.exe,
; updatecfg.ini, Skin\kvrWin.smf.
; A 64-bit installer, like the programs: Wine here runs no 32-bit programs.
Target amd64-unicode
!ifndef VERSION | FILE_VERSION | STAGE | OUTFILE
  !error "give -DVERSION, -DFILE_VERSION, -DSTAGE and -DOUTFILE"
!endif

!include WinMessages.nsh

!define PRODUCT "筑标讯"
; The client's main window (win32/client/ZORBITDlg.h); WM_CLOSE ends the client.
!define CLIENT_WINDOW_CLASS "ZORBITMainWindow"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZORBIT"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\ZORBIT"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "ZORHUB"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright © ZORHUB"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; A running client keeps its files in use: it is asked to end first, as
; its tray menu's 退出 would, and given a moment to let go of its files. One
; that does not end stops the (un)installation before any file is touched;
; a silent one ends with exit code 2 instead of a question.
!macro CLOSE_CLIENT prefix
Function ${prefix}CloseClient
  StrCpy $1 0
  StrCpy $2 0
  asked:
    FindWindow $0 "${CLIENT_WINDOW_CLASS}"
    StrCmp $0 0 gone
    IntCmp $1 50 stuck
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    Sleep 200
    IntOp $1 $1 + 1
    StrCpy $2 1
    Goto asked
  stuck:
    MessageBox MB_OK|MB_ICONSTOP "筑标讯仍在运行，请先退出筑标讯。" /SD IDOK
    Abort
  gone:
    StrCmp $2 0 +2
    Sleep 1000
FunctionEnd
!macroend
!insertmacro CLOSE_CLIENT ""
!insertmacro CLOSE_CLIENT "un."

Section "ZORBIT"
  Call CloseClient
  SetOutPath "$INSTDIR"
  File "${STAGE}\ZORBIT.exe"
  File "${STAGE}\ZORBITUpdate.exe"
  ; The installed manifest of this release: the update check starts from it.
  File "${STAGE}\updatecfg.ini"
  SetOutPath "$INSTDIR\Skin"
  File "${STAGE}\Skin\kvrWin.smf"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\ZORBIT.exe" "" "$INSTDIR\ZORBIT.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "ZORHUB"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ZORBIT.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer, the programs and their updates put here. The
; install marker (SOFTWARE\ZORHUB) stays: a later installation on this
; machine is not reported as a new one.
Section "Uninstall"
  Call un.CloseClient
  Delete "$INSTDIR\ZORBIT.exe"
  Delete "$INSTDIR\ZORBITUpdate.exe"
  Delete "$INSTDIR\updatecfg.ini"
  Delete "$INSTDIR\update.ini"
  ; Staged files an interrupted update left behind.
  Delete "$INSTDIR\*.upg"
  Delete "$INSTDIR\*.upg.sig"
  Delete "$INSTDIR\Skin\kvrWin.smf"
  Delete "$INSTDIR\Skin\*.upg"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\Skin"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; The updater's desktop shortcut and the autostart switch's value.
  Delete "$DESKTOP\${PRODUCT}.lnk"
  ; The client writes it under HKLM where it may; a user without
  ; administrator rights cannot remove that one, and keeps it.
  DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
