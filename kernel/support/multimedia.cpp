// The multimedia library, resolved at first use.
#include "multimedia.h"

namespace kx {
namespace {

// Binds two winmm functions at run time. Each public call goes through Resolve, which returns the
// cached pointer or looks it up in the module that Library loads. MultimediaStop empties the
// caches, and a later call would load the library again.
typedef DWORD(WINAPI* TimeGetTimeFn)(void);
typedef BOOL(WINAPI* SndPlaySoundFn)(const wchar_t*, UINT);

// Written once each, by whichever thread comes first; a thread that loses
// the race gives its own reference back.
HMODULE volatile g_library = nullptr;
TimeGetTimeFn volatile g_timeGetTime = nullptr;
SndPlaySoundFn volatile g_sndPlaySound = nullptr;

HMODULE Library() {
  if (HMODULE m = g_library) return m;
  HMODULE loaded = LoadLibraryW(L"winmm.dll");
  if (!loaded) return nullptr;
  // Stores the handle only while the slot is still null; otherwise the earlier handle comes back
  // and this thread's extra reference is dropped.
  PVOID prior = InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_library), loaded, nullptr);
  if (prior) {
    FreeLibrary(loaded);
    return static_cast<HMODULE>(prior);
  }
  return loaded;
}

template <typename Fn>
Fn Resolve(Fn volatile* slot, const char* name) {
  if (Fn f = *slot) return f;
  HMODULE m = Library();
  Fn f = m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
  // Only a found address is cached, so a failed lookup is tried again on the next call.
  if (f) InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(slot), reinterpret_cast<PVOID>(f));
  return f;
}

}  // namespace

DWORD MultimediaMilliseconds() {
  const TimeGetTimeFn f = Resolve(&g_timeGetTime, "timeGetTime");
  return f ? f() : GetTickCount();
}

BOOL PlaySystemSound(const wchar_t* name, UINT flags) {
  const SndPlaySoundFn f = Resolve(&g_sndPlaySound, "sndPlaySoundW");
  return f ? f(name, flags) : FALSE;
}

void MultimediaStop() {
  // Cleared before the library is freed, or a later call could jump into unmapped code.
  g_timeGetTime = nullptr;
  g_sndPlaySound = nullptr;
  if (HMODULE m = static_cast<HMODULE>(InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_library), nullptr)))
    FreeLibrary(m);
}

}  // namespace kx
