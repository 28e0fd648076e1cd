; The tuner's installer for Windows. It installs for the current user alone, without
; administrator rights, into the user's programs folder, and its uninstaller removes exactly
; what it added. makensis is given VERSION, SOURCE (a folder with the program's files) and
; OUTFILE on its command line (packaging/windows/package.sh).
;
; There is one install per user: a second install finds the first through its entry in the
; installed apps and goes over it in its folder, wherever the second was pointed, so no copy of
; the program is ever left without an uninstaller. A folder that already holds files of the
; program's names, and is not the earlier install's, is refused: the installer would write over
; the user's files and the uninstaller remove them. The user's own files in the folder stay,
; and so does the folder when anything is left in it; the user's settings in APPDATA are never
; touched.
;
; Exit codes: 0 done; 2 nothing was changed (the program was running and not closed, or the
; folder was refused), or, uninstalling, some installed file could not be removed, in which case
; the entry and the uninstaller stay so that it can be tried again.
Unicode true
; Debian's 64-bit Wine, where the installer is tested, does not start 32-bit installers.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Violin Tuner"
!define PUBLISHER "The Violin Tuner developers"
!define EXE "violin-tuner.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\io.github.lorvanek.ViolinTuner"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${SOURCE}/violin-tuner.ico"
UninstallIcon "${SOURCE}/violin-tuner.ico"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT License"

Page directory DirectoryPre "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Applies the macro NAME to each file the installer puts in the install folder, the uninstaller
; last. The same names in every version: a newer version's files replace the older one's.
!macro ForEachInstalledFile NAME
  !insertmacro ${NAME} "${EXE}"
  !insertmacro ${NAME} "g.wav"
  !insertmacro ${NAME} "d1.wav"
  !insertmacro ${NAME} "a1.wav"
  !insertmacro ${NAME} "e2.wav"
  !insertmacro ${NAME} "LICENSE.txt"
  !insertmacro ${NAME} "README.txt"
  !insertmacro ${NAME} "uninstall.exe"
!macroend

; The installer's and the uninstaller's shared functions; UN is "" or "un.".
!macro SharedFunctions UN
  ; $R0: the folder PATH names, written the one way the system writes it, for comparisons.
  Function ${UN}CanonicalFolder
    Exch $R0
    GetFullPathName $R0 "$R0\."
    Exch $R0
  FunctionEnd

  ; $R0: 1 when a process runs the program from the install folder, else 0. Each running
  ; process's image is asked for its path; one that cannot be asked (another user's) is not
  ; this user's tuner.
  Function ${UN}TunerRunning
    Push $INSTDIR
    Call ${UN}CanonicalFolder
    Pop $R2
    StrCpy $R2 "$R2\${EXE}"
    StrCpy $R0 0
    ; Room for 8192 process ids, far more than a desktop runs.
    System::Alloc 32768
    Pop $R3
    System::Call "kernel32::K32EnumProcesses(p R3, i 32768, *i .R4) i .R5"
    ${If} $R5 <> 0
      IntOp $R4 $R4 / 4
      StrCpy $R5 0
      ${DoWhile} $R5 < $R4
        IntOp $R6 $R5 * 4
        IntPtrOp $R6 $R3 + $R6
        System::Call "*$R6(i .R6)"
        ; PROCESS_QUERY_LIMITED_INFORMATION
        System::Call "kernel32::OpenProcess(i 0x1000, i 0, i R6) p .R7"
        ${If} $R7 P<> 0
          System::Call "kernel32::QueryFullProcessImageNameW(p R7, i 0, w .R8, *i ${NSIS_MAX_STRLEN}) i .R9"
          System::Call "kernel32::CloseHandle(p R7)"
          ${If} $R9 <> 0
          ${AndIf} $R8 == $R2
            StrCpy $R0 1
          ${EndIf}
        ${EndIf}
        IntOp $R5 $R5 + 1
      ${Loop}
    ${EndIf}
    System::Free $R3
  FunctionEnd

  ; Returns once the program no longer runs from the install folder. While it does, the user is
  ; asked to close it; Cancel, and a silent run, end the installer or uninstaller with exit code
  ; 2 and nothing changed. Windows cannot replace or delete a running program, and going on
  ; would leave it behind.
  Function ${UN}WaitForTunerToClose
    ${Do}
      Call ${UN}TunerRunning
      ${If} $R0 = 0
        Return
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} is running from $INSTDIR.$\r$\n$\r$\nClose it, then choose Retry." /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Quit
      retry:
    ${Loop}
  FunctionEnd

  ; $R0: the install folder of the program already installed, when its entry names one that
  ; still holds its uninstaller, else "".
  Function ${UN}InstalledFolder
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 != ""
    ${AndIf} ${FileExists} "$R0\uninstall.exe"
      Push $R0
      Call ${UN}CanonicalFolder
      Pop $R0
    ${Else}
      StrCpy $R0 ""
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro SharedFunctions ""
!insertmacro SharedFunctions "un."

