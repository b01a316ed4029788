; What the Windows installer adds to CPack's NSIS script: the Start menu
; entry and the .msn file association, and their removal. SHCTX follows the
; installer's choice of all users (HKLM) or the current one (HKCU).

!define MSNEDIT_PROGID "msnedit.mission"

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
