// The lstr family, comparison and case, MulDiv and the C run time's helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "byte_compare.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;

// Gives a std::string, so that results compare with narrow literals and a failed check or trace
// prints readable text.
std::string u8(std::u16string_view s) { return vplat::to_utf8(s); }

TEST(Lstr, CopyCatAndLength) {
  WCHAR buf[16];
  EXPECT_EQ(lstrcpyW(buf, u"abc"), buf);
  EXPECT_EQ(lstrcatW(buf, u"de"), buf);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  EXPECT_EQ(lstrlenW(buf), 5);
  // Null arguments are tolerated: the length of null is 0, and a copy to null answers null.
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);

  struct Case {
    // max counts the terminator: 1 leaves room for nothing else, 3 copies two letters, and 6 just
    // fits the five letters of the source.
    int max;
    std::u16string want;
  } cases[] = {{1, u""}, {3, u"ab"}, {6, u"abcde"}, {10, u"abcde"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    // The buffer has 8 units while the largest max is 10, so the call must stop after the source's
    // terminator, the sixth unit, and not pad up to max. The fill makes sure that no zero is there
    // beforehand.
    WCHAR out[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(lstrcpynW(out, u"abcde", c.max), out);
    EXPECT_EQ(std::u16string(out), c.want);
  }
  char a[4] = {'#', '#', '#', '#'};
  lstrcpynA(a, "xyz!", 3);
  // With max 3 the result is x, y and a terminator; the fourth byte keeps its fill, 0x23, which
  // shows that nothing is written past max.
  EXPECT_BYTES_EQ(vtest::hex("78 79 00 23"), vtest::Bytes(a, a + 4));
}

TEST(Compare, LocaleOrderAndIgnoreCase) {
  TempMachine m;
  // Each pair sorts first < second in the locale's order.
  const std::u16string_view ordered[][2] = {
      {u"a", u"B"},         // letters by letter, not by code
      {u"a", u"A"},         // lower case first
      {u"ab", u"AB"},       //
      {u"A", u"b"},         //
      {u"e", u"\u00E9"},    // unaccented first
      {u"\u00E9", u"f"},    // the accent is a lesser difference
      {u"-", u"1"},         // signs before digits
      {u"9", u"a"},         // digits before letters
      {u"ab", u"abc"},      // a prefix first
      {u"Zebra", u"\u00FE"},  // thorn after z
  };
  // Each pair is compared in both directions, so a comparison that gave one fixed answer would
  // fail. Lengths are passed because a string_view need not be terminated.
  for (const auto& p : ordered) {
    SCOPED_TRACE(u8(p[0]) + " < " + u8(p[1]));
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, p[0].data(), static_cast<int>(p[0].size()), p[1].data(),
                             static_cast<int>(p[1].size())),
              CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, p[1].data(), static_cast<int>(p[1].size()), p[0].data(),
                             static_cast<int>(p[0].size())),
              CSTR_GREATER_THAN);
  }
  // By code the order would be the reverse, B being 0x42 and a 0x61.
  EXPECT_LT(lstrcmpW(u"a", u"B"), 0);
  EXPECT_LT(lstrcmpW(u"a", u"A"), 0);
  EXPECT_EQ(lstrcmpiW(u"DDD", u"ddd"), 0);
  EXPECT_EQ(lstrcmpiW(u"System", u"SYSTEM"), 0);
  EXPECT_EQ(lstrcmpiW(u"\u00C9T\u00C9", u"\u00E9t\u00E9"), 0);
  // Ignoring case does not ignore accents. It takes NORM_IGNORENONSPACE, as in the next check, to
  // make the two words equal.
  EXPECT_NE(lstrcmpiW(u"ete", u"\u00E9t\u00E9"), 0);
  EXPECT_EQ(CompareStringW(0, NORM_IGNORECASE | NORM_IGNORENONSPACE, u"ETE", -1, u"\u00E9t\u00E9", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(0, NORM_IGNORESYMBOLS, u"a-b", -1, u"ab", -1), CSTR_EQUAL);
  // Null is not the same as an empty string: it sorts before one and equals only another null.
  EXPECT_LT(lstrcmpW(nullptr, u""), 0);
  EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
  EXPECT_EQ(lstrcmpiA("Model.DDD", "model.ddd"), 0);
  // Zero means failure here, not equality, since CSTR_EQUAL is 2. The two strings are the same, so
  // the unknown flag alone causes the refusal.
  EXPECT_EQ(CompareStringW(0, 0x40000000, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(Case, UpperAndLower) {
  WCHAR text[] = u"stra\u00DFe \u00E9t\u00E9 \u0142\u00F3d\u017A \u03B1\u03C9 \u0434\u0430 \uFF41";
  CharUpperW(text);
  EXPECT_EQ(u8(text), u8(u"STRA\u00DFE \u00C9T\u00C9 \u0141\u00D3D\u0179 \u0391\u03A9 \u0414\u0410 \uFF21"));
  // Just the first four units change. The sharp s had stayed as it was under CharUpperW, and the
  // sixth unit, E, lies outside the count and remains upper case.
  CharLowerBuffW(text, 4);
  EXPECT_EQ(u8(std::u16string_view(text, 6)), u8(u"stra\u00DFE"));
  // A character passed in place of a pointer comes back the same way.
  const auto one = reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(u'\u00FF'))));
  // The upper case of U+00FF is U+0178, so the result does not fit in the byte range its argument
  // came from.
  EXPECT_EQ(one, 0x178u);
}

