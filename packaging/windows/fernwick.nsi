; Fernwick's installer for 64-bit Windows (NSIS 3):
;
;   makensis -DSTAGE=FOLDER -DVERSION=2.0 [-DOUTFILE=SETUP.exe] [-DCMAKE=cmake] fernwick.nsi
;
;   [-DWELCOME_BITMAP=welcome.bmp] [-DREPOSITORY_URL=https://...]
;
; STAGE is the build installed into a folder (cmake --install BUILD --prefix
; STAGE), flat as on Windows: the programs, their DLLs, Qt's plugins and
; fernwick.ico. Everything in it is installed either for all users, into
; "Program Files\Fernwick" (as an administrator), or for the current user only,
; into the user's own programs folder ("%LOCALAPPDATA%\Programs\Fernwick", no
; administrator needed), each with a Start menu entry, an optional desktop
; shortcut and an entry in Apps & Features (under HKLM or HKCU); the uninstaller
; removes those files and folders by name (the list is made from STAGE while
; this script is compiled, by file-list.cmake), so that whatever else someone
; put into the folder stays, and the folder with it. WELCOME_BITMAP is the
; 164x314 picture of the welcome and finish pages; REPOSITORY_URL the project's
; page, for Apps & Features' support and update links.
;
; Silent: SETUP.exe /S [/AllUsers | /CurrentUser] [/DesktopShortcut] [/D=FOLDER]
; installs (for all users when the account may, as MultiUser.nsh has it;
; /DesktopShortcut ticks the desktop shortcut, which is unticked otherwise).
; Uninstall.exe /S [/RemoveUserData] uninstalls; the user's settings and
; removal log stay unless /RemoveUserData ticks the box the uninstaller's page
; shows unticked. An installation over an earlier one of the same kind goes
; into the same folder, and the earlier one's uninstaller removes its files
; first. Neither end touches the files while a program of the installation runs
; (silent, both end with 32).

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
!define DESKTOP_SHORTCUT "$DESKTOP\Fernwick.lnk"
; Where the window keeps what it keeps for a user on Windows (QtServices.cpp,
; RemovalLog.cpp): its settings in the registry key of its own, "@RQ" (QSettings'
; native format, the organisation "@RQ" with no application name, keeps them
; under it), and the removal log in the user's local application data under
; the program's name (or beside the program, for a copy that is not installed).
!define SETTINGS_KEY "Software\@RQ"
!define REMOVAL_LOG "Fernwick.Log"
!define REMOVAL_LOG_FOLDER "$LOCALAPPDATA\fernwick"
!define /ifndef REPOSITORY_URL "https://github.com/quorvane/fernwick"

; A 64-bit installer: it runs where the programs run (a 64-bit Windows), sees
; the 64-bit Program Files and registry as they are, and also under a Wine
; without 32-bit support.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; No InstallDir: MultiUser.nsh picks the folder for the kind of installation,
; and a new version goes where the one of the same kind before it is.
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

; For all users when the account may (an administrator: elevated where Windows
; asks), for the current user otherwise; the page and /AllUsers, /CurrentUser
; choose. Only the installer asks: the uninstaller takes the kind of the
; installation it belongs to (un.onInit).
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Fernwick"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "$(NeedsAdmin)"
!define MULTIUSER_INIT_FUNCTIONQUIT NeedsAdminQuit
!define MULTIUSER_INIT_UNFUNCTIONQUIT un.NeedsAdminQuit

!include MUI2.nsh
!include MultiUser.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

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
!ifdef WELCOME_BITMAP
    !define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME_BITMAP}"
    !define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WELCOME_BITMAP}"
!endif
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; A build without the window has nothing to run.
!if /FileExists "${STAGE}/fernwick.exe"
    !define MUI_FINISHPAGE_RUN "$INSTDIR\fernwick.exe"
    !define MUI_FINISHPAGE_RUN_TEXT "$(RunFernwick)"
!endif
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The pages speak the language of Windows where it is German, as the window does.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString NeedsAdmin ${LANG_ENGLISH} "${PRODUCT} is installed for all users of this computer: run Setup as an administrator."
LangString NeedsAdmin ${LANG_GERMAN} "${PRODUCT} wird für alle Benutzer dieses Computers installiert: Starten Sie das Setup als Administrator."
LangString RunFernwick ${LANG_ENGLISH} "Run ${PRODUCT}"
LangString RunFernwick ${LANG_GERMAN} "${PRODUCT} starten"
LangString DesktopShortcut ${LANG_ENGLISH} "Shortcut on the desktop"
LangString DesktopShortcut ${LANG_GERMAN} "Verknüpfung auf dem Desktop"
LangString UserData ${LANG_ENGLISH} "Also remove my settings and removal log"
LangString UserData ${LANG_GERMAN} "Auch meine Einstellungen und das Löschprotokoll entfernen"
LangString RemovesEarlier ${LANG_ENGLISH} "Removing the earlier installation in $0"
LangString RemovesEarlier ${LANG_GERMAN} "Die frühere Installation in $0 wird entfernt"
LangString EarlierFailed ${LANG_ENGLISH} "The earlier installation in $0 could not be removed (its uninstaller answered $1)."
LangString EarlierFailed ${LANG_GERMAN} "Die frühere Installation in $0 konnte nicht entfernt werden (ihr Deinstallationsprogramm meldete $1)."
LangString InUse ${LANG_ENGLISH} "$R9 is running. Close it, then click Retry."
LangString InUse ${LANG_GERMAN} "$R9 wird ausgeführt. Beenden Sie es und klicken Sie dann auf Wiederholen."
LangString NotAllRemoved ${LANG_ENGLISH} "Some files in $INSTDIR could not be removed. Fernwick's uninstaller is kept there: run it again once nothing holds them."
LangString NotAllRemoved ${LANG_GERMAN} "Einige Dateien in $INSTDIR konnten nicht entfernt werden. Das Deinstallationsprogramm von Fernwick bleibt dort: Starten Sie es erneut, sobald nichts sie mehr verwendet."

