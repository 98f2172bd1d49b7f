/* kx_window.h - part of kx.h; include kx.h, not this file.
 *
 * Window placement and centring, dialog-control utilities, dialog templates
 * built or read in memory, and menu clean-up.
 */
#ifndef KX_WINDOW_H
#define KX_WINDOW_H


/* Flags of KxWndCenter: the low four bits choose the position. */
#define KXWC_CENTER 0x0000       /* centred in the reference */
#define KXWC_UPPERTHIRD 0x0001   /* centred horizontally, top at a third */
#define KXWC_MOUSE 0x0002        /* centred on the mouse cursor */
#define KXWC_POINT 0x0003        /* centred on the given point */
#define KXWC_CLIENT 0x1000       /* the reference's client area */
#define KXWC_PARENT 0x8000       /* the window's parent is the reference */

/* Modes of KxLoadWindowPlacement and KxWindowPlacement. */
#define KXWP_SAVE 0
#define KXWP_RESTORE 1
#define KXWP_RESTORE_OR_DEFAULT 2

/* A text argument of a dialog description: a text pointer, or a string id
 * (or class ordinal) below 0x10000. */
typedef LPCWSTR tKXDLGTEXT;

/* Standard dialog description (input of KxCreateDialogTemplate). */
typedef struct tKXDLGHEADER {
  DWORD style;
  DWORD exStyle;
  WORD count;
  short x, y, cx, cy;
  WORD menu;  /* ordinal, 0 = none */
  WORD wndClass; /* ordinal, 0 = none */
  tKXDLGTEXT title;
  DWORD pointSize;
  tKXDLGTEXT fontName; /* null: "MS Sans Serif", 8 points */
} tKXDLGHEADER;

typedef struct tKXDLGITEM {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  WORD id;
  tKXDLGTEXT wndClass; /* text or ordinal (0x0080 button ... 0x0085 combo box) */
  tKXDLGTEXT title;    /* text, string id, or 0 for none */
} tKXDLGITEM;

/* Extended dialog description (input of KxCreateDialogTemplateEx, output of
 * KxMapDialogTemplate). */
typedef struct tKXDLGHEADEREX {
  DWORD helpId;
  DWORD exStyle;
  DWORD style;
  WORD count;
  short x, y, cx, cy;
  tKXDLGTEXT menu;     /* text or ordinal, 0 = none */
  tKXDLGTEXT wndClass; /* text or ordinal, 0 = none */
  tKXDLGTEXT title;
  WORD pointSize;
  WORD weight;
  BYTE italic;
  BYTE charset;
  tKXDLGTEXT fontName; /* null: "MS Sans Serif", 8 points, 400, upright, charset 1 */
} tKXDLGHEADEREX;

typedef struct tKXDLGITEMEX {
  DWORD helpId;
  DWORD exStyle;
  DWORD style;
  short x, y, cx, cy;
  WORD id;
  tKXDLGTEXT wndClass;
  tKXDLGTEXT title;
  WORD dataSize;
  const void* data;
} tKXDLGITEMEX;

/* Output of KxMapDialogTemplate: one block (free with GlobalFree) holding
 * the header, then header.count items, then the texts they point to. */
typedef struct tKXDLGMAP {
  tKXDLGHEADEREX header;
  tKXDLGITEMEX items[1];
} tKXDLGMAP;

#ifdef __cplusplus
static_assert(sizeof(tKXDLGHEADER) == 36, "dialog description header");
static_assert(sizeof(tKXDLGITEM) == 28, "dialog description item");
static_assert(sizeof(tKXDLGHEADEREX) == 48, "extended dialog description header");
static_assert(sizeof(tKXDLGITEMEX) == 40, "extended dialog description item");
#endif

/* Windows */
KX_EXTERN_C BOOL KXAPI KxWndCenter(HWND window, HWND reference, POINT pt, UINT flags);
KX_EXTERN_C BOOL KXAPI KxForceRectOntoDesktop(RECT* rect, int marginX, int marginY);
KX_EXTERN_C BOOL KXAPI KxForcePopupRectOntoDesktop(RECT* popup, const RECT* anchor, int marginX, int marginY);
KX_EXTERN_C BOOL KXAPI KxIsWindowCaptionVisible(const RECT* windowRect);
KX_EXTERN_C int KXAPI KxLoadWindowPlacement(tKXMETRIC* metrics, int id, int mode,
                                            WINDOWPLACEMENT* placement);