// The product needs more than 32 bits: 0x7FFFFFFF * 2 is 4294967294, and dividing by 2 brings it
// back into range. Overflow and a zero divisor both give -1, which is also the proper result of
// the third row, so a caller cannot tell them apart from the value alone.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {10, 600, 72, 83},        // 83.33
      {1, 1, 2, 1},             // 0.5
      {-1, 1, 2, -1},           // -0.5
      {3, 1, -2, -2},           // -1.5
      {18, 96, 72, 24},         //
      {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},  // wide intermediate
      {0x7FFFFFFF, 2, 1, -1},   // overflow
      {5, 5, 0, -1},            // division by zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "*" + std::to_string(c.b) + "/" + std::to_string(c.c));
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want);
  }
}

TEST(CrtStrings, IntegerParsing) {
  struct Case {
    const char16_t* text;
    LONG want;
  } cases[] = {
      {u"42", 42},        {u"  -17xyz", -17}, {u"+8", 8},
      {u"", 0},           {u"abc", 0},        {u"2147483647", 2147483647},
      {u"99999999999", 2147483647},           // saturates: long is 32-bit
      {u"-99999999999", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.text));
    EXPECT_EQ(_wtoi(c.text), c.want);
    EXPECT_EQ(_wtol(c.text), c.want);
  }
  WCHAR* end = nullptr;
  const WCHAR* hex = u"0409 rest";
  // Parsing stops at the space, the first character that is no hexadecimal digit, and end points
  // at it, four units in.
  EXPECT_EQ(wcstoul(hex, &end, 16), 0x409u);
  EXPECT_EQ(end, hex + 4);
  EXPECT_EQ(wcstoul(u"0x1F", nullptr, 0), 31u);
  // The minus sign negates within 32 bits, so -1 gives the largest value without being a range
  // error.
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 0xFFFFFFFFu);
  // errno is cleared first because a successful call leaves it alone. 4294967296 is one more than
  // 32 bits hold, and the clamped result equals that of -1 above, so errno alone tells the two
  // apart.
  errno = 0;
  EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(errno, ERANGE);
  // With base 0 a leading zero selects octal: 1 * 8 + 7 = 15.
  EXPECT_EQ(wcstol(u"017", nullptr, 0), 15);
  const WCHAR* none = u"  x";
  EXPECT_EQ(wcstol(none, &end, 10), 0);
  // When no digit is found, end goes back to the start of the text, not to the place after the
  // skipped spaces.
  EXPECT_EQ(end, none);
}

