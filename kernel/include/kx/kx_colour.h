/* kx_colour.h - part of kx.h; include kx.h, not this file.
 *
 * Interface colours, brushes, pens, fonts, cursors, bitmaps, the marker
 * shape and the multiple-monitor helpers.
 *
 * Colour index: 0 ... 99 a system colour (GetSysColor), 100 ... 161 an
 * interface colour; -n the built-in default of colour n.
 * Colour entry: 0x00BBGGRR, or KXCOLOR_SYSTEM + system colour index, or
 * KXCOLOR_SOFTENED + system colour index.
 * Packed HLS: hue bits 0-7, saturation bits 8-15, luminance bits 16-23,
 * each 0 ... 240; greys have hue 160.
 */
#ifndef KX_COLOUR_H
#define KX_COLOUR_H

#define KXCOLOR_FIRST 100
#define KXCOLOR_LAST 161
#define KXCOLOR_SYSTEM 0x04000000u   /* + system colour index */
#define KXCOLOR_SOFTENED 0x05000000u /* + system colour index, see KxGetUIColorAbsolute */

#define KXBRUSH_PATTERN_BITMAP 10000 /* pattern brush of the kernel's bitmap 101 */
#define KXBRUSH_PATTERN_FIRST 10001  /* ... 10016: built-in 8 x 8 patterns */
#define KXBRUSH_PATTERN_LAST 10016

/* Font kinds of KxGetUIFont beyond the stock font numbers 10 ... 17. */
#define KXFONT_UI 100
#define KXFONT_UI_BOLD 104
#define KXFONT_GUI_ITALIC 106
#define KXFONT_GUI_ITALIC_BOLD 108
#define KXFONT_UI_SMALL 110
#define KXFONT_UI_SMALL_BOLD 112
#define KXFONT_FIXED 102
#define KXFONT_FIXED_SMALL 120
#define KXFONT_UI_16 129
#define KXFONT_UI_12 130
#define KXFONT_UI_12_BOLD 134
#define KXFONT_CAPTION 140
#define KXFONT_SMALLCAPTION 141
#define KXFONT_MENU 142
#define KXFONT_STATUS 143
#define KXFONT_MESSAGE 144
#define KXFONT_ICONTITLE 145
#define KXFONT_ICONTITLE_BOLD 146

/* Handle of the one monitor of the single-monitor behaviour. */
#define KXMONITOR_PRIMARY ((HMONITOR)(ULONG_PTR)0x12340042)


/* Colours (the returned objects belong to the kernel's caches). */
KX_EXTERN_C COLORREF KXAPI KxGetUIColorAbsolute(int index);
KX_EXTERN_C COLORREF KXAPI KxGetUIColor(int index);
KX_EXTERN_C BOOL KXAPI KxSetUIColor(int index, DWORD entry);
KX_EXTERN_C HBRUSH KXAPI KxGetUIBrush(int index);
/* style: 0 solid, 1 dashed, 2 dotted in the colour lightened halfway to
 * white (luminance halfway to 240). */
KX_EXTERN_C HPEN KXAPI KxGetUIPenWithStyle(int index, int style);
KX_EXTERN_C DWORD KXAPI KxRGBtoHSL(COLORREF rgb);
KX_EXTERN_C COLORREF KXAPI KxHSLtoRGB(DWORD hls);

/* Fonts. Kinds 10 ... 14, 16 and 17 return a new font the caller deletes;
 * the others belong to the kernel. */
KX_EXTERN_C HFONT KXAPI KxGetUIFont(int kind);
KX_EXTERN_C const SIZE* KXAPI KxGetUIFontSize(int kind);
KX_EXTERN_C BOOL KXAPI KxGetFontSize(HFONT font, SIZE* size);
KX_EXTERN_C BOOL KXAPI KxGetTextExtent(HFONT font, LPCWSTR text, int length, SIZE* size);
KX_EXTERN_C int KXAPI KxGetUIFontCharset(void);

/* Cursors: 0x7F00 ... 0x7F0E and 32642 ... 32651 system, 1 ... 57 the
 * kernel's, 100 ... 149 the application's; anything else the arrow. */
KX_EXTERN_C HCURSOR KXAPI KxGetUICursor(int id);

/* Bitmaps and resources. */
KX_EXTERN_C HBITMAP KXAPI KxLoadUIBitmapEx(tKXLANG* lang, UINT id, COLORREF c0, COLORREF c7,
                                           COLORREF c8, COLORREF c15, COLORREF c11, COLORREF c10);
KX_EXTERN_C BOOL KXAPI KxBitmapColorTranslate(HDC dc, const BITMAP* bitmap, COLORREF colour);
KX_EXTERN_C HBITMAP KXAPI KxCreateBitmapMask(HDC dc, HBITMAP bitmap, COLORREF transparent);
KX_EXTERN_C HRESULT KXAPI KxExtractResourceToFile(tKXLANG* lang, LPCWSTR name, LPCWSTR type,
                                                  LPCWSTR path);

/* Marker: type 0 ... 7 (4 ... 7 hollow), notch in pixels from the top. */
KX_EXTERN_C int KXAPI KxMarker_Create(HDC dc, const RECT* rect, int type, COLORREF colour, int notch);

/* Monitors: the system's functions when present, else one monitor. */
KX_EXTERN_C BOOL KXAPI KxMonitor_EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc,
                                                     LPARAM data);
KX_EXTERN_C HMONITOR KXAPI KxMonitor_MonitorFromRect(LPCRECT rect, DWORD flags);
KX_EXTERN_C HMONITOR KXAPI KxMonitor_MonitorFromPoint(POINT pt, DWORD flags);
KX_EXTERN_C HMONITOR KXAPI KxMonitor_MonitorFromWindow(HWND window, DWORD flags);
KX_EXTERN_C BOOL KXAPI KxMonitor_GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info);
KX_EXTERN_C BOOL KXAPI KxMonitor_GetMonitorRect(HWND window, RECT* rect, BOOL workArea);
KX_EXTERN_C BOOL KXAPI KxMonitor_GetMonitorRectFromPt(int x, int y, RECT* rect, BOOL workArea);
KX_EXTERN_C BOOL KXAPI KxMonitor_CenterWindow(HWND window);
KX_EXTERN_C BOOL KXAPI KxMonitor_CenterRectToMonitor(HWND window, RECT* rect, BOOL workArea);
KX_EXTERN_C BOOL KXAPI KxMonitor_CenterWindowToMonitor(HWND reference, HWND window, BOOL workArea);
KX_EXTERN_C BOOL KXAPI KxMonitor_ClipRectToMonitor(HWND window, RECT* rect, BOOL workArea);
KX_EXTERN_C BOOL KXAPI KxMonitor_ClipWindowToMonitor(HWND reference, HWND window, BOOL workArea);
KX_EXTERN_C BOOL KXAPI KxMonitor_IsRectOnScreen(LPCRECT rect);
KX_EXTERN_C BOOL KXAPI KxMonitor_IsWindowOnScreen(HWND window);
KX_EXTERN_C BOOL KXAPI KxMonitor_IsPointOnScreen(POINT pt);
KX_EXTERN_C BOOL KXAPI KxMonitor_MakeSureWindowIsVisible(HWND window);

#endif /* KX_COLOUR_H */
