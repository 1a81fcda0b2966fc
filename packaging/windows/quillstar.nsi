; The Windows setup of Quillstar, built by cmake/win32_packages.cmake:
;   makensis -DVERSION=0.01 -DFILES=<folder of the program files> -DICON=<quillstar.ico>
;            -DOUTFILE=<setup.exe> quillstar.nsi
; A per-user install (no administrator rights asked) into
; %LOCALAPPDATA%\Programs\Quillstar: the two programs and the help page, a
; Start menu entry, the uninstaller and its entry in Apps, and, unless
; unticked (or /NOPATH given to a silent install, /S), the folder on the
; user's PATH for quillstar-cli. The uninstaller takes away exactly these.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillstar"
!define SHORTCUT "$SMPROGRAMS\Quillstar.lnk"
; The longest text this installer's strings hold: a PATH that could not be
; read or written whole is left alone.
!define /math PATH_MAX_CHARS ${NSIS_MAX_STRLEN} - 1

Name "Quillstar"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillstar"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Quillstar"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Quillstar setup"
VIAddVersionKey "LegalCopyright" "2026 The Quillstar developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillstar"
!define MUI_FINISHPAGE_RUN_FUNCTION StartQuillstar
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The user's PATH, read and written whole or not at all, for the installer
; and (un.) the uninstaller.
!macro USER_PATH_FUNCTIONS un
  ; $R0: the user's PATH; $R9: "ok", "none" (there is none yet) or
  ; "unreadable" (too long for these strings, or not text).
  Function ${un}ReadUserPath
    StrCpy $R9 "ok"
    ClearErrors
    ReadRegStr $R0 HKCU "Environment" "Path"
    ${If} ${Errors}
      StrCpy $R9 "none"
      StrCpy $0 0
      ${Do}
        EnumRegValue $1 HKCU "Environment" $0
        ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
        ${IfThen} $1 == "Path" ${|} StrCpy $R9 "unreadable" ${|}
        IntOp $0 $0 + 1
      ${Loop}
      StrCpy $R0 ""
    ${EndIf}
  FunctionEnd

  ; $R0 without its entries naming the folder $R1 (with or without a final
  ; backslash, in any case); every other entry, empty ones too, kept as it was.
  Function ${un}DropPathEntry
    StrCpy $2 ""  ; what is kept
    StrCpy $3 0   ; entries kept
    StrCpy $0 $R0
    ${Do}
      StrCpy $5 0
      ${Do}
        StrCpy $6 $0 1 $5
        ${IfThen} $6 == "" ${|} ${ExitDo} ${|}
        ${IfThen} $6 == ";" ${|} ${ExitDo} ${|}
        IntOp $5 $5 + 1
      ${Loop}
      StrCpy $4 $0 $5
      IntOp $5 $5 + 1
      StrCpy $0 $0 "" $5
      ${If} $4 != $R1
      ${AndIf} $4 != "$R1\"
        ${If} $3 > 0
          StrCpy $2 "$2;$4"
        ${Else}
          StrCpy $2 $4
        ${EndIf}
        IntOp $3 $3 + 1
      ${EndIf}
    ${LoopUntil} $6 == ""
    StrCpy $R0 $2
  FunctionEnd

  ; Writes $R0 as the user's PATH (none when empty) and tells the running
  ; programs, so that a console opened next finds quillstar-cli.
  Function ${un}WriteUserPath
    ${If} $R0 == ""
      DeleteRegValue HKCU "Environment" "Path"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" $R0
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  FunctionEnd

  ; Takes the install folder off the user's PATH, when it is there.
  Function ${un}RemoveFromUserPath
    Call ${un}ReadUserPath
    ${If} $R9 == "ok"
      StrCpy $R8 $R0
      StrCpy $R1 $INSTDIR
      Call ${un}DropPathEntry
      ${IfThen} $R0 S!= $R8 ${|} Call ${un}WriteUserPath ${|}
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro USER_PATH_FUNCTIONS ""
!insertmacro USER_PATH_FUNCTIONS "un."

Function StartQuillstar
  ; Started where the Start menu entry starts it: the preferences file goes there.
  SetOutPath $PROFILE
  Exec '"$INSTDIR\quillstar.exe"'
FunctionEnd

Section "Quillstar" SecProgram
  SectionIn RO
  SetOutPath $INSTDIR
  File "${FILES}\quillstar.exe"
  File "${FILES}\quillstar-cli.exe"
  File "${FILES}\quillstar-help.html"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The window starts in the user's own folder, as from a Linux desktop's
  ; menu: its preferences file is written where it starts.
  SetOutPath $PROFILE
  CreateShortcut "${SHORTCUT}" "$INSTDIR\quillstar.exe" "" "$INSTDIR\quillstar.exe" 0 SW_SHOWNORMAL "" \
    "Program a TX9Q52 through its serial ROM loader"
  SetOutPath $INSTDIR

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillstar"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Quillstar developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillstar.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Add quillstar-cli to the PATH" SecPath
  Call ReadUserPath
  StrCpy $R1 $INSTDIR
  Call DropPathEntry
  StrLen $0 $R0
  StrLen $1 $INSTDIR
  IntOp $0 $0 + $1
  IntOp $0 $0 + 1
  ${If} $R9 == "unreadable"
  ${OrIf} $0 > ${PATH_MAX_CHARS}
    MessageBox MB_OK|MB_ICONEXCLAMATION "Your PATH is too long for this setup to change. Add $INSTDIR to it \
      yourself to run quillstar-cli from a console." /SD IDOK
  ${Else}
    ${If} $R0 == ""
      StrCpy $R0 $INSTDIR
    ${Else}
      StrCpy $R0 "$R0;$INSTDIR"
    ${EndIf}
    Call WriteUserPath
  ${EndIf}
SectionEnd

; Installed anew without the PATH entry: a previous install's entry goes.
Section "-PATH as chosen"
  ${IfNot} ${SectionIsSelected} ${SecPath}
    Call RemoveFromUserPath
  ${EndIf}
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOPATH" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecPath}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\quillstar.exe"
  Delete "$INSTDIR\quillstar-cli.exe"
  Delete "$INSTDIR\quillstar-help.html"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a file of the user's there stays, and its folder with it.
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  Call un.RemoveFromUserPath
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
