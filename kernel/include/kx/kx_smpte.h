/* kx_smpte.h - part of kx.h; include kx.h, not this file.
 *
 * SMPTE time code: hours, minutes, seconds and frames with a rate code,
 * converted to and from a frame count within one day and the 100-ns time
 * value, stepped by one frame (with the 29.97 drop-frame rule), added and
 * subtracted with wrap-around at 24 hours, and read from text.
 */
#ifndef KX_SMPTE_H
#define KX_SMPTE_H

/* Rate codes of _smpteval.rate. */
#define KXSMPTE_CLOCK      0 /* plain clock time, frame rate given separately */
#define KXSMPTE_30         1 /* 30 frames per second */
#define KXSMPTE_2997_DROP  2 /* 29.97, labels 0 and 1 skipped at minutes not divisible by 10 */
#define KXSMPTE_25         3
#define KXSMPTE_24         4
#define KXSMPTE_2997       5 /* 30 labels at 30000/1001 frames per second */
#define KXSMPTE_23976      6 /* 24 labels at 24000/1001 frames per second */

/* A drop-frame day has 2589408 real frames (107892 an hour); the frame count
 * of 23:59:59;29 is 2589407. */
#define KXSMPTE_DROP_FRAMES_PER_DAY 2589408

typedef struct _smpteval {
  DWORD rate;     /* rate code */
  DWORD hours;    /* 0-23 */
  DWORD minutes;  /* 0-59 */
  DWORD seconds;  /* 0-59 */
  DWORD frames;   /* 0 ... labels per second - 1 */
  DWORD reserved; /* cleared by KXSMPTE_TextToSMPTE */
} SMPTEVAL;

KX_EXTERN_C DWORD KXAPI KXSMPTE_SMPTEToFrameCount(const SMPTEVAL* tc);
KX_EXTERN_C void KXAPI KXSMPTE_FrameCountToSMPTE(SMPTEVAL* tc, DWORD count);
KX_EXTERN_C void KXAPI KXSMPTE_AddSMPTE(SMPTEVAL* a, const SMPTEVAL* b);
KX_EXTERN_C void KXAPI KXSMPTE_SubtractSMPTE(SMPTEVAL* a, const SMPTEVAL* b);
KX_EXTERN_C int KXAPI KXSMPTE_SMPTECompare(const SMPTEVAL* a, const SMPTEVAL* b);
KX_EXTERN_C void KXAPI KXSMPTE_IncrementByFrame(SMPTEVAL* tc, DWORD unused);
KX_EXTERN_C void KXAPI KXSMPTE_DeccrementByFrame(SMPTEVAL* tc, DWORD unused);
KX_EXTERN_C void KXAPI KXSMPTE_NanoToSMPTE(LONGLONG time, SMPTEVAL* tc);
KX_EXTERN_C LONGLONG KXAPI KXSMPTE_SMPTEToNanos(const SMPTEVAL* tc);
KX_EXTERN_C LONGLONG KXAPI KXSMPTE_SmpteLikeToNanos(double framesPerSecond, const SMPTEVAL* tc);
/* Reads text (zero-terminated) into tc; tc's rate code is kept. */
KX_EXTERN_C void KXAPI KXSMPTE_TextToSMPTE(const WCHAR* text, SMPTEVAL* tc);

#endif /* KX_SMPTE_H */
