/* kx_debug.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_DEBUG_H
#define KX_DEBUG_H

#include <stdio.h>

/* Destinations of KxDebugString. */
#define KXDEBUG_DEVICE 2 /* the device or file named by WIN.INI [Debug] LogToFilePath; 16-bit text */
#define KXDEBUG_SCREEN 0 /* a box drawn over the desktop; 8-bit (ANSI) text */

/* Sends one piece of text, with a line end when lineEnd is set. For the
 * device: the write's result; for the screen: that of releasing its context. */
KX_EXTERN_C BOOL KXAPI KxDebugString(const void* text, BOOL lineEnd, int destination);

/* Levels (low 16 bits) and line contents of a CLog. */
typedef DWORD LOGFLAGS;
#define LOGFLAGS_ERROR 0x00001u
#define LOGFLAGS_WARNING 0x00002u
#define LOGFLAGS_INFO 0x00004u
#define LOGFLAGS_DEBUG 0x00008u
#define LOGFLAGS_TIME 0x10000u   /* local date and time on each line */
#define LOGFLAGS_SOURCE 0x20000u /* source file name and line on each line */

#ifdef __cplusplus
#if __cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1900)
#define KX_NOTHROW noexcept
#else
#define KX_NOTHROW throw()
#endif
/* A log file of levelled lines, rolled over to "<name>.previous" when it
 * reaches its maximum size. Init, Write and Shutdown serialise on the
 * object's lock; copying a CLog is not supported. The file is UTF-8 text.
 *
 * Callers built with GCC (MinGW) and with the platform's own compiler use the
 * same objects: every member is exported under both compilers' names, and the
 * object's virtual table serves both (its first slot is the platform
 * compiler's deleting destructor, which takes a flags argument; the second is
 * GCC's deleting destructor). Destroy a CLog by its scope or with delete; an
 * explicit call of the destructor through a pointer is not supported. Objects
 * made with new come from the process heap whichever compiler built the
 * caller, so that a CLog made in one module may be deleted in another. */
class CLog {
 public:
  CLog();
  virtual ~CLog();
  /* nullptr when the process heap has no room (never throws). */
  static void* operator new(size_t size) KX_NOTHROW;
  static void operator delete(void* block);
  static void* operator new[](size_t size) KX_NOTHROW;
  static void operator delete[](void* block);
  /* 0; E_INVALIDARG for a null name, zero flags or a name too long to have
   * its ".previous" twin within 260 characters; 0x8004E007 when the file
   * cannot be opened. maximumSize <= 0: never rolls over. */
  HRESULT Init(const wchar_t* fileName, LOGFLAGS flags, LONG maximumSize);
  /* printf-style format and arguments; 0 also when the level is not logged,
   * 0x8004E01B when not initialised, 0x8004E007 when a roll-over cannot
   * reopen the file. */
  HRESULT Write(LOGFLAGS level, const wchar_t* sourceFile, int sourceLine, const wchar_t* format, ...);
  void Shutdown();
  const wchar_t* GetLogFileName() const;

 private:
  CLog(const CLog&);
  CLog& operator=(const CLog&);
  void CloseFile();

  LONG initialised_;
  FILE* file_;
  LOGFLAGS flags_;
  LONG maximumSize_;
  wchar_t fileName_[260];
  wchar_t previousName_[260];
  CRITICAL_SECTION lock_;
};
#endif

#endif /* KX_DEBUG_H */
