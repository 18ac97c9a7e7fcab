# SPDX-License-Identifier: MIT
; The Windows installer: every edition's bundle into the 64-bit Common Files\VST3,
; where hosts look, an entry in the installed programs with an
; uninstaller, silent with /S. It shows the licence (STAGE's LICENSE) on
; a page of its own and installs it with the README and what the README
; links to (CHANGELOG.md, docs/), as STAGE holds them. A 64-bit program, so
; 32-bit Windows does not start it; the check below says so should it
; ever run there.
; EDITIONS is the build's editions.nsh (cmake/editions.cmake), DOCUMENTS
; the list of STAGE's other files (documents_nsh in scripts/release.sh):
;   makensis -DVERSION=V -DSTAGE=FOLDER_WITH_THE_BUNDLES -DEDITIONS=editions.nsh \
;     -DDOCUMENTS=documents.nsh -DOUTFILE=SETUP.exe installer.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
SetDateSave on
!include LogicLib.nsh
!include x64.nsh
!include "${EDITIONS}"
!include "${DOCUMENTS}"

!define PRODUCT "Velmorin IIR1 filter (VST3)"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmorin IIR1"
!define APP_DIR "$PROGRAMFILES64\Velmorin\IIR1"
!define VST3_DIR "$COMMONFILES64\VST3"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "${VST3_DIR}"
ShowInstDetails show
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Velmorin"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "LegalCopyright" "Copyright (c) the Velmorin authors, MIT licence"

; The MIT licence asks for no consent: the page informs, its button goes on.
LicenseData "${STAGE}/LICENSE"
LicenseText "${PRODUCT} is free software under the MIT licence:" "&Next >"
Page license
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  SetRegView 64
FunctionEnd

Section "Plug-ins"
  SetOutPath "${VST3_DIR}"
  !insertmacro InstallEditions
  !insertmacro InstallDocuments
  WriteUninstaller "${APP_DIR}\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Velmorin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.velmorin.example"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${VST3_DIR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${APP_DIR}\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"${APP_DIR}\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  !insertmacro RemoveEditions
  ; Other makers' plug-ins keep the folder; an empty one goes.
  RMDir "${VST3_DIR}"
  !insertmacro RemoveDocuments
  Delete "${APP_DIR}\uninstall.exe"
  RMDir "${APP_DIR}"
  RMDir "$PROGRAMFILES64\Velmorin"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
