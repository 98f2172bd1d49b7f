// A stand-in for a broken or foreign ReWire library, to test the loader:
// with FAKE_MISSING_READ it lacks the device side's read entry point; its
// version resource carries FAKE_MAJOR as the major file version.
#include <windows.h>
#include <stdint.h>

#define FAKE_EXPORT extern "C" __declspec(dllexport)

FAKE_EXPORT int32_t __stdcall RWDOpenImp(int32_t) { return 1; }
FAKE_EXPORT int32_t __stdcall RWDCloseImp(void) { return 1; }
FAKE_EXPORT int32_t __stdcall RWDIsCloseOKImp(uint8_t* ok) { return *ok = 1, 1; }
FAKE_EXPORT int32_t __stdcall RWIsReWireMixerAppRunningImp(uint8_t* r) { return *r = 0, 1; }
FAKE_EXPORT int32_t __stdcall RWDComCreateImp(const char*, int32_t, const void*, uint32_t* h) { return *h = 0, 1; }
FAKE_EXPORT int32_t __stdcall RWDComDestroyImp(uint32_t) { return 1; }
FAKE_EXPORT int32_t __stdcall RWDComCheckConnectionImp(uint32_t) { return 110; }
FAKE_EXPORT int32_t __stdcall RWDComDoesMessageFitImp(uint32_t, uint32_t, uint32_t) { return 1; }
FAKE_EXPORT int32_t __stdcall RWDComSendImp(uint32_t, uint32_t, uint32_t, const void*) { return 1; }
#ifndef FAKE_MISSING_READ
FAKE_EXPORT int32_t __stdcall RWDComReadImp(uint32_t, uint32_t, uint16_t* s, void*) { return *s = 0, 114; }
#endif