KX_EXTERN_C void KXAPI KxFixWindowPlacement(WINDOWPLACEMENT* placement);
KX_EXTERN_C HRESULT KXAPI KxWindowPlacement(HWND window, tKXMETRIC* metrics, int id, int mode);
KX_EXTERN_C HWND KXAPI KxActivatePrevAppInstance(LPCWSTR className);
KX_EXTERN_C ATOM KXAPI KxRegisterClass(const WNDCLASSW* wndClass);
KX_EXTERN_C BOOL KXAPI KxUnregisterClass(LPCWSTR className, HINSTANCE instance);
KX_EXTERN_C BOOL KXAPI KxGetRealClientRect(HWND window, RECT* rect);
KX_EXTERN_C HGLOBAL KXAPI KxCopyHandle(HGLOBAL memory);
KX_EXTERN_C BOOL KXAPI KxOleInit(BOOL initialise);
KX_EXTERN_C HWND KXAPI KxCreateToolbarEmpty(tKXLANG* lang, HWND parent, DWORD style, UINT id);
KX_EXTERN_C BOOL KXAPI KxGetToolbarSize(HWND toolbar, LONG* width, LONG* height);

/* Dialogs */
KX_EXTERN_C BOOL KXAPI KxDlgInitFont(HWND dialog, HFONT font);
KX_EXTERN_C BOOL KXAPI KxDlgDeltaControlMove(HWND dialog, int id, int dx, int dy);
KX_EXTERN_C BOOL KXAPI KxDlgDeltaControlSize(HWND dialog, int id, int dw, int dh);
KX_EXTERN_C void KXAPI KxDlgEnableControls(HWND dialog, const int* ids, int count, BOOL enable);
KX_EXTERN_C void KXAPI KxDlgShowControls(HWND dialog, const int* ids, int count, BOOL show);
KX_EXTERN_C int KXAPI KxDlgWhichRadioButton(HWND dialog, int first, int last, int fallback);
KX_EXTERN_C BOOL KXAPI KxDlgGetControlRect(HWND dialog, HWND control, int id, RECT* rect);
KX_EXTERN_C BOOL KXAPI KxDlgUndropComboBox(HWND ignored);
KX_EXTERN_C BOOL KXAPI KxIsMouseInControl(HWND dialog, int id, int x, int y, BOOL clientCoordinates);
KX_EXTERN_C BOOL KXAPI KxSetHorizHookControlPos(HWND hook, HWND mainDialog, int hookId, int mainId);
KX_EXTERN_C BOOL KXAPI KxLineupHookWithMainDialog(HWND hook, HWND mainDialog);
KX_EXTERN_C DWORD KXAPI KxDialogTemplateFromRCID(tKXLANG* lang, UINT id, const void** templateBytes);
/* The templates are zero-filled global memory: free with GlobalFree. */
KX_EXTERN_C LPDLGTEMPLATEW KXAPI KxCreateDialogTemplate(tKXLANG* lang, const tKXDLGHEADER* header,
                                                        const tKXDLGITEM* items);
KX_EXTERN_C LPDLGTEMPLATEW KXAPI KxCreateDialogTemplateEx(tKXLANG* lang, const tKXDLGHEADEREX* header,
                                                          const tKXDLGITEMEX* items, DWORD* size);
KX_EXTERN_C DWORD KXAPI KxMapDialogTemplate(const void* templateBytes, DWORD size, tKXDLGMAP** map);

/* Menus */
KX_EXTERN_C void KXAPI KxGrayMenu(HMENU menu, const UINT* ids, int count);
KX_EXTERN_C void KXAPI KxGrayAllMenuItems(HMENU menu);
KX_EXTERN_C void KXAPI KxEnableAllMenuItems(HMENU menu);
KX_EXTERN_C BOOL KXAPI KxCullMenu(HMENU menu, const UINT* ids, int count, BOOL clean);
KX_EXTERN_C HMENU KXAPI KxLoadCulledMenu(tKXLANG* lang, LPCWSTR name, const UINT* ids, int count,
                                         BOOL clean);
KX_EXTERN_C BOOL KXAPI KxCleanMenu(HMENU menu, HMENU parent, int position);
KX_EXTERN_C BOOL KXAPI KxFindSubMenu(HMENU menu, UINT id, HMENU* found, int* position);
KX_EXTERN_C HMENU KXAPI KxGetSubmenuByID(HMENU menu, UINT id, int* position);

#endif /* KX_WINDOW_H */
