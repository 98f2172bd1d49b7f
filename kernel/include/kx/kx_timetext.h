/* kx_timetext.h - part of kx.h; include kx.h, not this file.
 *
 * Time text: a time (signed 64-bit count of 100-ns units, 10^7 a second)
 * shown in one of nineteen display formats and read back from typed text.
 * Output buffers have no size argument: the writers write at most
 * KXTIMETEXT_CHARS characters, terminator included (longer text, as a
 * caller's own format string may produce, is cut), so a buffer of that size
 * always suffices.
 */
#ifndef KX_TIMETEXT_H
#define KX_TIMETEXT_H

#define KXTIMETEXT_CHARS 128

/* Display format codes of _kxposfmt.format. */
#define KXTIMEFMT_SAMPLES          0
#define KXTIMEFMT_TIME             1  /* hh:mm:ss.mmm */
#define KXTIMEFMT_SECONDS          2
#define KXTIMEFMT_CLOCKFRAMES      3  /* hh:mm:ss.ff at frameRate */
#define KXTIMEFMT_FRAMES           4
#define KXTIMEFMT_MEASURES         5  /* measure.beat.tick from 1 */
#define KXTIMEFMT_SMPTE_2997       6
#define KXTIMEFMT_SMPTE_30         7
#define KXTIMEFMT_SMPTE_2997_DROP  8
#define KXTIMEFMT_SMPTE_25         9
#define KXTIMEFMT_SMPTE_24         10
#define KXTIMEFMT_UNITS            11
#define KXTIMEFMT_MICROSECONDS     12
#define KXTIMEFMT_MEASURES_ZERO    13 /* measure.beat.tick from 0 */
#define KXTIMEFMT_BEATS            14
#define KXTIMEFMT_FEET_FRAMES_40   15
#define KXTIMEFMT_FEET_FRAMES_16   16
#define KXTIMEFMT_CD               17 /* 75 frames per second */
#define KXTIMEFMT_SMPTE_23976      18

/* Flags of the text functions. */
#define KXTIMETEXT_SHORT   0x1 /* short form */
#define KXTIMETEXT_RAW     0x2 /* no offset; measures and beats from 0 */
#define KXTIMETEXT_BOUNDED 0x4 /* parsing: default and limits applied */

/* Position format. Musical formats count beats of the beat unit (an eighth
 * in 6/8): ticksPerQuarter x 4 / beatUnit ticks a beat, beatsPerMeasure
 * beats a measure; tempo is in quarter notes per minute. */
typedef struct _kxposfmt {
  DWORD format;           /* display format code */
  DWORD sampleRate;       /* samples per second (format 0) */
  double frameRate;       /* frames per second (formats 3, 4, 15, 16) */
  double tempo;           /* quarter notes per minute (formats 5, 13, 14) */
  LONGLONG offset;        /* time of the displayed origin */
  WORD beatUnit;          /* time-signature denominator */
  WORD beatsPerMeasure;   /* time-signature numerator */
  DWORD ticksPerQuarter;  /* tick resolution */
} KXPOSFMT;

/* Time to text with formatString (null: the code's own long or short
 * string, by KXTIMETEXT_SHORT in flags). Result: characters written,
 * including a leading "-". */
KX_EXTERN_C int KXAPI KxNanoTimeToTextFormat(WCHAR* text, const KXPOSFMT* fmt, LONGLONG time,
                                             const WCHAR* formatString, DWORD flags);
KX_EXTERN_C void KXAPI KxNanoTimeToHMSF(LONGLONG time, SMPTEVAL* clockTime, double frameRate);
KX_EXTERN_C LONGLONG KXAPI KxHMSFToNanoTime(const SMPTEVAL* clockTime, double frameRate);
KX_EXTERN_C void KXAPI KxNanoTimeToMeasures(LONGLONG time, const KXPOSFMT* fmt, DWORD* measures, DWORD* beats,
                                            DWORD* ticks);