; /AllUsers from an account that may not install for all users.
!macro FERNWICK_NEEDS_ADMIN_QUIT
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
!macroend
Function NeedsAdminQuit
    !insertmacro FERNWICK_NEEDS_ADMIN_QUIT
FunctionEnd
Function un.NeedsAdminQuit
    !insertmacro FERNWICK_NEEDS_ADMIN_QUIT
FunctionEnd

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

Section "Fernwick" SectionFernwick
    SectionIn RO

    !insertmacro FERNWICK_PROGRAMS FERNWICK_REFUSE_WHILE_RUNNING "$INSTDIR"
    ; An earlier installation: its own uninstaller removes its files (run in
    ; place with _?=, so that it is waited for), then its uninstaller goes too.
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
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

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\fernwick.ico"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${REPOSITORY_URL}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${REPOSITORY_URL}/issues"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLUpdateInfo" "${REPOSITORY_URL}/releases"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as Apps & Features reads it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Unticked unless chosen (/DesktopShortcut when silent). An earlier
; installation's uninstaller removed an earlier shortcut already.
Section /o "$(DesktopShortcut)" SectionDesktop
    CreateShortcut "${DESKTOP_SHORTCUT}" "$INSTDIR\fernwick.exe" "" "$INSTDIR\fernwick.ico" 0
SectionEnd

; Whether the installation stays (a file could not be removed): the user's
; data stays then too.
Var KeptInstallation

Section "-un.Fernwick"
    StrCpy $KeptInstallation 0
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
        StrCpy $KeptInstallation 1
    ${Else}
        !insertmacro FERNWICK_UNINSTALL_FOLDERS
        Delete "$INSTDIR\Uninstall.exe"
        ; Only when empty: files of someone else's stay, and so does the folder.
        RMDir "$INSTDIR"
        Delete "${SHORTCUT}"
        Delete "${DESKTOP_SHORTCUT}"
        DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${EndIf}
SectionEnd

; The settings and removal log of the user who uninstalls (the account's own,
; also when the installation was everyone's). Unticked: the user's data stays
; unless chosen (/RemoveUserData when silent).
Section /o "un.$(UserData)" SectionUserData
    ${If} $KeptInstallation == 0
        DeleteRegKey HKCU "${SETTINGS_KEY}"
        SetShellVarContext current
        Delete "${REMOVAL_LOG_FOLDER}\${REMOVAL_LOG}"
        RMDir "${REMOVAL_LOG_FOLDER}"
        ${If} $MultiUser.InstallMode == "AllUsers"
            SetShellVarContext all
        ${EndIf}
        ; A copy run before it was installed kept its log beside itself.
        Delete "$INSTDIR\${REMOVAL_LOG}"
        RMDir "$INSTDIR"
    ${EndIf}
SectionEnd

; After the sections: they select sections by name.
; Both ends work in the 64-bit registry; SHCTX below is HKLM for all users and
; HKCU for the current user, as MultiUser.nsh's SetShellVarContext makes it.
Function .onInit
    SetRegView 64
    ; /D=FOLDER is in $INSTDIR already, and stays.
    StrCpy $R0 $INSTDIR
    ; /AllUsers from an account that may not: MultiUser.nsh would ask with a
    ; box even when silent; this one answers by itself then.
    ${GetParameters} $R1
    ClearErrors
    ${GetOptions} $R1 "/AllUsers" $R2
    ${IfNot} ${Errors}
        UserInfo::GetAccountType
        Pop $R2
        ${If} $R2 != "Admin"
        ${AndIf} $R2 != "Power"
            MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
            Call NeedsAdminQuit
        ${EndIf}
    ${EndIf}
    !insertmacro MULTIUSER_INIT
    ${If} $R0 != ""
        StrCpy $INSTDIR $R0
    ${EndIf}
    ${GetParameters} $R1
    ClearErrors
    ${GetOptions} $R1 "/DesktopShortcut" $R2
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionDesktop}
    ${EndIf}
FunctionEnd

; The uninstaller's own folder is $INSTDIR: the installation is the current
; user's when the current user's uninstall key names that folder, everyone's
; otherwise (whatever the account would choose for a new installation).
Function un.onInit
    SetRegView 64
    ; MultiUser.nsh sets $INSTDIR to the kind's registered folder: this
    ; uninstaller's folder is kept.
    StrCpy $R9 $INSTDIR
    !insertmacro MULTIUSER_UNINIT
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 == $R9
        Call un.MultiUser.InstallMode.CurrentUser
    ${ElseIf} $R1 == $R9
        ${If} $MultiUser.Privileges != "Admin"
        ${AndIf} $MultiUser.Privileges != "Power"
            MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
            Call un.NeedsAdminQuit
        ${EndIf}
        Call un.MultiUser.InstallMode.AllUsers
    ${EndIf}
    StrCpy $INSTDIR $R9
    ${GetParameters} $R2
    ClearErrors
    ${GetOptions} $R2 "/RemoveUserData" $R3
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionUserData}
    ${EndIf}
FunctionEnd
