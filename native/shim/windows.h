/* Native stand-in of the Win32 headers for the pure units: the basic types,
 * calling-convention macros and constants the module's public header and
 * those units name, for i386 Linux. It declares no function on purpose: a
 * unit that calls the system does not link natively. */
#ifndef KX_NATIVE_WINDOWS_H
#define KX_NATIVE_WINDOWS_H

#include <stddef.h>
#include <stdint.h>

/* The callee pops its arguments under stdcall, so a declaration and its definition must both carry
   the macro, or the stack is left unbalanced on i386. */
#define WINAPI __attribute__((stdcall))
#define CALLBACK __attribute__((stdcall))
#define APIENTRY WINAPI
#ifndef __cdecl
#define __cdecl __attribute__((cdecl))
#endif
#ifndef __stdcall
#define __stdcall __attribute__((stdcall))
#endif
#define CONST const
#ifndef NULL
#define NULL 0
#endif
#define TRUE 1
#define FALSE 0

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
/* Four bytes only because long is 32 bits on i386 Linux; where long has 64 bits, records built
   from DWORD and LONG would change their layout. */
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned long ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int INT_PTR;
typedef long LONG_PTR;
typedef unsigned int UINT_PTR;
typedef unsigned long ULONG_PTR, DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG HRESULT;
/* Follows the compiler's wchar_t, which on Linux has 4 bytes by default and 2 with -fshort-wchar,
   so byte counts of text must use sizeof(WCHAR). */
typedef wchar_t WCHAR;
typedef char CHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef DWORD LCID;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WCHAR* BSTR;

typedef void* HANDLE;
/* Gives each handle a pointer to its own incomplete struct: HWND becomes struct HWND__*, so
   passing an HDC for an HWND does not compile. HANDLE is void* and accepts them all. */
#define KX_SHIM_HANDLE(name) typedef struct name##__* name
KX_SHIM_HANDLE(HWND);
KX_SHIM_HANDLE(HINSTANCE);
KX_SHIM_HANDLE(HDC);
KX_SHIM_HANDLE(HMENU);
KX_SHIM_HANDLE(HFONT);
KX_SHIM_HANDLE(HBITMAP);
KX_SHIM_HANDLE(HBRUSH);
KX_SHIM_HANDLE(HPEN);
KX_SHIM_HANDLE(HICON);
KX_SHIM_HANDLE(HKEY);
KX_SHIM_HANDLE(HRSRC);
KX_SHIM_HANDLE(HMONITOR);
KX_SHIM_HANDLE(HACCEL);
KX_SHIM_HANDLE(HIMAGELIST);
#undef KX_SHIM_HANDLE
/* The same type as HINSTANCE, so overloads cannot tell the two apart. */
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HANDLE HGLOBAL;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
/* The cast to a 32-bit long makes 0x80004001 negative, and FAILED relies on that sign. */
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_FAIL ((HRESULT)0x80004005)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_POINTER ((HRESULT)0x80004003)
/* Tests the sign only, so S_FALSE, which is 1, counts as success; comparing with S_OK is a
   stricter test. */
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define WM_SYSCOLORCHANGE 0x0015
#define WM_DISPLAYCHANGE 0x007E
#define LOCALE_ILANGUAGE 0x0001
#define LOCALE_ICOUNTRY 0x0005
#define LOCALE_IDIGITS 0x0011
#define LOCALE_ILZERO 0x0012
#define LOCALE_SGROUPING 0x0010

typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID CLSID;
#ifdef __cplusplus
/* C++ callers pass the GUID itself and C callers its address. */
typedef const GUID& REFGUID;
typedef const GUID& REFCLSID;
#else
typedef const GUID* REFGUID;
typedef const GUID* REFCLSID;
#endif

typedef struct tagRECT {
  LONG left, top, right, bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct tagPOINT {
  LONG x, y;
} POINT, *LPPOINT;
typedef struct tagSIZE {
  LONG cx, cy;
} SIZE, *LPSIZE;
/* The halves overlay QuadPart in little-endian order: LowPart 0 with HighPart 1 reads as
   4294967296. */
typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
} ULARGE_INTEGER;

/* Embedded in records of the public header (layout of 32-bit Windows). */
typedef struct _RTL_CRITICAL_SECTION {
  /* Six 4-byte fields, 24 bytes on i386; a change of size would shift the fields that follow in a
     record embedding it. */
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION;

/* Records the public header passes only by address. */
typedef struct tagWINDOWPLACEMENT WINDOWPLACEMENT;
typedef struct tagWNDCLASSW WNDCLASSW;
typedef struct tagBITMAP BITMAP;
typedef struct tagMONITORINFO* LPMONITORINFO;
typedef struct _EXCEPTION_POINTERS EXCEPTION_POINTERS;
typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef struct DLGTEMPLATE* LPDLGTEMPLATEW;
typedef const struct DLGTEMPLATE* LPCDLGTEMPLATEW;
/* CALLBACK is part of the pointer type, so a procedure must be declared with it to match. */
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);

#include "mmreg.h"

#endif
