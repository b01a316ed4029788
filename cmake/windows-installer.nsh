; What the Windows installer adds to CPack's NSIS script: the Start menu
; entry and the .msn file association, and their removal. SHCTX follows the
; installer's choice of all users (HKLM) or the current one (HKCU).

!define MSNEDIT_PROGID "msnedit.mission"
!define MSNEDIT_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\msnedit"

; The installer's own version information, as the program's.
VIProductVersion "${MSNEDIT_VERSION}.0"
VIFileVersion "${MSNEDIT_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "msnedit"
VIAddVersionKey /LANG=1033 "CompanyName" "msnedit"
VIAddVersionKey /LANG=1033 "FileDescription" "msnedit-window installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${MSNEDIT_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${MSNEDIT_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${MSNEDIT_COPYRIGHT}"

; The uninstall entry as Windows reads it: NoModify and NoRepair as numbers
; (CPack writes them as text), and the size that the list of programs shows,
; in KiB.
!macro msnedit_uninstall_entry
  WriteRegDWORD SHCTX "${MSNEDIT_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${MSNEDIT_UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${MSNEDIT_UNINSTALL_KEY}" "EstimatedSize" "$0"
!macroend

!macro msnedit_start_menu
  ; The entry starts in the user's Documents, where F2 can write (not in
  ; Program Files). The shell expands the variable in a shortcut's folder
  ; when it starts it, so an entry made for all users suits every one.
  Push $OUTDIR
  StrCpy $OUTDIR "%USERPROFILE%\Documents"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\msnedit.lnk" "$INSTDIR\msnedit-window.exe" "" \
    "$INSTDIR\msnedit-window.exe" 0
  Pop $OUTDIR
!macroend

!macro msnedit_associate
  WriteRegStr SHCTX "Software\Classes\${MSNEDIT_PROGID}" "" "msnedit mission"
  WriteRegStr SHCTX "Software\Classes\${MSNEDIT_PROGID}\DefaultIcon" "" "$INSTDIR\msnedit-window.exe,0"
  WriteRegStr SHCTX "Software\Classes\${MSNEDIT_PROGID}\shell\open\command" "" \
    '"$INSTDIR\msnedit-window.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.msn" "" "${MSNEDIT_PROGID}"
  WriteRegStr SHCTX "Software\Classes\.msn\OpenWithProgids" "${MSNEDIT_PROGID}" ""
  ; SHCNE_ASSOCCHANGED: Explorer shows the new icon without a restart.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

!macro msnedit_unassociate
  DeleteRegKey SHCTX "Software\Classes\${MSNEDIT_PROGID}"
  DeleteRegValue SHCTX "Software\Classes\.msn\OpenWithProgids" "${MSNEDIT_PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.msn\OpenWithProgids"
  ; .msn is left to another program that took it since.
  ReadRegStr $0 SHCTX "Software\Classes\.msn" ""
  StrCmp $0 "${MSNEDIT_PROGID}" 0 +2
    DeleteRegValue SHCTX "Software\Classes\.msn" ""
  DeleteRegKey /ifempty SHCTX "Software\Classes\.msn"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

; CPack's script removes its registry key under the vendor's, not the
; vendor's own, which would be left empty.
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX "Software\msnedit"
FunctionEnd

; ---- For whom: every user (administrator) or the current user only --------
; The installer runs at the highest level the user has: an administrator
; chooses on the first page (or with /AllUsers or /CurrentUser, also with
; /S), anyone else installs for themselves, under
; %LOCALAPPDATA%\Programs\msnedit with HKCU's keys and their own Start menu.
; SetShellVarContext moves $SMPROGRAMS, $LOCALAPPDATA and SHCTX with it.
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh

RequestExecutionLevel highest

Var msnedit_all_users  ; 1: every user; 0: the current one; "": not chosen yet
Var msnedit_admin
Var msnedit_choice_all
Var msnedit_choice_me

