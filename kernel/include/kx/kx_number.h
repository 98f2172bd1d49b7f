/* kx_number.h - part of kx.h; include kx.h, not this file.
 *
 * Number text: integers and fixed-point numbers written with the user's
 * grouping and separators, numbers read back from typed text, and small text
 * helpers.
 *
 * Writers without a capacity argument write at most KXNUMBER_TEXT_CHARS
 * characters (terminator included); give them a buffer of that size.
 * Readers report through end (when not null) where reading stopped.
 */
#ifndef KX_NUMBER_H
#define KX_NUMBER_H

#define KXNUMBER_TEXT_CHARS 64

/* Decimal digits, "-" for negatives; grouped with the locale's grouping.
 * Result: characters written, without the terminator. */
KX_EXTERN_C int KXAPI KxLongToText(LONG value, WCHAR* text, BOOL grouped);
KX_EXTERN_C int KXAPI KxDWordToText(DWORD value, WCHAR* text, BOOL grouped);
KX_EXTERN_C int KXAPI KxDWordLongToText(ULONGLONG value, WCHAR* text, BOOL grouped);
KX_EXTERN_C int KXAPI KxLongLongToText(LONGLONG value, WCHAR* text, BOOL grouped);
/* Fixed point with decimals (0-9; more, or a negative count, give 9)
 * fraction digits, rounded half up; grouped: grouping and the locale's
 * decimal separator, else ".". */
KX_EXTERN_C int KXAPI KxDoubleToText(WCHAR* text, double value, int decimals, BOOL grouped);

/* Locale formatting of number text ("-1234.5" style, any number of digits)
 * into text of capacity characters (terminator included; the output is cut
 * to fit). Leading characters that do not start a number are kept; a rest
 * that is not "-", digits, "." and digits is kept as it stands. Fraction
 * digits are rounded half up or padded with zeros to the count. */
KX_EXTERN_C int KXAPI KxFormatNumber(const WCHAR* number, WCHAR* text, int capacity);
KX_EXTERN_C int KXAPI KxFormatDecimalNumber(const WCHAR* number, WCHAR* text, int capacity);
/* fractionDigits -1: as many as the input has. */
KX_EXTERN_C int KXAPI KxFormatGroupDecimalNumber(const WCHAR* number, WCHAR* text, int capacity,
                                                 int fractionDigits);

/* Four characters from the code's bytes, least significant first; bytes
 * outside 32-126 become "."; text holds 5 characters. Returns text. */
KX_EXTERN_C WCHAR* KXAPI KxFourCCToString(DWORD code, WCHAR* text);

/* Readers. The decimal readers skip white space, accept the locale minus
 * sign, skip thousands separators and read the locale decimal separator; the
 * Ex forms give the default for text without a number (a 0 that stops at a
 * character other than the end or white space) and then limit the result. */
KX_EXTERN_C DWORD KXAPI KxTextToDWordToken(const WCHAR* text, const WCHAR** end);
KX_EXTERN_C DWORD KXAPI KxTextToDWordTokenEx(const WCHAR* text, DWORD def, DWORD minimum, DWORD maximum,
                                             const WCHAR** end);
KX_EXTERN_C ULONGLONG KXAPI KxTextToDWordLongToken(const WCHAR* text, const WCHAR** end);
KX_EXTERN_C ULONGLONG KXAPI KxTextToDWordLongTokenEx(const WCHAR* text, ULONGLONG def, ULONGLONG minimum,
                                                     ULONGLONG maximum, const WCHAR** end);
KX_EXTERN_C LONG KXAPI KxTextToLongToken(const WCHAR* text, const WCHAR** end);
KX_EXTERN_C LONG KXAPI KxTextToLongTokenEx(const WCHAR* text, LONG def, LONG minimum, LONG maximum,
                                           const WCHAR** end);
KX_EXTERN_C LONGLONG KXAPI KxTextToLongLongToken(const WCHAR* text, const WCHAR** end);
KX_EXTERN_C LONGLONG KXAPI KxTextToLongLongTokenEx(const WCHAR* text, LONGLONG def, LONGLONG minimum,
                                                   LONGLONG maximum, const WCHAR** end);
KX_EXTERN_C DWORD KXAPI KxHexToDWordToken(const WCHAR* text, const WCHAR** end);
KX_EXTERN_C DWORD KXAPI KxHexToDWordTokenEx(const WCHAR* text, DWORD def, DWORD minimum, DWORD maximum,
                                            const WCHAR** end);
KX_EXTERN_C ULONGLONG KXAPI KxHexToDWordLongToken(const WCHAR* text, const WCHAR** end);
KX_EXTERN_C ULONGLONG KXAPI KxHexToDWordLongTokenEx(const WCHAR* text, ULONGLONG def, ULONGLONG minimum,
                                                    ULONGLONG maximum, const WCHAR** end);
/* localeMode non-zero: the locale's separators; zero: "-", "," skipped, ".". */
KX_EXTERN_C double KXAPI KxTextToDoubleToken(const WCHAR* text, const WCHAR** end, BOOL localeMode);
KX_EXTERN_C double KXAPI KxTextToDoubleTokenEx(const WCHAR* text, double def, double minimum, double maximum,
                                               const WCHAR** end, BOOL localeMode);

/* A value with decimals and a label (label may be null) in a short-lived
 * slice of the kernel's temporary string ring; "-Inf." when floor is
 * non-zero and the value is at or below it. Fixed: value / 10^decimals. */
KX_EXTERN_C const WCHAR* KXAPI KxGetLabeledStringFixed(LONG value, int decimals, LONG floor, const WCHAR* label);
KX_EXTERN_C const WCHAR* KXAPI KxGetLabeledStringFloat(float value, int decimals, float floor,
                                                       const WCHAR* label);

/* Text helpers. */
KX_EXTERN_C int KXAPI KxStringReplaceChars(WCHAR* text, WCHAR ch, WCHAR replacement);
KX_EXTERN_C int KXAPI KxStripWhiteSpace(WCHAR* text);
/* Source without leading and trailing white space, cut to size - 1
 * characters; null when source is null or the result is empty. */
KX_EXTERN_C WCHAR* KXAPI KxPrepareName(const WCHAR* source, WCHAR* destination, int size);
/* Source with every "&" doubled, cut to size - 1 characters (never between
 * the two of a doubled "&"); result: the destination's length. */
KX_EXTERN_C int KXAPI KxFixNameForMenu(WCHAR* destination, const WCHAR* source, int size);

#endif /* KX_NUMBER_H */
