; Fernwick's installer for 64-bit Windows (NSIS 3):
;
;   makensis -DSTAGE=FOLDER -DVERSION=2.0 [-DOUTFILE=SETUP.exe] [-DCMAKE=cmake] fernwick.nsi
;
; STAGE is the build installed into a folder (cmake --install BUILD --prefix
; STAGE), flat as on Windows: the programs, their DLLs, Qt's plugins and
; fernwick.ico. Everything in it is installed into "Program Files\Fernwick" for
; all users, with a Start menu entry and an entry in Apps & Features; the
; uninstaller removes those files and folders by name (the list is made from
; STAGE while this script is compiled, by file-list.cmake), so that whatever
; else someone put into the folder stays, and the folder with it.
;
; Silent: SETUP.exe /S [/D=FOLDER] installs, Uninstall.exe /S uninstalls. An
; installation over an earlier one goes into the same folder, and the earlier
; one's uninstaller removes its files first. Neither end touches the files
; while a program of the installation runs (silent, both end with 32).

!ifndef STAGE
    !error "STAGE is not defined: makensis -DSTAGE=FOLDER -DVERSION=X.Y fernwick.nsi"
!endif
!ifndef VERSION
    !error "VERSION is not defined: makensis -DSTAGE=FOLDER -DVERSION=X.Y fernwick.nsi"
!endif
!define /ifndef OUTFILE "fernwick-${VERSION}-setup.exe"
!define /ifndef CMAKE "cmake"
; The four numbers of the version resource.
!define /ifndef FILE_VERSION "${VERSION}.0.0"
!define /ifndef LICENSE "${__FILEDIR__}/../../LICENSE"

!define PRODUCT "Fernwick"
!define PUBLISHER "Quorvane Software"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Fernwick"
!define SHORTCUT "$SMPROGRAMS\Fernwick.lnk"

; A 64-bit installer: it runs where the programs run (a 64-bit Windows), sees
; the 64-bit Program Files and registry as they are, and also under a Wine
; without 32-bit support.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Fernwick"
; A new version goes where the one before it is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

; The copyright holder and year, as the licence names them.
!searchparse /file "${LICENSE}" "Copyright (c) " COPYRIGHT

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) ${COPYRIGHT}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

; The list of STAGE's files: FERNWICK_INSTALL_FILES, FERNWICK_UNINSTALL_FILES,
; FERNWICK_UNINSTALL_FOLDERS, FERNWICK_PROGRAMS.
!tempfile FILE_LIST
!system '"${CMAKE}" "-DSTAGE=${STAGE}" "-DOUTPUT=${FILE_LIST}" -P "${__FILEDIR__}/file-list.cmake"' = 0
!include "${FILE_LIST}"
!delfile "${FILE_LIST}"
!undef FILE_LIST

!define MUI_ICON "${STAGE}/fernwick.ico"
!define MUI_UNICON "${STAGE}/fernwick.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The pages speak the language of Windows where it is German, as the window does.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString NeedsAdmin ${LANG_ENGLISH} "${PRODUCT} is installed for all users of this computer: run Setup as an administrator."
LangString NeedsAdmin ${LANG_GERMAN} "${PRODUCT} wird für alle Benutzer dieses Computers installiert: Starten Sie das Setup als Administrator."
LangString RemovesEarlier ${LANG_ENGLISH} "Removing the earlier installation in $0"
LangString RemovesEarlier ${LANG_GERMAN} "Die frühere Installation in $0 wird entfernt"
LangString EarlierFailed ${LANG_ENGLISH} "The earlier installation in $0 could not be removed (its uninstaller answered $1)."
LangString EarlierFailed ${LANG_GERMAN} "Die frühere Installation in $0 konnte nicht entfernt werden (ihr Deinstallationsprogramm meldete $1)."
LangString InUse ${LANG_ENGLISH} "$R9 is running. Close it, then click Retry."
LangString InUse ${LANG_GERMAN} "$R9 wird ausgeführt. Beenden Sie es und klicken Sie dann auf Wiederholen."
LangString NotAllRemoved ${LANG_ENGLISH} "Some files in $INSTDIR could not be removed. Fernwick's uninstaller is kept there: run it again once nothing holds them."
LangString NotAllRemoved ${LANG_GERMAN} "Einige Dateien in $INSTDIR konnten nicht entfernt werden. Das Deinstallationsprogramm von Fernwick bleibt dort: Starten Sie es erneut, sobald nichts sie mehr verwendet."

; Both ends work on the machine (the all-users Start menu) and in the 64-bit
; registry, and only for an administrator.
!macro FERNWICK_INIT
    SetShellVarContext all
    SetRegView 64
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
        SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
        Quit
    ${EndIf}
!macroend

; Waits while the program FILE runs (Windows does not open a running program
; for writing), asking to close it; Cancel, and /S, end Setup with
; ERROR_SHARING_VIOLATION. Neither end removes or replaces the files of a
; running program: half an installation would stay behind.
!macro FERNWICK_REFUSE_WHILE_RUNNING FILE
    StrCpy $R9 "${FILE}"
    ${Do}
        ClearErrors
        ${IfNot} ${FileExists} "$R9"
            ${Break}
        ${EndIf}
        FileOpen $R8 "$R9" a
        ${IfNot} ${Errors}
            FileClose $R8
            ${Break}
        ${EndIf}
        ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(InUse)" /SD IDCANCEL IDCANCEL`
            SetErrorLevel 32
            Quit
        ${EndIf}
    ${Loop}
!macroend

Function .onInit
    !insertmacro FERNWICK_INIT
FunctionEnd

Function un.onInit
    !insertmacro FERNWICK_INIT
FunctionEnd

Section "Fernwick" SectionFernwick
    SectionIn RO

    !insertmacro FERNWICK_PROGRAMS FERNWICK_REFUSE_WHILE_RUNNING "$INSTDIR"
    ; An earlier installation: its own uninstaller removes its files (run in
    ; place with _?=, so that it is waited for), then its uninstaller goes too.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\Uninstall.exe"
        !insertmacro FERNWICK_PROGRAMS FERNWICK_REFUSE_WHILE_RUNNING "$0"
        DetailPrint "$(RemovesEarlier)"
        ClearErrors
        ExecWait '"$0\Uninstall.exe" /S _?=$0' $1
        ${If} ${Errors}
        ${OrIf} $1 != 0
            MessageBox MB_ICONSTOP "$(EarlierFailed)" /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
        Delete "$0\Uninstall.exe"
        RMDir "$0"
    ${EndIf}

    !insertmacro FERNWICK_INSTALL_FILES

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\fernwick.exe" "" "$INSTDIR\fernwick.ico" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\fernwick.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as Apps & Features reads it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    !insertmacro FERNWICK_PROGRAMS FERNWICK_REFUSE_WHILE_RUNNING "$INSTDIR"
    ; Nothing is left to be deleted at the next restart: an installation over
    ; this one would lose its new files then.
    ClearErrors
    !insertmacro FERNWICK_UNINSTALL_FILES
    ${If} ${Errors}
        ; The uninstaller, its Start menu entry and key stay, for another go.
        !insertmacro FERNWICK_UNINSTALL_FOLDERS
        MessageBox MB_ICONEXCLAMATION "$(NotAllRemoved)" /SD IDOK
        SetErrorLevel 2
    ${Else}
        !insertmacro FERNWICK_UNINSTALL_FOLDERS
        Delete "$INSTDIR\Uninstall.exe"
        ; Only when empty: files of someone else's stay, and so does the folder.
        RMDir "$INSTDIR"
        Delete "${SHORTCUT}"
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${EndIf}
SectionEnd
