// Time text through the module's exports: every display format both ways,
// musical time in simple and compound meters, and the parsers' rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx.h"
#include "locale_env.h"

namespace {

// The argument order must match kxtest::LocaleIndex(): English, German, Japanese.
std::wstring L3(const wchar_t* en, const wchar_t* de, const wchar_t* ja) {
  const wchar_t* t[3] = {en, de, ja};
  return t[kxtest::LocaleIndex()];
}

KXPOSFMT Fmt(DWORD code) {
  KXPOSFMT f = {};
  f.format = code;
  f.sampleRate = 48000;
  f.frameRate = 30;
  f.tempo = 120;
  f.beatUnit = 4;
  f.beatsPerMeasure = 4;
  f.ticksPerQuarter = 960;
  return f;
}

std::wstring Show(const KXPOSFMT& f, LONGLONG time, DWORD flags = 0) {
  WCHAR text[KXTIMETEXT_CHARS];
  // A null format string selects the built-in text of the code. The returned length is checked on
  // each call, so any test using Show covers it.
  int n = KxNanoTimeToTextFormat(text, &f, time, nullptr, flags);
  EXPECT_EQ(n, int(wcslen(text)));
  return text;
}

// The zeros for def, lo and hi do not limit anything by themselves: the limits take effect with
// KXTIMETEXT_BOUNDED in flags.
LONGLONG Read(const KXPOSFMT& f, const wchar_t* text, DWORD flags = 0, LONGLONG def = 0, LONGLONG lo = 0,
              LONGLONG hi = 0, const WCHAR** end = nullptr) {
  const WCHAR* e = nullptr;
  LONGLONG t = KxTextToNanoTimeToken2(text, &f, def, lo, hi, flags, &e);
  if (end) *end = e;
  return t;
}

// Asks the module for the user locale's separator, since time separators can't be written as fixed
// text for a locale.
std::wstring Sep(LONG item) {
  WCHAR t[KXINAT_NAME_CHARS];
  KxGetInat(item, t);
  return t;
}

// Each format shows a time and reads its own text back to a time that shows
// the same text.
TEST(TimeText, EveryFormatBothWays) {
  // Clock codes use the locale's time and decimal separators, so their texts are put together
  // here. The SMPTE codes use fixed colons, with ";" before the frames of code 8.
  const std::wstring tsep = Sep(KXINAT_TIME), dec = Sep(KXINAT_DECIMAL);
  const struct {
    DWORD code;
    // In units of 100 ns. For codes 15 and 16, ten seconds at 30 frames are 300 frames: 7 x 40 +
    // 20 gives "7+20" and 18 x 16 + 12 gives "18+12". For code 18, 239 whole frames have passed, 9
    // x 24 + 23, so the label is 00:00:09:23.
    LONGLONG time;
    // The short form cuts the finer part without rounding: 2.9 seconds becomes "2".
    std::wstring long_text, short_text;
  } cases[] = {
      {0, 10000000, L3(L"48,000", L"48.000", L"48,000"), L3(L"48,000", L"48.000", L"48,000")},
      {1, 37230500000LL, L"01" + tsep + L"02" + tsep + L"03" + dec + L"050", L"01" + tsep + L"02" + tsep + L"03"},
      {2, 29000000, L"2" + dec + L"900", L"2"},
      {3, 37230000000LL + 10000000 / 3 * 2 / 10, L"01" + tsep + L"02" + tsep + L"03" + dec + L"02",
       L"01" + tsep + L"02" + tsep + L"03"},
      {4, 10000000, L"30" + dec + L"000", L"30"},
      {5, 5000000, L"1.2.000", L"1.2"},
      {6, 10000000, L"00:00:00:29", L"00:00:00:29"},
      {7, 36610000000LL, L"01:01:01:00", L"01:01:01:00"},
      {8, 6000000000LL, L"00:10:00;00", L"00:10:00;00"},
      {9, 10400000, L"00:00:01:01", L"00:00:01:01"},
      {10, 864000000000LL - 100000, L"23:59:59:23", L"23:59:59:23"},
      {11, 1234567890123LL, L3(L"1,234,567,890,123", L"1.234.567.890.123", L"1,234,567,890,123"),
       L3(L"1,234,567,890,123", L"1.234.567.890.123", L"1,234,567,890,123")},
      {12, 12345, L3(L"1,235", L"1.235", L"1,235"), L3(L"1,235", L"1.235", L"1,235")},
      {13, 25000000, L"1.1.000", L"1.1"},
      {14, 5000000, L"1" + dec + L"000", L"1"},
      {15, 100000000, L"7+20", L"7+20"},
      {16, 100000000, L"18+12", L"18+12"},
      {17, 20000000 + 10000000 / 75 * 3 + 1, L"00:00:02:03", L"00" + tsep + L"00" + tsep + L"02"},
      {18, 100000000, L"00:00:09:23", L"00:00:09:23"},
  };
  for (const auto& c : cases) {
    KXPOSFMT f = Fmt(c.code);
    EXPECT_EQ(Show(f, c.time), c.long_text) << "code " << c.code;
    EXPECT_EQ(Show(f, c.time, KXTIMETEXT_SHORT), c.short_text) << "code " << c.code;
    if (c.code == 14) continue;  // beats cannot be read back
    for (DWORD flags : {DWORD(0), DWORD(KXTIMETEXT_SHORT)}) {
      const std::wstring& shown = flags ? c.short_text : c.long_text;
      LONGLONG back = Read(f, shown.c_str(), flags);
      // Compares texts and not times, because a short text has lost part of the time: "2" reads
      // back as 20000000, not 29000000, yet shows "2" again.
      EXPECT_EQ(Show(f, back, flags), shown) << "code " << c.code << " read back " << back;
    }
  }
}

// Feet and measures of 1000 or more are shown grouped where the thousands
// separator differs from the fields' own separators, and read back whole.
TEST(TimeText, GroupedCountsReadBack) {
  const struct {
    DWORD code;
    // Chosen to fall on whole feet or measures. 2880 s at 30 frames are 86400 frames, or 2160 feet
    // of 40, and 2000 s are 1000 measures, shown as 1,001 when counting from 1. So the time read
    // back can be compared exactly.
    LONGLONG time;
    DWORD flags;
    std::wstring text;
  } cases[] = {
      {KXTIMEFMT_FEET_FRAMES_40, -28800000000LL, 0, L3(L"-2,160+0", L"-2.160+0", L"-2,160+0")},
      {KXTIMEFMT_FEET_FRAMES_16, 10000000000LL, 0, L3(L"1,875+0", L"1.875+0", L"1,875+0")},
      // "." stands between measures and beats: a "." thousands separator
      // would make 1.970.0 three fields, so the German text is not grouped.
      {KXTIMEFMT_MEASURES_ZERO, -39400000000LL, KXTIMETEXT_SHORT, L3(L"-1,970.0", L"-1970.0", L"-1,970.0")},
      {KXTIMEFMT_MEASURES, 20000000000LL, 0, L3(L"1,001.1.000", L"1001.1.000", L"1,001.1.000")},
  };
  for (const auto& c : cases) {
    KXPOSFMT f = Fmt(c.code);
    EXPECT_EQ(Show(f, c.time, c.flags), c.text) << c.code;
    EXPECT_EQ(Read(f, c.text.c_str(), c.flags), c.time) << c.code;
  }
  // A group separator counts only between digits; elsewhere it separates.
  KXPOSFMT ff = Fmt(KXTIMEFMT_FEET_FRAMES_40);
  const std::wstring sep = L3(L",", L".", L",");
  // The separator is followed by "+", not a digit, so it does not group: 1 foot and 10 frames are
  // 50 frames, or 1.6666667 s at 30.
  EXPECT_EQ(KxTextToFeetAndFramesToken((L"1" + sep + L"+10").c_str(), &ff, TRUE), 16666667);
  EXPECT_EQ(KxTextToFeetAndFramesToken((L"10" + sep).c_str(), &ff, TRUE), 133333333);  // 10 feet, 0 frames
  // ... and only before a whole group of digits: "1,2,3" stays three fields.
  KXPOSFMT m = Fmt(KXTIMEFMT_MEASURES);
  EXPECT_EQ(Read(m, (L"2" + sep + L"2" + sep + L"5").c_str()), Read(m, L"2:2:5"));
  // Two digits are no whole group, so this is again 1 foot and 10 frames, not 110.
  EXPECT_EQ(KxTextToFeetAndFramesToken((L"1" + sep + L"10").c_str(), &ff, TRUE), 16666667);
}

// Every display code reads its own text back, long and short, for times
// from one unit to 2 x 10^16 (63 years: feet of 16 frames beyond 32 bits),
// both signs: the text of the time read back is the text shown. (From
// about 10^17 on, the displays' own floating-point steps lose the last
// frame or sample.)
TEST(TimeText, EveryCodeReadsBackItsOwnTextOverTheRange) {
  std::vector<LONGLONG> times = {0, 864000000000LL - 1, 20000000000000000LL, -20000000000000000LL};
  LONGLONG p = 1;
  // p runs through the powers of ten from 1 to 10^16. The added 7919 x k and 12345 give times that
  // are not round, so frame and tick remainders are tested too.
  for (int k = 0; k <= 16; ++k, p *= 10)
    for (LONGLONG t : {p, p + 7919 * k, p * 2 + 12345}) {
      times.push_back(t);
      times.push_back(-t);
    }
  for (DWORD code = 0; code <= 18; ++code) {
    if (code == KXTIMEFMT_BEATS) continue;  // beats cannot be read back
    KXPOSFMT f = Fmt(code);
    for (DWORD flags : {DWORD(0), DWORD(KXTIMETEXT_SHORT)})
      for (LONGLONG t : times) {
        std::wstring shown = Show(f, t, flags);
        LONGLONG back = Read(f, shown.c_str(), flags);
        // A negative time too small to show ("-0", "-00:00:00") reads as 0.
        if (back == 0 && shown[0] == L'-') shown.erase(0, 1);
        // The sign is removed above because a time of 0 is shown without one, while a tiny
        // negative time shows "-0".
        EXPECT_EQ(Show(f, back, flags), shown) << "code " << code << " flags " << flags << " time " << t;
      }
  }
}

// The shorthands of the exports give what their full forms give.
TEST(TimeText, Shorthands) {
  KXPOSFMT f = Fmt(KXTIMEFMT_MEASURES);
  WCHAR a[KXTIMETEXT_CHARS], b[KXTIMETEXT_CHARS];
  // The start, one whole beat, and a negative time of one measure and 240 ticks, so sign and ticks
  // also go through both calls.
  for (LONGLONG t : {0LL, 5000000LL, -21250000LL}) {
    EXPECT_EQ(KxNanoTimeToText(a, &f, t, TRUE), KxNanoTimeToTextFormat(b, &f, t, nullptr, KXTIMETEXT_SHORT));
    EXPECT_STREQ(a, b);
    EXPECT_EQ(KxNanoTimeToText(a, &f, t, FALSE), KxNanoTimeToTextFormat(b, &f, t, nullptr, 0));
    EXPECT_STREQ(a, b);
    EXPECT_EQ(KxNanoTimeToTextEx(a, &f, t, KXTIMETEXT_RAW | KXTIMETEXT_SHORT),
              KxNanoTimeToTextFormat(b, &f, t, nullptr, KXTIMETEXT_RAW | KXTIMETEXT_SHORT));
    EXPECT_STREQ(a, b);
  }
  const WCHAR* e1 = nullptr;
  const WCHAR* e2 = nullptr;
  const wchar_t* text = L"2.1 rest";
  // Compares the stop position as well as the time; TRUE must act as KXTIMETEXT_SHORT.
  EXPECT_EQ(KxTextToNanoTimeToken(text, &f, TRUE, &e1), KxTextToNanoTimeToken2(text, &f, 0, 0, 0, KXTIMETEXT_SHORT, &e2));
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(KxTextToNanoTimeToken(L"2.1.0", &f, FALSE, nullptr), 20000000);
  // Empty text takes the default 7, which is then limited to 5.
  EXPECT_EQ(KxTextToNanoTimeTokenEx(L"", &f, TRUE, 7, 0, 5, nullptr), 5);
  EXPECT_EQ(KxTextToNanoTimeTokenEx(L"2.1", &f, TRUE, 7, 0, 30000000, &e1), 20000000);
  // With base 1 the measure and beat count from 1: (2 - 1) x 3840 + (3 - 1) x 960 + 7. On the next
  // line base 0 takes them as they stand, and the divisor 2 turns 7 shown ticks into 14.
  EXPECT_EQ(KxTextToTicks(L"2.3.7", &f, 1, 1), 3840 + 1920 + 7);
  EXPECT_EQ(KxTextToTicks(L"2.3.7", &f, 0, 2), 2 * 3840 + 3 * 960 + 14);
}

TEST(TimeText, NegativeTimesOffsetsAndUnknownCodes) {
  KXPOSFMT f = Fmt(KXTIMEFMT_CLOCKFRAMES);
  WCHAR text[KXTIMETEXT_CHARS], plain[KXTIMETEXT_CHARS];
  int n = KxNanoTimeToTextFormat(text, &f, -10000000, nullptr, 0);
  int m = KxNanoTimeToTextFormat(plain, &f, 10000000, nullptr, 0);
  // A negative time is shown as the minus sign and the text of its magnitude, with no wrap to the
  // day before as in the SMPTE labels.
  EXPECT_EQ(std::wstring(text), L"-" + std::wstring(plain));
  EXPECT_EQ(n, m + 1);

  KXPOSFMT s = Fmt(KXTIMEFMT_SECONDS);
  // Showing subtracts the offset and reading adds it, so one second is shown as zero and "0" reads
  // as one second. KXTIMETEXT_RAW leaves the offset out.
  s.offset = 10000000;
  std::wstring zero = L"0" + Sep(KXINAT_DECIMAL) + L"000";
  EXPECT_EQ(Show(s, 10000000), zero);
  EXPECT_EQ(Read(s, L"0"), 10000000);
  EXPECT_EQ(Read(s, L"0", KXTIMETEXT_RAW), 0);
  // The sign belongs to the number typed and is applied before the offset: -5 s + 1 s.
  EXPECT_EQ(Read(s, L"  -5"), -50000000 + 10000000);

  KXPOSFMT u = Fmt(99);
  // An unknown code is shown as grouped units, but its text is not read back and gives 0.
  EXPECT_EQ(Show(u, 1234), L3(L"1,234", L"1.234", L"1,234"));
  EXPECT_EQ(Read(u, L"1234"), 0);
  KXPOSFMT b = Fmt(KXTIMEFMT_BEATS);
  b.offset = 77;
  EXPECT_EQ(Read(b, L"12"), 77);  // 0 plus the offset

  // A caller's own format string gets the code's arguments; "$.0f" is
  // compared by its characters.
  WCHAR own[] = L"$.0f";
  // RAW ignores the offset still set in s, so the value is 3.9 s. The expected "3" shows that it
  // is cut; rounding would give "4".
  KxNanoTimeToTextFormat(text, &s, 39000000, own, KXTIMETEXT_RAW);
  EXPECT_STREQ(text, L"3");
  // The arguments are hours, minutes, seconds and frames, in that order; 3723 seconds are 1:02:03
  // and no frames.
  KxNanoTimeToTextFormat(text, &f, 37230000000LL, L"%u|%u|%u|%u", 0);
  EXPECT_STREQ(text, L"1|2|3|0");
}

// Whatever the record and format string, no writer passes its stated size.
TEST(TimeText, WritersStayWithinTheirSize) {
  KXPOSFMT f = Fmt(KXTIMEFMT_FRAMES);
  // Makes the frame number more than 200 digits long, to press against the buffer size. The rate
  // stays set for all cases, since the loop changes only the format code.
  f.frameRate = 1e200;
  std::wstring long_format(300, L'x');
  const struct { DWORD code; LONGLONG time; const WCHAR* format; } cases[] = {
      {KXTIMEFMT_FRAMES, -864000000000LL, nullptr},
      {KXTIMEFMT_FEET_FRAMES_16, -864000000000LL, nullptr},
      {KXTIMEFMT_UNITS, INT64_MIN, nullptr},
      {KXTIMEFMT_SECONDS, 12345, long_format.c_str()},
  };
  for (const auto& c : cases) {
    // The 16 extra characters are a guard zone: any change in them means that the writer passed
    // KXTIMETEXT_CHARS.
    WCHAR text[KXTIMETEXT_CHARS + 16];
    wmemset(text, L'#', KXTIMETEXT_CHARS + 16);
    f.format = c.code;
    int n = KxNanoTimeToTextFormat(text, &f, c.time, c.format, 0);
    EXPECT_LT(n, KXTIMETEXT_CHARS) << c.code;
    EXPECT_EQ(text[n], 0) << c.code;
    for (int i = KXTIMETEXT_CHARS; i < KXTIMETEXT_CHARS + 16; ++i) ASSERT_EQ(text[i], L'#') << c.code;
  }
  WCHAR text[KXTIMETEXT_CHARS];
  KXPOSFMT u = Fmt(KXTIMEFMT_UNITS);
  KxNanoTimeToTextFormat(text, &u, INT64_MIN, nullptr, KXTIMETEXT_RAW);
  // The magnitude of INT64_MIN does not fit a LONGLONG, so the text shows the nearest one that
  // does, ending in 807 and not 808.
  EXPECT_EQ(std::wstring(text), L3(L"-9,223,372,036,854,775,807", L"-9.223.372.036.854.775.807",
                                   L"-9,223,372,036,854,775,807"));
}

TEST(TimeText, MusicalTimeSimpleMeter) {
  KXPOSFMT f = Fmt(KXTIMEFMT_MEASURES);
  EXPECT_EQ(Show(f, 0), L"1.1.000");
  EXPECT_EQ(Show(f, 5000000), L"1.2.000");
  // RAW also drops the counting from 1, so the first measure is 0. Text written with RAW must be
  // read with RAW.
  EXPECT_EQ(Show(f, 5000000, KXTIMETEXT_RAW), L"0.1.000");
  EXPECT_EQ(Show(f, 20000000 + 1250000), L"2.1.240");
  DWORD m, b, t;
  // The numbers returned count from 0, unlike the text: "2.1.240" for the same time is measure 1,
  // beat 0, tick 240. 1250000 units are a quarter of a beat, or 240 ticks.
  KxNanoTimeToMeasures(20000000 + 1250000, &f, &m, &b, &t);
  EXPECT_EQ(m, 1u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(t, 240u);
  EXPECT_EQ(Read(f, L"2.1.240"), 20000000 + 1250000);
  EXPECT_EQ(Read(f, L"2.1", KXTIMETEXT_SHORT), 20000000);
  // Measure 1 and beat 2 from zero: 20000000 + 2 x 5000000. KXTIMEFMT_MEASURES_ZERO below reads
  // the same without the flag.
  EXPECT_EQ(Read(f, L"1.2.0", KXTIMETEXT_RAW), 30000000);
  KXPOSFMT z = Fmt(KXTIMEFMT_MEASURES_ZERO);
  EXPECT_EQ(Read(z, L"1.2.0"), 30000000);
}

// 6/8: six eighths a measure, and the text reads back to the same position.
TEST(TimeText, MusicalTimeCompoundMeter) {
  KXPOSFMT f = Fmt(KXTIMEFMT_MEASURES);
  // The tempo still counts quarters, so an eighth lasts 2500000 units and the text's beats are
  // eighths, not dotted quarters.
  f.beatUnit = 8;
  f.beatsPerMeasure = 6;
  // 120 quarters a minute: an eighth is 0.25 s, a 6/8 measure 1.5 s.
  const struct { LONGLONG time; const wchar_t* text; } cases[] = {
      {0, L"1.1.000"}, {2500000, L"1.2.000"}, {12500000, L"1.6.000"},
      {15000000, L"2.1.000"}, {15000000 + 1250000, L"2.1.240"}, {30000000 + 5000000, L"3.3.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(f, c.time), c.text) << c.time;
    EXPECT_EQ(Read(f, c.text), c.time) << c.text;
  }
  WCHAR text[KXTIMETEXT_CHARS];
  // Ticks: a beat is 480 ticks, a measure 2880.
  KxTicksToText(text, &f, 2880 + 480 * 2 + 7, 1, FALSE, 1);
  EXPECT_STREQ(text, L"2.3.007");
  // (2 - 1) x 2880 + (3 - 1) x 480 + 7, the inverse of the line before.
  EXPECT_EQ(KxTextToMeasuresBeatsTicks(L"2.3.7", &f, 1, 1, nullptr, nullptr, nullptr), 2880 + 960 + 7);
  // Beats and ticks alone are a length, not a position: the 3 is not reduced by 1.
  EXPECT_EQ(KxTextToBeatsTicks(L"3.10", &f, 1, nullptr, nullptr), 3 * 480 + 10);
}

TEST(TimeText, TicksToTextAndBack) {
  KXPOSFMT f = Fmt(KXTIMEFMT_MEASURES);
  // Measures round down, so tick -1 is the last tick of the measure before the first. Base 1 is
  // added to the beat but not to a negative measure, so the text is -1.4.959 and there is no
  // measure 0. The divisor scales the ticks shown: 480 / 10 gives "048".
  const struct { LONGLONG ticks; int base; BOOL short_form; DWORD divisor; const wchar_t* text; } cases[] = {
      {0, 1, FALSE, 1, L"1.1.000"},
      {-1, 1, FALSE, 1, L"-1.4.959"},
      {3840 * 2 + 960 + 5, 0, FALSE, 1, L"2.1.005"},
      {3840 + 960 * 3 + 480, 1, TRUE, 1, L"2.4"},
      {960 + 480, 1, FALSE, 10, L"1.2.048"},
  };
  for (const auto& c : cases) {
    WCHAR text[KXTIMETEXT_CHARS];
    int n = KxTicksToText(text, &f, c.ticks, c.base, c.short_form, c.divisor);
    EXPECT_STREQ(text, c.text) << c.ticks;
    EXPECT_EQ(n, int(wcslen(c.text)));
  }
  LONGLONG m = 0, b = 0, t = 0;
  EXPECT_EQ(KxTextToMeasuresBeatsTicks(L" 3.2.10", &f, 1, 2, &m, &b, &t), (2 * 4 + 1) * 960 + 20);
  // The parts come back without the base and with the divisor applied: "3.2.10" gives measure 2,
  // beat 1 and 20 ticks.
  EXPECT_EQ(m, 2);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(t, 20);
  EXPECT_EQ(KxTextToMeasuresBeatsTicks(L"3", &f, 0, 1, &m, &b, &t), 3 * 4 * 960);  // assigned from the left
  // A negative measure is not reduced by the base, matching the text that KxTicksToText writes.
  // Output pointers may be null.
  EXPECT_EQ(KxTextToMeasuresBeatsTicks(L"-2.1.0", &f, 1, 1, &m, nullptr, nullptr), (-2 * 4 + 0) * 960);
  EXPECT_EQ(m, -2);
  EXPECT_EQ(KxTextToTicks(L"1.1.0", &f, 1, 1), 0);
  EXPECT_EQ(KxTextToBeatsTicks(L"-3.10", &f, 1, nullptr, nullptr), 3 * 960 + 10);  // the sign is not applied
}

TEST(TimeText, ParserRules) {
  KXPOSFMT clock = Fmt(KXTIMEFMT_CLOCKFRAMES);
  // Clock fields are assigned from the right: 1 second and 2 frames of 1/30 s. The closing ":" on
  // the next line adds an empty frames field and moves both numbers up to minutes and seconds.
  EXPECT_EQ(Read(clock, L"1:2"), 10000000 + 666667);
  EXPECT_EQ(Read(clock, L"1:2:"), 620000000);
  // Results are in milliseconds. With FALSE the last of several fields is a decimal fraction:
  // "1.05" is 1050, and "1:02:03" is 1 minute 2.03 seconds. A lone number is whole seconds, but a
  // separator or blank in front makes it a fraction, so " 5" is 500. Digits after the third are
  // dropped.
  const struct { const wchar_t* text; LONGLONG ms; } times[] = {
      {L"1.5", 1500}, {L"1.05", 1050}, {L"1.0505", 1050}, {L"90", 90000}, {L".5", 500},
      {L" 5", 500},   {L"1:02:03", 62030}, {L"1:02:03.4", 3723400}, {L"", 0},
  };
  for (const auto& c : times) {
    EXPECT_EQ(KxTextToTimeToken(c.text, &clock, FALSE, nullptr), c.ms) << c.text;
    KXPOSFMT t = Fmt(KXTIMEFMT_TIME);
    if (*c.text) {
      EXPECT_EQ(Read(t, c.text), c.ms * 10000) << c.text;
    }
  }
  // With TRUE there is no fraction, so the same three fields are hours, minutes and seconds.
  EXPECT_EQ(KxTextToTimeToken(L"1:2:3", &clock, TRUE, nullptr), 3723000);

  // Defaults and limits.
  KXPOSFMT sec = Fmt(KXTIMEFMT_SECONDS);
  EXPECT_EQ(Read(sec, L"abc", KXTIMETEXT_BOUNDED, 7, -100, 100), 7);
  // Clock text takes letters as separators, so "abc" is three empty fields with value 0 and the
  // default is not used. Seconds, as above, are read as a number and do fall back to it.
  EXPECT_EQ(Read(clock, L"abc", KXTIMETEXT_BOUNDED, 7, -100, 100), 0);
  EXPECT_EQ(Read(sec, L"   ", KXTIMETEXT_BOUNDED, 7, -100, 100), 7);
  EXPECT_EQ(Read(sec, L"-", KXTIMETEXT_BOUNDED, 7, -100, 100), 0);
  // The limits are in 100 ns units, not in the seconds typed: 99 s is 990000000 and is cut to 100.
  EXPECT_EQ(Read(sec, L"99", KXTIMETEXT_BOUNDED, 7, -100, 100), 100);
  sec.offset = 5;
  // The default for empty text gets the offset too: 7 + 5.
  EXPECT_EQ(Read(sec, L"", KXTIMETEXT_BOUNDED, 7, -100, 100), 12);
  EXPECT_EQ(Read(sec, L"abc", KXTIMETEXT_BOUNDED, 7, -100, 100), 5);  // 0 plus the offset is not 0
  EXPECT_EQ(KxTextToNanoTimeTokenEx(L"x", &sec, FALSE, 7, 0, 100, nullptr), 5);

  // End positions.
  const WCHAR* end = nullptr;
  const wchar_t* t1 = L"1:2:3:4 rest";
  Read(clock, t1, 0, 0, 0, 0, &end);
  EXPECT_EQ(end - t1, 7);
  const wchar_t* t2 = L"1:2  ";
  Read(clock, t2, 0, 0, 0, 0, &end);
  // Trailing blanks are left unread, so the caller continues right after the last field.
  EXPECT_EQ(end - t2, 3);
  const wchar_t* t3 = L"2.5 s";
  Read(sec, t3, 0, 0, 0, 0, &end);
  EXPECT_EQ(*end, L' ');

  // Samples, frames, feet and frames, microseconds and CD time.
  KXPOSFMT smp = Fmt(KXTIMEFMT_SAMPLES);
  EXPECT_EQ(Read(smp, L"24000"), 5000000);
  smp.sampleRate = 0;
  // A sample rate of 0 gives time 0 instead of a division by it.
  EXPECT_EQ(Read(smp, L"24000"), 0);
  KXPOSFMT fr = Fmt(KXTIMEFMT_FRAMES);
  EXPECT_EQ(Read(fr, L"45"), 15000000);
  KXPOSFMT ff = Fmt(KXTIMEFMT_FEET_FRAMES_40);
  EXPECT_EQ(KxTextToFeetAndFramesToken(L"1+10", &ff, TRUE), 16666667);
  // With FALSE a lone number counts frames, not feet: 10 frames at 30 are 0.3333333 s.
  EXPECT_EQ(KxTextToFeetAndFramesToken(L"10", &ff, FALSE), 3333333);
  KXPOSFMT us = Fmt(KXTIMEFMT_MICROSECONDS);
  EXPECT_EQ(Read(us, L"-12"), -120);
  KXPOSFMT cd = Fmt(KXTIMEFMT_CD);
  // A CD frame is 1/75 s, so this is 1 + 74/75 seconds.
  EXPECT_EQ(Read(cd, L"0:1:74"), 19866667);
}

TEST(TimeText, ClockRecords) {
  SMPTEVAL c = {KXSMPTE_CLOCK, 0, 0, 0, 0, 0};
  // The whole day added here is dropped, so the way back below gives the time of day alone. With
  // 1000 frames a second the frames field holds milliseconds, 50.
  KxNanoTimeToHMSF(37230500000LL + 864000000000LL, &c, 1000);
  EXPECT_EQ(c.hours, 1u);
  EXPECT_EQ(c.minutes, 2u);
  EXPECT_EQ(c.seconds, 3u);
  EXPECT_EQ(c.frames, 50u);
  EXPECT_EQ(c.rate, DWORD(KXSMPTE_CLOCK));
  EXPECT_EQ(KxHMSFToNanoTime(&c, 1000), 37230500000LL);
  SMPTEVAL d = {KXSMPTE_2997_DROP, 0, 0, 0, 0, 0};
  // A record with an SMPTE rate uses that rate, so the frame rate passed may be 0. Ten minutes
  // come back as 5999994000, the start of frame 17982.
  KxNanoTimeToHMSF(6000000000LL, &d, 0);
  EXPECT_EQ(d.minutes, 10u);
  EXPECT_EQ(KxHMSFToNanoTime(&d, 0), 5999994000LL);
  SMPTEVAL frames = {9, 0, 0, 1, 15, 0};  // codes above 6 are plain clock times
  EXPECT_EQ(KxHMSFToNanoTime(&frames, 30), 15000000);
}

}  // namespace