Var EarlierInstall

!macro ListIfPresent NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    StrCpy $R1 "$R1$\r$\n    ${NAME}"
  ${EndIf}
!macroend

; $R1: the names of the files in the install folder that the installer would write over, each
; on a line of its own; empty when there are none or the folder is the earlier install's.
Function FilesInTheWay
  StrCpy $R1 ""
  Push $INSTDIR
  Call CanonicalFolder
  Pop $R0
  ${If} $R0 != $EarlierInstall
    !insertmacro ForEachInstalledFile ListIfPresent
  ${EndIf}
FunctionEnd

Function .onInit
  Call InstalledFolder
  StrCpy $EarlierInstall $R0
  ${If} $EarlierInstall != ""
    StrCpy $INSTDIR $EarlierInstall
  ${EndIf}
  ${If} ${Silent}
    Call FilesInTheWay
    ${If} $R1 != ""
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; With an earlier install the folder is given: the page is not shown.
Function DirectoryPre
  ${If} $EarlierInstall != ""
    Abort
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call FilesInTheWay
  ${If} $R1 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "$INSTDIR already holds files of the names ${PRODUCT} installs:$R1$\r$\n$\r$\nChoose an empty folder or a new one."
    Abort
  ${EndIf}
FunctionEnd

!macro InstallFile NAME
  !if "${NAME}" != "uninstall.exe"
    File "${SOURCE}/${NAME}"
  !endif
!macroend

Section
  SetShellVarContext current
  Call WaitForTunerToClose
  SetOutPath "$INSTDIR"
  !insertmacro ForEachInstalledFile InstallFile
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes an installed file by its name, the uninstaller itself last, once all else is gone; a
; file that stays is added to $R1.
!macro RemoveInstalledFile NAME
  !if "${NAME}" != "uninstall.exe"
    Delete "$INSTDIR\${NAME}"
    ${If} ${FileExists} "$INSTDIR\${NAME}"
      StrCpy $R1 "$R1$\r$\n    ${NAME}"
    ${EndIf}
  !endif
!macroend

Section Uninstall
  SetShellVarContext current
  Call un.WaitForTunerToClose
  ; The entry and the shortcut are this install's only when the entry names its folder; an
  ; entry of another folder, left by an older installer, stays with the program it names.
  Call un.InstalledFolder
  StrCpy $R3 $R0
  Push $INSTDIR
  Call un.CanonicalFolder
  Pop $R2
  StrCpy $R1 ""
  !insertmacro ForEachInstalledFile RemoveInstalledFile
  ${If} $R1 != ""
    MessageBox MB_OK|MB_ICONSTOP \
      "These files in $INSTDIR could not be removed:$R1$\r$\n$\r$\n${PRODUCT} stays in the installed apps; uninstall it again once they can be." \
      /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever the user put there stays.
  RMDir "$INSTDIR"
  ${If} $R3 == $R2
  ${OrIf} $R3 == ""
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
