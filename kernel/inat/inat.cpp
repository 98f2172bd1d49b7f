// The internationals block: the user's locale conventions, read once, and
// the fixed time-code and musical-time separators; KxGetInat, KxSetLangID.
#include "inat.h"

#include <cstddef>
#include <cstring>

#include "lang/lang_record.h"
#include "printf/printf.h"
#include "text_ids.h"

namespace kx {
namespace {

// Pins each field to a fixed byte offset, because KxLang_GetInternationals copies a raw prefix of
// the block and KxGetInat reads fields by offset. A field that is moved or resized stops the build
// with its own name as the message. The offsets also fix the text capacities: languageName runs
// from 12 to 140, which is 128 bytes or 64 characters with the terminator.
#define KX_AT(field, offset) static_assert(offsetof(tKXINTERNATIONALS, field) == offset, #field)
static_assert(sizeof(tKXINTERNATIONALS) == 796, "internationals block size");
KX_AT(size, 0); KX_AT(lcid, 4); KX_AT(language, 8); KX_AT(languageName, 12);
KX_AT(languageNameLength, 140); KX_AT(englishLanguageName, 144); KX_AT(englishLanguageNameLength, 272);
KX_AT(country, 276); KX_AT(countryName, 280); KX_AT(countryNameLength, 408);
KX_AT(englishCountryName, 412); KX_AT(englishCountryNameLength, 540); KX_AT(negativeSign, 544);
KX_AT(negativeSignLength, 560); KX_AT(minusSign, 564); KX_AT(minusSignLength, 580);
KX_AT(thousandSeparator, 584); KX_AT(thousandSeparatorLength, 600); KX_AT(decimalSeparator, 604);
KX_AT(decimalSeparatorLength, 620); KX_AT(grouping, 624); KX_AT(fractionDigits, 628);
KX_AT(leadingZero, 632); KX_AT(timeSeparator, 636); KX_AT(timeSeparatorLength, 652);
KX_AT(listSeparator, 656); KX_AT(listSeparatorLength, 672); KX_AT(measurement, 676);
KX_AT(smpteWhole, 680); KX_AT(smpteWholeLength, 696); KX_AT(smpteNonDrop, 700);
KX_AT(smpteNonDropLength, 716); KX_AT(smpteDrop, 720); KX_AT(smpteDropLength, 736);
KX_AT(languageTag, 740); KX_AT(languageTagLength, 748); KX_AT(reserved, 752);
KX_AT(measureBeat, 756); KX_AT(measureBeatLength, 772); KX_AT(beatTick, 776);
KX_AT(beatTickLength, 792);
#undef KX_AT

// One block for the process, all zero until BuildInternationals first runs. Inat() hands out a
// reference to it, so a holder sees later rebuilds and tag changes.
tKXINTERNATIONALS g_inat;

// The capacity is deduced from the array, so it cannot drift from the field's declared size.
template <size_t cap>
void ReadText(LCTYPE type, WCHAR (&field)[cap], DWORD& length) {
  length = ReadLocaleText(type, field, cap);
}

// A locale value read as a decimal number: its leading digits ("0409" is
// 409, "3;0" is 3); 0 when it cannot be read.
DWORD ReadNumber(LCTYPE type) {
  // A value that does not fit in 32 characters with its terminator makes the call fail, and so
  // reads as 0.
  WCHAR buf[32];
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 32) <= 0) return 0;
  return num::LeadingDigits32(buf);
}

// The stored length is the one CopyBounded returns, not that of the text passed in, so it
// describes what the field holds.
template <size_t cap>
void SetText(WCHAR (&field)[cap], DWORD& length, const WCHAR* text) {
  length = DWORD(kx::CopyBounded(field, cap, text, wcslen(text)));
}