Function msnedit_scope_init
  ${If} $msnedit_all_users != ""
    Return
  ${EndIf}
  StrCpy $msnedit_admin 0
  ClearErrors
  UserInfo::GetAccountType
  Pop $0
  ${IfNot} ${Errors}
  ${AndIf} $0 == "Admin"
    StrCpy $msnedit_admin 1
  ${EndIf}
  StrCpy $msnedit_all_users $msnedit_admin
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/CurrentUser" $2
  ${IfNot} ${Errors}
    StrCpy $msnedit_all_users 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    StrCpy $msnedit_all_users 1
  ${EndIf}
FunctionEnd

; The folder follows the choice unless one was given (/D, or the folder page).
Function msnedit_scope_apply
  ${If} $msnedit_all_users == 1
    SetShellVarContext all
    ${If} $IS_DEFAULT_INSTALLDIR == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\msnedit"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $IS_DEFAULT_INSTALLDIR == 1
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\msnedit"
    ${EndIf}
  ${EndIf}
FunctionEnd

Page custom msnedit_scope_page msnedit_scope_page_leave

Function msnedit_scope_page
  Call msnedit_scope_init
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for whom to install msnedit."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Install msnedit for:"
  Pop $0
  ${NSD_CreateRadioButton} 10u 30u 100% 12u "&Everyone who uses this computer (needs an administrator)"
  Pop $msnedit_choice_all
  ${NSD_CreateRadioButton} 10u 48u 100% 12u "Only &me (in my own programs folder, no administrator needed)"
  Pop $msnedit_choice_me
  ${If} $msnedit_admin != 1
    EnableWindow $msnedit_choice_all 0
    StrCpy $msnedit_all_users 0
  ${EndIf}
  ${If} $msnedit_all_users == 1
    ${NSD_Check} $msnedit_choice_all
  ${Else}
    ${NSD_Check} $msnedit_choice_me
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function msnedit_scope_page_leave
  ${NSD_GetState} $msnedit_choice_all $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $msnedit_all_users 1
  ${Else}
    StrCpy $msnedit_all_users 0
  ${EndIf}
  StrCpy $IS_DEFAULT_INSTALLDIR 1
  Call msnedit_scope_apply
FunctionEnd

; Silent, no page has asked: before anything is installed. (Sections run in
; the order they are written; this one comes before CPack's.)
Section "-msnedit scope"
  ${If} ${Silent}
    Call msnedit_scope_init
    ${If} $msnedit_all_users == 1
    ${AndIf} $msnedit_admin != 1
      DetailPrint "Installing for every user needs an administrator"
      SetErrorLevel 740
      Quit
    ${EndIf}
    Call msnedit_scope_apply
  ${EndIf}
SectionEnd

; The uninstaller of an install for the current user removes that user's
; keys and Start menu entry, even when an administrator runs it: the install
; is the user's where only the user's keys name one, or where they name
; this folder.
Section "-un.msnedit scope"
  ClearErrors
  ReadRegStr $0 HKCU "Software\msnedit\msnedit" ""
  ${IfNot} ${Errors}
    ClearErrors
    ReadRegStr $1 HKLM "Software\msnedit\msnedit" ""
    ${If} ${Errors}
    ${OrIf} $0 == $INSTDIR
      SetShellVarContext current
    ${EndIf}
  ${EndIf}
SectionEnd

; ---- Explorer's New > Mission ----------------------------------------------
; A new mission file as the editor saves one (installed beside the program);
; Explorer's New menu names it by the type's name.
!macro msnedit_shell_new
  WriteRegStr SHCTX "Software\Classes\${MSNEDIT_PROGID}" "" "Mission"
  WriteRegStr SHCTX "Software\Classes\.msn\ShellNew" "FileName" "$INSTDIR\ShellNew\mission.msn"
!macroend

!macro msnedit_shell_new_removed
  DeleteRegKey SHCTX "Software\Classes\.msn\ShellNew"
!macroend
