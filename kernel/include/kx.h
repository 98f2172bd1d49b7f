/*
 * kx.h - public header of the kernel functions exported by TarnReWire.dll.
 *
 * Usable from C and C++. Every function is __stdcall (WINAPI) unless it takes
 * a variable argument list (__cdecl). Text is UTF-16, sizes in characters.
 * Each family has its own header under kx/; this header includes them all.
 */
#ifndef KX_H
#define KX_H

#include <windows.h>

#ifdef __cplusplus
#define KX_EXTERN_C extern "C"
#else
#define KX_EXTERN_C extern
#endif

/* The null pointer in the header's inline functions, in the form each
 * language's strictest warnings accept. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define KX_NULL nullptr
#elif defined(__cplusplus)
#define KX_NULL 0
#else
#define KX_NULL ((void*)0)
#endif

#define KXAPI WINAPI
#define KXAPIV __cdecl

#include "kx/kx_lang.h"
#include "kx/kx_printf.h"
#include "kx/kx_list.h"
#include "kx/kx_metric.h"
#include "kx/kx_msgbox.h"
#include "kx/kx_path.h"
#include "kx/kx_debug.h"
#include "kx/kx_error.h"
#include "kx/kx_sysinfo.h"
#include "kx/kx_window.h"
#include "kx/kx_colour.h"
#include "kx/kx_registry.h"
#include "kx/kx_help.h"
#include "kx/kx_inat.h"
#include "kx/kx_audio.h"
#include "kx/kx_number.h"
#include "kx/kx_smpte.h"
#include "kx/kx_timetext.h"
#include "kx/kx_timer.h"
#include "kx/kx_driver.h"

#endif /* KX_H */
