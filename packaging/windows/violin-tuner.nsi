; The tuner's installer for Windows. It installs for the current user alone, without
; administrator rights, into the user's programs folder, and its uninstaller removes exactly
; what it added. makensis is given VERSION, SOURCE (a folder with the program's files) and
; OUTFILE on its command line (packaging/windows/package.sh).
Unicode true
; Debian's 64-bit Wine, where the installer is tested, does not start 32-bit installers.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include FileFunc.nsh

!define PRODUCT "Violin Tuner"
!define PUBLISHER "The Violin Tuner developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\io.github.lorvanek.ViolinTuner"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${SOURCE}/violin-tuner.ico"
UninstallIcon "${SOURCE}/violin-tuner.ico"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; Installing again, a newer version over an older one, goes where the older one is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT License"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; The same names in every version: a newer version's files replace the older one's.
  File "${SOURCE}/violin-tuner.exe"
  File "${SOURCE}/g.wav"
  File "${SOURCE}/d1.wav"
  File "${SOURCE}/a1.wav"
  File "${SOURCE}/e2.wav"
  File "${SOURCE}/LICENSE.txt"
  File "${SOURCE}/README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\violin-tuner.exe" "" "$INSTDIR\violin-tuner.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\violin-tuner.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section Uninstall
  SetShellVarContext current
  Delete "$INSTDIR\violin-tuner.exe"
  Delete "$INSTDIR\g.wav"
  Delete "$INSTDIR\d1.wav"
  Delete "$INSTDIR\a1.wav"
  Delete "$INSTDIR\e2.wav"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever the user put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