// Clears the whole block first, including the language tag, so a tag set with KxSetLangID has to
// be set again after a rebuild.
void ReadLocale(tKXINTERNATIONALS& b) {
  std::memset(&b, 0, sizeof b);
  b.size = sizeof b;
  b.lcid = GetSystemDefaultLCID();
  b.language = ReadNumber(LOCALE_ILANGUAGE);
  ReadText(LOCALE_SLANGUAGE, b.languageName, b.languageNameLength);
  ReadText(LOCALE_SENGLANGUAGE, b.englishLanguageName, b.englishLanguageNameLength);
  b.country = ReadNumber(LOCALE_ICOUNTRY);
  ReadText(LOCALE_SCOUNTRY, b.countryName, b.countryNameLength);
  ReadText(LOCALE_SENGCOUNTRY, b.englishCountryName, b.englishCountryNameLength);
  ReadText(LOCALE_SNEGATIVESIGN, b.negativeSign, b.negativeSignLength);
  // Fixed text, unlike negativeSign, which follows the user's locale.
  SetText(b.minusSign, b.minusSignLength, L"-");
  ReadText(LOCALE_STHOUSAND, b.thousandSeparator, b.thousandSeparatorLength);
  ReadText(LOCALE_SDECIMAL, b.decimalSeparator, b.decimalSeparatorLength);
  // Keeps the first group size only: "3;2;0" gives 3, just as "3;0" does.
  b.grouping = ReadNumber(LOCALE_SGROUPING);
  b.fractionDigits = ReadNumber(LOCALE_IDIGITS);
  b.leadingZero = ReadNumber(LOCALE_ILZERO);
  ReadText(LOCALE_STIME, b.timeSeparator, b.timeSeparatorLength);
  ReadText(LOCALE_SLIST, b.listSeparator, b.listSeparatorLength);
  b.measurement = ReadNumber(LOCALE_IMEASURE);
}

void SetFixedSeparators(tKXINTERNATIONALS& b) {
  SetText(b.smpteWhole, b.smpteWholeLength, L":");
  SetText(b.smpteNonDrop, b.smpteNonDropLength, L".");
  SetText(b.smpteDrop, b.smpteDropLength, L",");
  SetText(b.measureBeat, b.measureBeatLength, L".");
  SetText(b.beatTick, b.beatTickLength, L".");
}

// The built-in tokens: the time-code and musical-time separators and the
// field labels built from them.
void RegisterBuiltInTokens() {
  const tKXINTERNATIONALS& b = g_inat;
  KxPrintF_AddToken(L"SMPTE.Whole", b.smpteWhole);
  KxPrintF_AddToken(L"SMPTE.NonDrop", b.smpteNonDrop);
  KxPrintF_AddToken(L"SMPTE.Drop", b.smpteDrop);
  KxPrintF_AddToken(L"m.b", b.measureBeat);
  KxPrintF_AddToken(L"b.t", b.beatTick);
  WCHAR label[256];
  const struct {
    const WCHAR* name;
    UINT id;
    const WCHAR* last;  // separator before the frames
  } kSmpteLabels[] = {
      {L"SMPTE.Label.NonDrop", IDS_KX_SMPTE_LABEL, b.smpteNonDrop},
      {L"SMPTE.Label.Drop", IDS_KX_SMPTE_LABEL, b.smpteDrop},
      {L"SMPTE.Label.NonDrop.Full", IDS_KX_SMPTE_LABEL_FULL, b.smpteNonDrop},
      {L"SMPTE.Label.Drop.Full", IDS_KX_SMPTE_LABEL_FULL, b.smpteDrop},
  };
  // Each pattern takes three separators: the whole separator twice, then the one before the
  // frames. The drop labels therefore receive ":", ":" and ",", the non-drop ones ":", ":" and
  // ".".
  for (const auto& l : kSmpteLabels) {
    FormatInto(label, 256, KernelString(l.id), b.smpteWhole, b.smpteWhole, l.last);
    KxPrintF_AddToken(l.name, label);
  }
  FormatInto(label, 256, KernelString(IDS_KX_MUSICTIME_LABEL), b.measureBeat, b.beatTick);
  KxPrintF_AddToken(L"MusicTime.Label", label);
  FormatInto(label, 256, KernelString(IDS_KX_MUSICTIME_LABEL_FULL), b.measureBeat, b.beatTick);
  KxPrintF_AddToken(L"MusicTime.Label.Full", label);
}

}  // namespace

const tKXINTERNATIONALS& Inat() { return g_inat; }

DWORD ReadLocaleText(LCTYPE type, WCHAR* field, size_t capacity) {
  // A value longer than 127 characters makes the call fail and gives the empty text, even when the
  // field is larger.
  WCHAR buf[128];
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 128);
  // The count from the system includes the terminator: "." gives n = 2 and a length of 1. On
  // failure the count is 0, so the unset buffer is not read.
  return DWORD(kx::CopyBounded(field, capacity, buf, n > 0 ? size_t(n - 1) : 0));
}

num::ScanLocale InatScanLocale() {
  return num::ScanLocale{g_inat.negativeSign, g_inat.thousandSeparator, g_inat.decimalSeparator};
}

void CorrectDecimalSeparator(tKXINTERNATIONALS& b) {
  DWORD n = b.thousandSeparatorLength;
  // The upper bound keeps the comparison below inside both separator fields.
  if (n == 0 || n >= KXINAT_SEP_CHARS) return;
  if (std::memcmp(b.decimalSeparator, b.thousandSeparator, n * sizeof(WCHAR)) != 0) return;
  SetText(b.decimalSeparator, b.decimalSeparatorLength, b.thousandSeparator[0] == L'.' ? L"," : L".");
}

