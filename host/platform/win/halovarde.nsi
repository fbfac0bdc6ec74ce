; The Windows installer of the host: Unicode, 64-bit, per-machine. Silent with "/S" (the update
; flow runs it so). Built by the Windows build (makensis -DVERSION=… -DPROGRAM=halovarde.exe
; -DOUTFILE=…); signed afterwards.
Unicode true
Target amd64-unicode
!include LogicLib.nsh
!include x64.nsh

!ifndef VERSION | PROGRAM | OUTFILE
  !error "VERSION, PROGRAM and OUTFILE are required"
!endif

Name "Halovarde"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Halovarde"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true
ShowInstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "Halovarde"
VIAddVersionKey /LANG=1036 "CompanyName" "Halovarde"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de Halovarde"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "Halovarde"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\French.nlf"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Halovarde"
; The WebView2 runtime's client key (Evergreen), per machine or per user.
!define WEBVIEW2_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; The window needs the WebView2 runtime: without it the user is told so (the program itself then
; reports it at start). Nothing is downloaded.
Function CheckWebView2
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_KEY}" "pv"
  ${If} $0 == ""
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "Microsoft Edge WebView2 Runtime absent"
    MessageBox MB_OK|MB_ICONEXCLAMATION "Halovarde a besoin de Microsoft Edge WebView2 Runtime. Installez-le depuis Windows Update ou le site de Microsoft." /SD IDOK
  ${EndIf}
FunctionEnd

Section "Halovarde"
  Call CheckWebView2
  SetOutPath "$INSTDIR"
  File "/oname=halovarde.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Halovarde.lnk" "$INSTDIR\halovarde.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Halovarde"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Halovarde"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\halovarde.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Halovarde.lnk"
  Delete "$INSTDIR\halovarde.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
