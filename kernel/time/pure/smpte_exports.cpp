// Exported KXSMPTE_ functions: the module's boundary over the time-code core.
#include <cstddef>

#include "kx.h"
#include "smpte.h"
#include "text_fields.h"

namespace {

// The wrappers reinterpret the caller's record in place instead of copying it, so the size and the
// offset of each field must agree. A field added or moved in one struct has to change in the other
// too, or the build stops here.
static_assert(sizeof(SMPTEVAL) == sizeof(kx::smpte::Value), "record size");
static_assert(offsetof(SMPTEVAL, rate) == 0 && offsetof(SMPTEVAL, hours) == 4 &&
                  offsetof(SMPTEVAL, minutes) == 8 && offsetof(SMPTEVAL, seconds) == 12 &&
                  offsetof(SMPTEVAL, frames) == 16 && offsetof(SMPTEVAL, reserved) == 20,
              "time-code record offsets");

kx::smpte::Value& V(SMPTEVAL* tc) { return *reinterpret_cast<kx::smpte::Value*>(tc); }
const kx::smpte::Value& V(const SMPTEVAL* tc) { return *reinterpret_cast<const kx::smpte::Value*>(tc); }

}  // namespace

KX_EXTERN_C DWORD KXAPI KXSMPTE_SMPTEToFrameCount(const SMPTEVAL* tc) {
  return tc ? kx::smpte::ToFrameCount(V(tc)) : 0;
}

KX_EXTERN_C void KXAPI KXSMPTE_FrameCountToSMPTE(SMPTEVAL* tc, DWORD count) {
  if (tc) kx::smpte::FromFrameCount(V(tc), count);
}

// The sum is written into a and wraps by a's rate, while b is counted by its own rate code.
KX_EXTERN_C void KXAPI KXSMPTE_AddSMPTE(SMPTEVAL* a, const SMPTEVAL* b) {
  if (a && b) kx::smpte::Add(V(a), V(b));
}

KX_EXTERN_C void KXAPI KXSMPTE_SubtractSMPTE(SMPTEVAL* a, const SMPTEVAL* b) {
  if (a && b) kx::smpte::Subtract(V(a), V(b));
}

// A null record gives 0, the same answer as equality; the rate codes take no part in the
// comparison.
KX_EXTERN_C int KXAPI KXSMPTE_SMPTECompare(const SMPTEVAL* a, const SMPTEVAL* b) {
  return a && b ? kx::smpte::Compare(V(a), V(b)) : 0;
}

// The second argument is ignored: the step follows the rate code stored in the record.
KX_EXTERN_C void KXAPI KXSMPTE_IncrementByFrame(SMPTEVAL* tc, DWORD) {
  if (tc) kx::smpte::Increment(V(tc));
}

KX_EXTERN_C void KXAPI KXSMPTE_DeccrementByFrame(SMPTEVAL* tc, DWORD) {
  if (tc) kx::smpte::Decrement(V(tc));
}

KX_EXTERN_C void KXAPI KXSMPTE_NanoToSMPTE(LONGLONG time, SMPTEVAL* tc) {
  if (tc) kx::smpte::FromNanos(time, V(tc));
}

KX_EXTERN_C LONGLONG KXAPI KXSMPTE_SMPTEToNanos(const SMPTEVAL* tc) {
  return tc ? kx::smpte::ToNanos(V(tc)) : 0;
}

KX_EXTERN_C LONGLONG KXAPI KXSMPTE_SmpteLikeToNanos(double framesPerSecond, const SMPTEVAL* tc) {
  return tc ? kx::smpte::ClockToNanos(framesPerSecond, V(tc)) : 0;
}

// Null text still clears the fields, since it has length 0 and yields no field; the rate code
// stays.
KX_EXTERN_C void KXAPI KXSMPTE_TextToSMPTE(const WCHAR* text, SMPTEVAL* tc) {
  if (tc) kx::smpte::FromText(text, kx::TextLength(text), V(tc));
}