// The order matters. ReadLocale zeroes the block, so it must precede everything that fills it; the
// correction needs both separators read; the tokens take their text from the finished block.
void BuildInternationals() {
  ReadLocale(g_inat);
  CorrectDecimalSeparator(g_inat);
  SetFixedSeparators(g_inat);
  RegisterBuiltInTokens();
}

// Cannot fail, but must come after the token table and the kernel language record in the start
// table, since building registers tokens and reads label patterns through KernelString.
bool StartInternationals(HINSTANCE) {
  BuildInternationals();
  return true;
}

}  // namespace kx

KX_EXTERN_C HRESULT KXAPI KxLang_GetInternationals(tKXINTERNATIONALS* destination, DWORD size) {
  // A null destination asks for a rebuild from the current locale; size is then ignored.
  if (!destination) {
    kx::BuildInternationals();
    return S_OK;
  }
  // Copies no more than either side holds: a size of 100 copies 100 bytes, a size of 1000 copies
  // 796.
  DWORD n = size < sizeof(tKXINTERNATIONALS) ? size : DWORD(sizeof(tKXINTERNATIONALS));
  std::memcpy(destination, &kx::g_inat, n);
  // The copy's size member tells the caller how many bytes were filled in, and is written only
  // when the destination has room for it.
  if (n >= sizeof(DWORD)) destination->size = n;
  return S_OK;
}

namespace {

struct InatItem {
  LONG code;
  // 0 can mark a number because offset 0 belongs to the block's size member, which is no text.
  size_t text_offset;    // offset of the text field in the block, or 0 for a number
  size_t length_offset;  // offset of its length, or of the numeric value
};

// Pastes "Length" onto the field name, so every text field listed here needs a companion named
// that way.
#define KX_TEXT(code, field) {code, offsetof(tKXINTERNATIONALS, field), offsetof(tKXINTERNATIONALS, field##Length)}
#define KX_NUMBER(code, field) {code, 0, offsetof(tKXINTERNATIONALS, field)}
const InatItem kItems[] = {
    KX_NUMBER(KXINAT_LCID, lcid),
    KX_NUMBER(KXINAT_LANGUAGE, language),
    KX_TEXT(KXINAT_LANGUAGE_NAME, languageName),
    KX_TEXT(KXINAT_ENGLISH_LANGUAGE_NAME, englishLanguageName),
    KX_NUMBER(KXINAT_COUNTRY, country),
    KX_TEXT(KXINAT_DECIMAL, decimalSeparator),
    KX_TEXT(KXINAT_LIST, listSeparator),
    KX_TEXT(KXINAT_TIME, timeSeparator),
    KX_TEXT(KXINAT_SMPTE_WHOLE, smpteWhole),
    KX_TEXT(KXINAT_SMPTE_NONDROP, smpteNonDrop),
    KX_TEXT(KXINAT_SMPTE_DROP, smpteDrop),
    KX_TEXT(KXINAT_MEASURE_BEAT, measureBeat),
    KX_TEXT(KXINAT_BEAT_TICK, beatTick),
};
#undef KX_TEXT
#undef KX_NUMBER

}  // namespace

KX_EXTERN_C LONG KXAPI KxGetInat(LONG item, WCHAR* text) {
  // Done before the lookup, so a numeric item or an unknown code leaves the caller with an empty
  // string.
  if (text) text[0] = 0;
  const auto* base = reinterpret_cast<const unsigned char*>(&kx::g_inat);
  for (const auto& it : kItems) {
    if (it.code != item) continue;
    DWORD value;
    std::memcpy(&value, base + it.length_offset, sizeof value);
    // The extra character is the terminator: ":" has length 1 and copies two characters. There is
    // no capacity argument, so the caller's buffer must hold the longest text of the item, 64
    // characters for a language name.
    if (it.text_offset && text) std::memcpy(text, base + it.text_offset, (value + 1) * sizeof(WCHAR));
    return LONG(value);
  }
  return 0;
}

KX_EXTERN_C LONG KXAPI KxSetLangID(const WCHAR* tag) {
  if (!tag || !*tag) tag = L"ENU";
  // The capacity of 4 leaves three letters and the terminator, so a longer tag is cut to its first
  // three. The return value is the stored length.
  kx::g_inat.languageTagLength =
      DWORD(kx::CopyBounded(kx::g_inat.languageTag, 4, tag, wcslen(tag)));
  return LONG(kx::g_inat.languageTagLength);
}
