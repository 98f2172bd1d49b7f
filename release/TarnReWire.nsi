; The installer of TarnReWire.dll (built by release/CMakeLists.txt, makensis
; with -DVERSION=<x.y.z> -DVERSION_QUAD=<x.y.z.w> -DMODULE=<stripped DLL>
; -DOUTFILE=<installer>).
;
; It installs into the workstation's folder (the install location; /D= in
; silent mode, /S): the module into its "Audio Hardware Drivers" subfolder,
; where the workstation loads its audio drivers and from where the device
; starts the workstation's tarn60.exe. It registers the module for mixers
; ("Device Path" under the ReWire key, creating the key when no mixer has),
; writes the shared settings' defaults that are missing, and adds itself to
; the system's list of installed programs. The ReWire library and the
; workstation belong to their own installations: nothing of them is carried.
;
; Registry view: the module and the mixers that load it are 32-bit, so every
; key is written and read through the 32-bit view (below WOW6432Node on
; 64-bit Windows), as they read it.
;
; The uninstaller removes what the installer added, and the "Device Path"
; that the driver wrote when it still names this installation's module.
; What the installer created (a key, a folder, a settings value) is recorded
; in its entry in the list of installed programs, so that what existed
; before stays: the workstation's folder, another device's key, settings a
; user had.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include LogicLib.nsh

!define PRODUCT "TarnReWire"
!define DEVICE_NAME "Tarn Pro 6.0"
!define PUBLISHER "Halvard Media Software"
!define DRIVER_FOLDER "Audio Hardware Drivers"
!define MODULE_NAME "TarnReWire.dll"
!define UNINSTALLER "Uninstall TarnReWire.exe"
!define REWIRE_KEY "SOFTWARE\Propellerhead Software\ReWire"
!define DEVICE_KEY "${REWIRE_KEY}\${DEVICE_NAME}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} ${VERSION}: the ReWire device of ${DEVICE_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PUBLISHER}\${DEVICE_NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
DirText "Choose the folder of ${DEVICE_NAME} (the folder that holds tarn60.exe). \
The module goes into its $\"${DRIVER_FOLDER}$\" subfolder."
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) ${PUBLISHER}"

Page directory "" "" CheckWorkstationFolder
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A folder without the workstation is allowed (it may be installed there
; later), but said.
Function CheckWorkstationFolder
  ${IfNot} ${FileExists} "$INSTDIR\tarn60.exe"
    MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "$INSTDIR does not hold tarn60.exe: mixers will not be \
able to start ${DEVICE_NAME} until it is installed there." IDOK +2
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 32
FunctionEnd

Function un.onInit
  SetRegView 32
FunctionEnd

; ---- what the installer created, kept in its uninstall entry ----

; Sets $0 to 1 when the key HKLM\<key> exists, else 0.
!macro KeyExists key
  ClearErrors
  EnumRegKey $0 HKLM "${key}" 0
  ${If} ${Errors}
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
!macroend

; Sets $0 to 1 when HKLM\<key> has a value named <name> (of any type), else 0.
!macro ValueExists key name
  StrCpy $0 0
  StrCpy $1 0
  ${Do}
    ClearErrors
    EnumRegValue $2 HKLM "${key}" $1
    ${If} ${Errors}
    ${OrIf} $2 == ""
      ${Break}
    ${EndIf}
    ${If} $2 == "${name}"
      StrCpy $0 1
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
!macroend

; Records that the installer created <what> (kept from an earlier install
; into the same entry, so a repeated install still removes it).
!macro RecordCreated what
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Created ${what}" 1
!macroend

; Sets $0 to 1 when the installer recorded that it created <what>.
!macro WasCreated what
  ClearErrors
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Created ${what}"
  ${If} ${Errors}
    StrCpy $0 0
  ${EndIf}
!macroend

; A shared setting with its default, written only when the value is missing.
!macro DefaultSetting name value
  !insertmacro ValueExists "${DEVICE_KEY}" "${name}"
  ${If} $0 == 0
    WriteRegDWORD HKLM "${DEVICE_KEY}" "${name}" ${value}
    !insertmacro RecordCreated "${name}"
  ${EndIf}
