/* kx_msgbox.h - part of kx.h; include kx.h, not this file.
 *
 * Message boxes: the system box with formatting, a default owner and caption
 * and centring; a custom box with the library's extra buttons, a check box
 * against showing the message again and a details pane; and a process-wide
 * hook that may answer a box instead of showing it.
 *
 * Style word: the system's MB_* bits, plus for the custom box
 * KXMB_CHECKBOX and KXMB_DETAILS. Owner: null means the last active pop-up
 * of the registered main window, KXMB_NO_OWNER none.
 */
#ifndef KX_MSGBOX_H
#define KX_MSGBOX_H

#include <stdarg.h>

#define KXMB_BUTTONS 0x000F  /* button set */
#define KXMB_ICONS 0x00F0
#define KXMB_DEFAULT 0x0F00  /* default button index << 8 */
#define KXMB_CHECKBOX 0x1000 /* custom box: "do not show again" check box */
#define KXMB_DETAILS 0xC000  /* custom box: details pane and its button */

/* Button sets beyond the system's (custom box only). */
#define KXMB_YES_YESTOALL_NO_CANCEL 10
#define KXMB_YES_NO_DELETE 11
#define KXMB_YES_NO_NOTOALL_CANCEL 12
#define KXMB_YES_YESTOALL_NO_NOTOALL_CANCEL 13

/* Answers beyond the system's IDOK ... IDNO. */
#define KXID_YESTOALL 100
#define KXID_DELETE 101
#define KXID_NOTOALL 102

#define KXMB_NO_OWNER ((HWND)(LONG_PTR)-1)

/* Answers a box in place of showing it: the answer, or -1 to show it. */
typedef int(CALLBACK* KXMSGBOXHOOK)(void* data, HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
/* Told the text of each box that the no-UI hook answers. */
typedef void(CALLBACK* KXMSGBOXNOTIFY)(LPCWSTR text);

KX_EXTERN_C BOOL KXAPI KxMsgBoxSetAppData(HINSTANCE instance, HWND mainWindow, LPCWSTR caption);
KX_EXTERN_C BOOL KXAPI KxMsgBoxSetHook(KXMSGBOXHOOK hook, void* data);
KX_EXTERN_C BOOL KXAPI KxMsgBoxSetNoUIHook(KXMSGBOXNOTIFY notify);
KX_EXTERN_C int KXAPI KxMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
KX_EXTERN_C int KXAPIV KxMsgBox(HWND owner, UINT style, LPCWSTR format, ...);
KX_EXTERN_C int KXAPIV KxMsgBoxId(tKXLANG* lang, HWND owner, UINT style, UINT stringId, ...);
KX_EXTERN_C int KXAPIV KxMsgBox_CustomEx(HWND owner, UINT style, LPCWSTR details, LPCWSTR checkText,
                                         BOOL* checkState, LPCWSTR format, ...);
KX_EXTERN_C int KXAPIV KxMsgBox_Custom(HWND owner, UINT style, LPCWSTR details, LPCWSTR format, ...);
/* 1 exclamation, 2 asterisk, 3 question, 4 "done processing", else default. */
KX_EXTERN_C BOOL KXAPI KxBeep(int kind);

#endif /* KX_MSGBOX_H */