KX_EXTERN_C int KXAPI KxMeasuresAndTicksToText(WCHAR* text, const KXPOSFMT* fmt, LONGLONG measure, LONGLONG ticks,
                                               int base, BOOL shortForm, DWORD tickDivisor);
KX_EXTERN_C int KXAPI KxTicksToText(WCHAR* text, const KXPOSFMT* fmt, LONGLONG ticks, int base, BOOL shortForm,
                                    DWORD tickDivisor);

/* Text to time; end (may be null, but not with KXTIMETEXT_BOUNDED)
 * receives where reading stopped. */
KX_EXTERN_C LONGLONG KXAPI KxTextToNanoTimeToken2(const WCHAR* text, const KXPOSFMT* fmt, LONGLONG defaultTime,
                                                  LONGLONG minTime, LONGLONG maxTime, DWORD flags,
                                                  const WCHAR** end);
KX_EXTERN_C LONGLONG KXAPI KxTextToTimeToken(const WCHAR* text, const KXPOSFMT* fmt, BOOL shortForm,
                                             const WCHAR** end); /* milliseconds */
KX_EXTERN_C LONGLONG KXAPI KxTextToHMSFToken(const WCHAR* text, const KXPOSFMT* fmt, BOOL shortForm,
                                             const WCHAR** end);
KX_EXTERN_C LONGLONG KXAPI KxTextToFeetAndFramesToken(const WCHAR* text, const KXPOSFMT* fmt, BOOL fortyPerFoot);
KX_EXTERN_C LONGLONG KXAPI KxTextToMusicTimeToken(const WCHAR* text, const KXPOSFMT* fmt, DWORD flags,
                                                  const WCHAR** end);
/* Total ticks; the optional outputs receive measure, beat and tick. */
KX_EXTERN_C LONGLONG KXAPI KxTextToMeasuresBeatsTicks(const WCHAR* text, const KXPOSFMT* fmt, int base,
                                                      DWORD tickDivisor, LONGLONG* measures, LONGLONG* beats,
                                                      LONGLONG* ticks);
KX_EXTERN_C LONGLONG KXAPI KxTextToBeatsTicks(const WCHAR* text, const KXPOSFMT* fmt, DWORD tickDivisor,
                                              LONGLONG* beats, LONGLONG* ticks);

/* Shorthands over the functions above. */
static __inline int KxNanoTimeToText(WCHAR* text, const KXPOSFMT* fmt, LONGLONG time, BOOL shortForm) {
  return KxNanoTimeToTextFormat(text, fmt, time, KX_NULL, shortForm ? KXTIMETEXT_SHORT : 0);
}
static __inline int KxNanoTimeToTextEx(WCHAR* text, const KXPOSFMT* fmt, LONGLONG time, DWORD flags) {
  return KxNanoTimeToTextFormat(text, fmt, time, KX_NULL, flags);
}
static __inline LONGLONG KxTextToNanoTimeToken(const WCHAR* text, const KXPOSFMT* fmt, BOOL shortForm,
                                               const WCHAR** end) {
  return KxTextToNanoTimeToken2(text, fmt, 0, 0, 0, shortForm ? KXTIMETEXT_SHORT : 0, end);
}
static __inline LONGLONG KxTextToNanoTimeTokenEx(const WCHAR* text, const KXPOSFMT* fmt, BOOL shortForm,
                                                 LONGLONG defaultTime, LONGLONG minTime, LONGLONG maxTime,
                                                 const WCHAR** end) {
  return KxTextToNanoTimeToken2(text, fmt, defaultTime, minTime, maxTime,
                                shortForm ? (KXTIMETEXT_BOUNDED | KXTIMETEXT_SHORT) : KXTIMETEXT_BOUNDED, end);
}
static __inline LONGLONG KxTextToTicks(const WCHAR* text, const KXPOSFMT* fmt, int base, DWORD tickDivisor) {
  return KxTextToMeasuresBeatsTicks(text, fmt, base, tickDivisor, KX_NULL, KX_NULL, KX_NULL);
}

#endif /* KX_TIMETEXT_H */
