/* kx_inat.h - part of kx.h; include kx.h, not this file.
 *
 * The internationals block: the user's locale conventions (separators,
 * grouping, language and country names) read once at kernel start, plus the
 * fixed time-code and musical-time separators. All texts are UTF-16,
 * zero-terminated within their field; each length is in characters without
 * the terminator.
 */
#ifndef KX_INAT_H
#define KX_INAT_H

#define KXINAT_NAME_CHARS 64 /* name fields, terminator included */
#define KXINAT_SEP_CHARS 8   /* separator fields, terminator included */

typedef struct tKXINTERNATIONALS {
  DWORD size;                                   /*   0: 796 */
  DWORD lcid;                                   /*   4: system default LCID */
  DWORD language;                               /*   8: LOCALE_ILANGUAGE read as decimal ("0409" gives 409) */
  WCHAR languageName[KXINAT_NAME_CHARS];        /*  12 */
  DWORD languageNameLength;                     /* 140 */
  WCHAR englishLanguageName[KXINAT_NAME_CHARS]; /* 144 */
  DWORD englishLanguageNameLength;              /* 272 */
  DWORD country;                                /* 276: LOCALE_ICOUNTRY as decimal */
  WCHAR countryName[KXINAT_NAME_CHARS];         /* 280 */
  DWORD countryNameLength;                      /* 408 */
  WCHAR englishCountryName[KXINAT_NAME_CHARS];  /* 412 */
  DWORD englishCountryNameLength;               /* 540 */
  WCHAR negativeSign[KXINAT_SEP_CHARS];         /* 544 */
  DWORD negativeSignLength;                     /* 560 */
  WCHAR minusSign[KXINAT_SEP_CHARS];            /* 564: always "-" */
  DWORD minusSignLength;                        /* 580 */
  WCHAR thousandSeparator[KXINAT_SEP_CHARS];    /* 584 */
  DWORD thousandSeparatorLength;                /* 600 */
  WCHAR decimalSeparator[KXINAT_SEP_CHARS];     /* 604: never equal to the thousands separator */
  DWORD decimalSeparatorLength;                 /* 620 */
  DWORD grouping;                               /* 624: first group size (LOCALE_SGROUPING) */
  DWORD fractionDigits;                         /* 628: LOCALE_IDIGITS */
  DWORD leadingZero;                            /* 632: LOCALE_ILZERO */
  WCHAR timeSeparator[KXINAT_SEP_CHARS];        /* 636 */
  DWORD timeSeparatorLength;                    /* 652 */
  WCHAR listSeparator[KXINAT_SEP_CHARS];        /* 656 */
  DWORD listSeparatorLength;                    /* 672 */
  DWORD measurement;                            /* 676: 0 metric, 1 U.S. */
  WCHAR smpteWhole[KXINAT_SEP_CHARS];           /* 680: ":" */
  DWORD smpteWholeLength;                       /* 696 */
  WCHAR smpteNonDrop[KXINAT_SEP_CHARS];         /* 700: "." */
  DWORD smpteNonDropLength;                     /* 716 */
  WCHAR smpteDrop[KXINAT_SEP_CHARS];            /* 720: "," */
  DWORD smpteDropLength;                        /* 736 */
  WCHAR languageTag[4];                         /* 740: set by KxSetLangID */
  DWORD languageTagLength;                      /* 748 */
  DWORD reserved;                               /* 752: 0 */
  WCHAR measureBeat[KXINAT_SEP_CHARS];          /* 756: "." */
  DWORD measureBeatLength;                      /* 772 */
  WCHAR beatTick[KXINAT_SEP_CHARS];             /* 776: "." */
  DWORD beatTickLength;                         /* 792 */
} tKXINTERNATIONALS;                            /* 796 bytes */

/* Item codes of KxGetInat. */
#define KXINAT_LCID                   0   /* result: system default LCID */
#define KXINAT_LANGUAGE               1   /* result: language number */
#define KXINAT_LANGUAGE_NAME          2   /* text, up to 63 characters */
#define KXINAT_ENGLISH_LANGUAGE_NAME  3   /* text, up to 63 characters */
#define KXINAT_COUNTRY                4   /* result: country code */
#define KXINAT_DECIMAL                24  /* text, up to 7 characters */
#define KXINAT_LIST                   40
#define KXINAT_TIME                   60
#define KXINAT_SMPTE_WHOLE            100
#define KXINAT_SMPTE_NONDROP          101
#define KXINAT_SMPTE_DROP             102
#define KXINAT_MEASURE_BEAT           120
#define KXINAT_BEAT_TICK              121

/* With a destination: copies min(size, 796) bytes and, when at least 4 bytes
 * were copied, stores that count in the first 32 bits. With null: rebuilds
 * the block from the user's locale and re-registers the built-in tokens of
 * the formatted-text engine. Returns 0. */
KX_EXTERN_C HRESULT KXAPI KxLang_GetInternationals(tKXINTERNATIONALS* destination, DWORD size);

/* Text items copy their text into text (which must hold KXINAT_NAME_CHARS
 * characters for the names, KXINAT_SEP_CHARS for separators) and return its
 * length; with a null text only the length is returned. Numeric items return
 * their value and empty a non-null text. Unknown codes return 0. */
KX_EXTERN_C LONG KXAPI KxGetInat(LONG item, WCHAR* text);

/* Stores the first three characters of tag (null or empty: "ENU") as the
 * language tag of the block; returns the stored length. */
KX_EXTERN_C LONG KXAPI KxSetLangID(const WCHAR* tag);

#endif /* KX_INAT_H */
