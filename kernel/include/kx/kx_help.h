/* kx_help.h - part of kx.h; include kx.h, not this file.
 *
 * Help files: building the path of a module's help file (beside the module
 * or in the maker's shared help folder, in the user's language when a
 * translated file exists), the process's current help path per viewer, and
 * opening context and pop-up help.
 *
 * Help type: KXHELP_WINHELP (".hlp", WinHelpW) or KXHELP_HTMLHELP (".chm",
 * HtmlHelpW from HHCTRL.OCX, loaded on first use). When the viewer cannot be
 * loaded or the file is missing, the calls return 0 and show nothing.
 */
#ifndef KX_HELP_H
#define KX_HELP_H

#define KXHELP_WINHELP 0
#define KXHELP_HTMLHELP 1

KX_EXTERN_C int KXAPI KxHelp_CreateHelpFilePath(int type, HINSTANCE module, LPWSTR buffer, int size, LPCWSTR fileName);
KX_EXTERN_C int KXAPI KxHelp_CreateSharedHelpFilePath(int type, HINSTANCE module, LPWSTR buffer, int size,
                                                    LPCWSTR fileName);
KX_EXTERN_C int KXAPI KxHelp_CreateHelpFilePathEX(int type, HINSTANCE module, LPWSTR buffer, int size,
                                                LPCWSTR fileName);
KX_EXTERN_C int KXAPI KxHelp_CreateUnsharedHelpFilePath(int type, HINSTANCE module, LPWSTR buffer, int size);
KX_EXTERN_C int KXAPI KxHelp_CreatePluginHelpFilePath(int type, HINSTANCE module, LPWSTR buffer, int size,
                                                    BOOL preferShared);
KX_EXTERN_C BOOL KXAPI KxHelp_SetHelpFilePath(int type, LPCWSTR path);
KX_EXTERN_C int KXAPI KxHelp_GetHelpFilePath(int type, LPWSTR buffer, int size);
KX_EXTERN_C BOOL KXAPI KxHelp_ContextHelp(int type, HWND window, ULONG_PTR data, UINT command, LPCWSTR path);
/* map: pairs (control id, topic id) ended by a pair with control id 0. */
KX_EXTERN_C BOOL KXAPI KxHelp_ContextPopupHelp(int type, HWND window, DWORD topic, int controlId, const DWORD* map,
                                             LPCWSTR path);
KX_EXTERN_C BOOL KXAPI KxHelp_HitTestToolbar(HWND toolbar, HELPINFO* info);

#endif /* KX_HELP_H */