!macroend

; A shared setting removed when the installer created it.
!macro RemoveSetting name
  !insertmacro WasCreated "${name}"
  ${If} $0 == 1
    DeleteRegValue HKLM "${DEVICE_KEY}" "${name}"
  ${EndIf}
!macroend

; A key removed when the installer created it and nothing is left in it.
!macro RemoveKeyIfEmpty key what
  !insertmacro WasCreated "${what}"
  ${If} $0 == 1
    ClearErrors
    EnumRegValue $1 HKLM "${key}" 0
    EnumRegKey $2 HKLM "${key}" 0
    ${If} $1 == ""
    ${AndIf} $2 == ""
      DeleteRegKey HKLM "${key}"
    ${EndIf}
  ${EndIf}
!macroend

Section "Install"
  SetRegView 32
  ; The default location's maker folder may be new as well (one level).
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    !insertmacro RecordCreated "Install Folder"
    ${IfNot} ${FileExists} "$INSTDIR\..\*.*"
      !insertmacro RecordCreated "Parent Folder"
    ${EndIf}
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\${DRIVER_FOLDER}\*.*"
    !insertmacro RecordCreated "Driver Folder"
  ${EndIf}
  SetOutPath "$INSTDIR\${DRIVER_FOLDER}"
  File "/oname=${MODULE_NAME}" "${MODULE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The registration entry through which mixers find the device, and the
  ; settings the device and the driver read, under the ReWire key.
  !insertmacro KeyExists "${REWIRE_KEY}"
  ${If} $0 == 0
    !insertmacro RecordCreated "ReWire Key"
  ${EndIf}
  !insertmacro KeyExists "${DEVICE_KEY}"
  ${If} $0 == 0
    !insertmacro RecordCreated "Device Key"
  ${EndIf}
  WriteRegStr HKLM "${DEVICE_KEY}" "Device Path" "$INSTDIR\${DRIVER_FOLDER}\${MODULE_NAME}"
  !insertmacro DefaultSetting "ExtraChannels" 2
  !insertmacro DefaultSetting "ExtraMonoChannels" 2
  !insertmacro DefaultSetting "AllowStartUp" 1

  ; The entry in the list of installed programs.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (the ReWire device of ${DEVICE_NAME})"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 32
  Delete "$INSTDIR\${DRIVER_FOLDER}\${MODULE_NAME}"
  Delete "$INSTDIR\${UNINSTALLER}"

  ; The driver writes its own module's path each time the workstation
  ; loads it: removed when it names this installation's module.
  ReadRegStr $0 HKLM "${DEVICE_KEY}" "Device Path"
  ${If} $0 == "$INSTDIR\${DRIVER_FOLDER}\${MODULE_NAME}"
    DeleteRegValue HKLM "${DEVICE_KEY}" "Device Path"
  ${EndIf}
  !insertmacro RemoveSetting "ExtraChannels"
  !insertmacro RemoveSetting "ExtraMonoChannels"
  !insertmacro RemoveSetting "AllowStartUp"
  !insertmacro RemoveKeyIfEmpty "${DEVICE_KEY}" "Device Key"
  !insertmacro RemoveKeyIfEmpty "${REWIRE_KEY}" "ReWire Key"

  ; Folders only when the installer made them and they are empty.
  !insertmacro WasCreated "Driver Folder"
  ${If} $0 == 1
    RMDir "$INSTDIR\${DRIVER_FOLDER}"
  ${EndIf}
  !insertmacro WasCreated "Install Folder"
  ${If} $0 == 1
    RMDir "$INSTDIR"
  ${EndIf}
  !insertmacro WasCreated "Parent Folder"
  ${If} $0 == 1
    RMDir "$INSTDIR\.."
  ${EndIf}

  ; Last, so that a script waiting for the uninstaller sees it done once
  ; the entry is gone.
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