TEST(CrtStrings, CompareCopyAndSearch) {
  EXPECT_EQ(_wcsicmp(u"Abc", u"aBC"), 0);
  // The underscore is 0x5F, between A (0x41) and a (0x61); folding to upper case would turn this
  // order round.
  EXPECT_LT(_wcsicmp(u"_", u"A"), 0);  // compared folded to lower case
  EXPECT_NE(_wcsicmp(u"\u00C9", u"\u00E9"), 0);  // only A-Z fold
  // Nine units cover TempFile and its backslash; the differing x and y come tenth and are not
  // looked at.
  EXPECT_EQ(_wcsnicmp(u"TempFile\\x", u"TEMPFILE\\y", 9), 0);
  EXPECT_EQ(_stricmp("vorl.CFG", "VORL.cfg"), 0);
  EXPECT_LT(wcscmp(u"SHELL32", u"shell32"), 0);
  EXPECT_EQ(wcslen(u"abc"), 3u);
  WCHAR buf[6];
  wcsncpy(buf, u"ab", 6);
  // wcsncpy fills the rest of the count with zeros, here units 2 to 5.
  EXPECT_EQ(buf[5], 0);
  const WCHAR* path = u"c:\\a\\b.txt";
  EXPECT_EQ(wcsrchr(path, u'\\'), path + 4);
  EXPECT_EQ(wcschr(path, u'.'), path + 6);
  EXPECT_EQ(wcsstr(path, u"b.t"), path + 5);
  EXPECT_EQ(wcsstr(path, u"zz"), nullptr);
}

TEST(CrtStrings, SplitPath) {
  struct Case {
    const char16_t* path;
    const char16_t* drive;
    const char16_t* dir;
    const char16_t* fname;
    const char16_t* ext;
  } cases[] = {
      {u"c:\\windows\\system32\\shell32.dll", u"c:", u"\\windows\\system32\\", u"shell32", u".dll"},
      {u"tamsfr.kpl", u"", u"", u"tamsfr", u".kpl"},
      {u"c:/dir.d/name", u"c:", u"/dir.d/", u"name", u""},
      {u"a.b.c", u"", u"", u"a.b", u".c"},
      {u"", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.path));
    WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    // The parts keep their punctuation: the colon stays with the drive, the last separator with
    // the directory and the dot with the extension. Only the last dot after the last separator
    // starts an extension, so dir.d keeps its dot and a.b.c splits into a.b and .c.
    _wsplitpath(c.path, drive, dir, fname, ext);
    EXPECT_EQ(u8(drive), u8(c.drive));
    EXPECT_EQ(u8(dir), u8(c.dir));
    EXPECT_EQ(u8(fname), u8(c.fname));
    EXPECT_EQ(u8(ext), u8(c.ext));
  }
  WCHAR fname[_MAX_FNAME];
  // A null output is skipped, so a caller can ask for one part alone.
  _wsplitpath(u"c:\\x\\only", nullptr, nullptr, fname, nullptr);
  EXPECT_EQ(u8(fname), "only");
}

TEST(CrtStrings, NarrowSplitPathKnowsDoubleByteCharacters) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  // 0x95 0x5C is one character whose second byte is the backslash's code.
  char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
  // Read byte by byte, 0x5C would count as a separator, giving a longer directory and an empty
  // name. Under code page 932 the pair stays together as the name.
  _splitpath("c:\\\x95\x5C.ppd", drive, dir, fname, ext);
  EXPECT_STREQ(dir, "\\");
  EXPECT_STREQ(fname, "\x95\x5C");
  EXPECT_STREQ(ext, ".ppd");
}

}  // namespace

namespace {

TEST(CrtStrings, FloatingPointParsing) {
  WCHAR* end = nullptr;
  const WCHAR* text = u"  210.5mm";
  EXPECT_DOUBLE_EQ(wcstod(text, &end), 210.5);
  // Two spaces and the five characters of 210.5 are consumed, so end is seven units in, at the
  // first m.
  EXPECT_EQ(end, text + 7);
  // The no-break space is outside ASCII, and it must end the number just as a letter does.
  EXPECT_DOUBLE_EQ(wcstod(u"-8.27\u00A0in", nullptr), -8.27);
  const WCHAR* none = u"mm";
  EXPECT_EQ(wcstod(none, &end), 0.0);
  EXPECT_EQ(end, none);
}

}  // namespace
