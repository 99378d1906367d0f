// Code-page conversions: 1252, 932 and UTF-8 both ways, against bytes written
// out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "byte_compare.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;
using vtest::Bytes;
using vtest::hex;

// Writes each UTF-16 unit as four hex digits, so a mismatch in control characters, lone surrogates
// or look-alikes can be read in the failure message.
std::string hex_of(std::u16string_view s) {
  std::string out;
  char buf[8];
  for (char16_t c : s) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// Bytes to UTF-16 through the length query and the conversion; the two must agree.
std::u16string to_wide(UINT cp, const Bytes& in, DWORD flags = 0) {
  const char* p = reinterpret_cast<const char*>(in.data());
  // A null output with size 0 only asks for the number of units needed. The input length is passed
  // explicitly, so no terminator is counted.
  const int n = MultiByteToWideChar(cp, flags, p, static_cast<int>(in.size()), nullptr, 0);
  // Leaving here keeps the failing call as the last conversion made, so a test can read its
  // GetLastError afterwards. An empty input ends here too, since a length of zero is refused.
  if (n == 0) return u"<fail>";
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, flags, p, static_cast<int>(in.size()), out.data(), n), n);
  return out;
}

// Counterpart of to_wide, with the same length query followed by the real conversion. Failure is
// reported as the marker bytes DE AD, so a test that expects a refusal compares with those. For
// CP_UTF8 both default_char and used must stay null, because that code page refuses them.
Bytes to_bytes(UINT cp, std::u16string_view in, DWORD flags = 0, const char* default_char = nullptr,
               BOOL* used = nullptr) {
  const int n = WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), nullptr, 0, default_char, used);
  if (n == 0) return hex("DE AD");
  std::string out(static_cast<std::size_t>(n), '\0');
  EXPECT_EQ(
      WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), out.data(), n, default_char, used), n);
  return Bytes(out.begin(), out.end());
}

// One decoding case: the input as hex text, which hex() turns into bytes, and the UTF-16 text it
// must give.
struct ToWide {
  const char* bytes;
  std::u16string want;
};

// One encoding case. The flag says whether the default character had to stand in for something; a
// best-fit replacement does not count as that.
struct ToBytes {
  std::u16string text;
  const char* want;
  bool used_default;
};

// Both sides are compared as hex text, and the trace names the input bytes of the failing case.
void check_to_wide(UINT cp, const std::vector<ToWide>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(hex_of(to_wide(cp, hex(c.bytes))), hex_of(c.want));
  }
}

void check_to_bytes(UINT cp, const std::vector<ToBytes>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(hex_of(c.text));
    // Starts as neither TRUE nor FALSE, so a conversion that never writes the flag fails the check
    // below, even where FALSE is expected.
    BOOL used = -1;
    EXPECT_BYTES_EQ(hex(c.want), to_bytes(cp, c.text, 0, nullptr, &used));
    EXPECT_EQ(used, c.used_default ? TRUE : FALSE);
  }
}

TEST(CodePage1252, BytesToUnicode) {
  TempMachine m;
  // From A0 up, the byte equals the code point. The range 80 to 9F is where the table matters: 80
  // is U+20AC and 8C is U+0152.
  check_to_wide(1252, {
                          {"41 7E 7F", u"A~\x7F"},
                          {"80", u"\u20AC"},  // euro sign
                          {"82 8C 9F", u"\u201A\u0152\u0178"},
                          // the five bytes 1252 leaves undefined come back as C1 controls
                          {"81 8D 8F 90 9D", u"\u0081\u008D\u008F\u0090\u009D"},
                          {"A0 C9 FF", u"\u00A0\u00C9\u00FF"},
                      });
  // They are characters, so the strict mode takes them too.
  EXPECT_EQ(hex_of(to_wide(1252, hex("81 9D"), MB_ERR_INVALID_CHARS)), hex_of(u"\u0081\u009D"));
}

TEST(CodePage1252, UnicodeToBytes) {
  TempMachine m;
  // Best-fit cases expect the used flag to be false although the text changes: U+FF21 becomes a
  // plain 41 and nothing reports the loss. Only characters with no replacement at all raise the
  // flag.
  check_to_bytes(1252, {
                           {u"A\u20AC\u0152", "41 80 8C", false},
                           {u"\u0081\u009D", "81 9D", false},
                           // best fit: full-width and accented Latin letters to plain ones
                           {u"\uFF21\uFF42\uFF02", "41 62 22", false},
                           {u"\u0100\u0107\u0141\u0131", "41 63 4C 69", false},
                           // no mapping: the default character
                           {u"\u3042", "3F", true},
                           {u"\U0001F600", "3F 3F", true},  // one per surrogate
                       });
}

TEST(CodePage1252, NoBestFitAndOwnDefaultCharacter) {
  TempMachine m;
  BOOL used = FALSE;
  // The same U+0100 that became 41 by best fit now turns into the default character, and the flag
  // reports it. A null default character means the code page's own, 3F.
  EXPECT_BYTES_EQ(hex("3F 41"), to_bytes(1252, u"\u0100A", WC_NO_BEST_FIT_CHARS, nullptr, &used));
  EXPECT_TRUE(used);
  // Cleared again so that the second conversion has to set it itself.
  used = FALSE;
  // U+3042 has no mapping and U+FF21 only a best fit, so both become the caller's 2A. The euro
  // sign has an exact byte and stays 80.
  EXPECT_BYTES_EQ(hex("2A 80 2A"), to_bytes(1252, u"\u3042\u20AC\uFF21", WC_NO_BEST_FIT_CHARS, "*", &used));
  EXPECT_TRUE(used);
}

TEST(CodePage932, BytesToUnicode) {
  TempMachine m;
  // Single and double bytes mix here: 81 to 9F and E0 to FC start a pair, while A1 to DF are
  // one-byte katakana. The user-defined area runs on without gaps: ten lead bytes, F0 to F9, with
  // 188 trail bytes each give 1880 characters, so the last one is U+E000 + 1879 = U+E757.
  check_to_wide(932, {
                         {"41 5C 7E", u"A\\~"},  // 0x5C and 0x7E stay ASCII
                         {"80 A0 FD FE FF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
                         {"A1 B1 DF", u"\uFF61\uFF71\uFF9F"},  // half-width katakana
                         {"82 A0 88 9F", u"\u3042\u4E9C"},
                         {"95 5C", u"\u8868"},  // trail byte 0x5C is no backslash
                         {"81 5F 81 60 81 7C 81 91 81 CA", u"\uFF3C\uFF5E\uFF0D\uFFE0\uFFE2"},
                         {"87 40 87 82", u"\u2460\u2116"},  // NEC row 13
                         {"ED 40 FA 40 FC 4B", u"\u7E8A\u2170\u9ED1"},
                         {"F0 40 F9 FC", u"\uE000\uE757"},  // user-defined area
                     });
}

TEST(CodePage932, BrokenDoubleByteCharacters) {
  TempMachine m;
  // Without the strict flag a broken character becomes U+30FB instead of failing the call. How
  // much input it uses up differs: 85 40 is consumed as a pair, whereas in 81 20 41 only the lead
  // byte goes and 20 is read again as a space.
  check_to_wide(932, {
                         {"85 40", u"\u30FB"},       // valid pair without a character
                         {"81 20 41", u"\u30FB A"},  // invalid trail: read again on its own
                         {"41 81", u"A\u30FB"},      // lead byte at the end
                     });
  // The strict flag turns the same inputs into failures of the whole call. FC 4C is the pair right
  // after FC 4B, which the decoding table above still maps.
  for (const char* bad : {"85 40", "81 20", "41 81", "FC 4C"}) {
    SCOPED_TRACE(bad);
    const Bytes b = hex(bad);
    WCHAR out[8];
    // Cleared in each round, so the error of the previous input cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(b.data()),
                                  static_cast<int>(b.size()), out, 8),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
}

TEST(CodePage932, UnicodeToBytes) {
  TempMachine m;
  // Because several byte pairs can mean one character, a round trip need not return the original
  // bytes: ED 40 decodes to U+7E8A, but U+7E8A is written as FA 5C. In the last case U+00E9 takes
  // one default character and the surrogate pair takes two.
  check_to_bytes(932, {
                          {u"\u3042A", "82 A0 41", false},
                          {u"\uFF61\u0080\uF8F0\uF8F3", "A1 80 A0 FF", false},
                          // characters with several byte forms: JIS first, then NEC row
                          // 13, then the IBM extensions, then the NEC-selected rows
                          {u"\u2252\u2235\uFFE2", "81 E0 81 E6 81 CA", false},
                          {u"\u2116\u2160", "87 82 87 54", false},
                          {u"\u2170\u7E8A\uFF07", "FA 40 FA 5C FA 56", false},
                          {u"\uE000", "F0 40", false},
                          // best fit of look-alikes
                          {u"\u00A5\u203E\u301C\u2212", "5C 7E 81 60 81 7C", false},
                          {u"\u00E9\U0001F600", "3F 3F 3F", true},
                      });
  BOOL used = FALSE;
  // The yen sign reaches 5C only by best fit, so it falls to 3F here, while the real backslash
  // keeps its exact 5C.
  EXPECT_BYTES_EQ(hex("3F 5C"), to_bytes(932, u"\u00A5\\", WC_NO_BEST_FIT_CHARS, nullptr, &used));
  EXPECT_TRUE(used);
  // A double-byte default character is written whole.
  EXPECT_BYTES_EQ(hex("81 45 41"), to_bytes(932, u"\u00E9A", 0, "\x81\x45", &used));
}

TEST(CodePageUtf8, InvalidSequencesAndSurrogates) {
  TempMachine m;
  // The number of replacements depends on how far a sequence was valid. E2 82 is a correct
  // beginning, so it counts as one; A0 may not follow ED, nor 90 follow F4, so there each byte is
  // replaced separately.
  check_to_wide(CP_UTF8, {
                             {"41 C3 A9", u"A\u00E9"},
                             {"F0 9F 98 80", u"\U0001F600"},
                             {"C0 AF", u"\uFFFD\uFFFD"},           // overlong form
                             {"E2 82 41", u"\uFFFDA"},             // cut sequence: one replacement
                             {"ED A0 80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
                             {"F4 90 80 80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                         });
  // C3 needs a continuation byte from 80 to BF and 28 is none; strict mode fails instead of giving
  // U+FFFD.
  EXPECT_EQ(to_wide(CP_UTF8, hex("C3 28"), MB_ERR_INVALID_CHARS), u"<fail>");
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

  EXPECT_BYTES_EQ(hex("E2 82 AC F0 9F 98 80"), to_bytes(CP_UTF8, u"\u20AC\U0001F600"));
  // The length is given explicitly, and the text ends in a high surrogate with no partner. It is
  // written as U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_BYTES_EQ(hex("41 EF BF BD"), to_bytes(CP_UTF8, std::u16string(u"A\xD800", 2)));
  // DE AD is the failure marker of to_bytes, not converted output.
  EXPECT_BYTES_EQ(hex("DE AD"), to_bytes(CP_UTF8, std::u16string(u"A\xD800", 2), WC_ERR_INVALID_CHARS));
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePageCalls, SizesTerminatorsAndShortBuffers) {
  TempMachine m;
  // Length -1 converts the terminator too.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82\xA0" "A", -1, nullptr, 0), 3);
  // Two bytes for U+3042, one for the letter and one for the terminator.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042A", -1, nullptr, 0, nullptr, nullptr), 4);

  // A short buffer fails and nothing is written past it.
  char out[6] = {'.', '.', '.', '.', '.', '.'};
  SetLastError(0);
  // Two characters of two bytes each need 4 bytes, but only 3 are offered. The array is larger
  // than the size passed, so out[3] shows whether the call wrote beyond its limit.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042\u3044", 2, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(out[3], '.');
  WCHAR wout[3] = {u'.', u'.', u'.'};
  // Three units are needed and two are offered; wout[2] is the mark behind the offered room.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, wout, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(wout[2], u'.');
}

TEST(CodePageCalls, RefusedArguments) {
  TempMachine m;
  WCHAR w[4];
  char a[4];
  BOOL used = FALSE;
  // The calls are stored as functions and made later in the loop, so each runs right after the
  // last error has been cleared. They capture the buffers by reference, which therefore must
  // outlive the loop.
  struct Case {
    const char* what;
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"null input", [&] { return MultiByteToWideChar(1252, 0, nullptr, 3, w, 4); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(1252, 0, "a", 0, w, 4); }, ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(1250, 0, "a", 1, w, 4); }, ERROR_INVALID_PARAMETER},
      {"composite flag", [&] { return MultiByteToWideChar(1252, MB_COMPOSITE, "a", 1, w, 4); }, ERROR_INVALID_FLAGS},
      {"utf-8 with precomposed", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 4); },
       ERROR_INVALID_FLAGS},
      {"utf-8 with default char", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, a, 4, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"utf-8 with used flag", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, a, 4, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"strict flag on 1252",
       [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, a, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"null output with size", [&] { return WideCharToMultiByte(1252, 0, u"a", 1, nullptr, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"injected failure",
       [&] {
         // Created inside the call, so the failure is injected for this one conversion and is gone
         // when the function returns.
         vplat::ScopedFailure f("WideCharToMultiByte", ERROR_OUTOFMEMORY);
         return WideCharToMultiByte(1252, 0, u"a", 1, a, 4, nullptr, nullptr);
       },
       ERROR_OUTOFMEMORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(CodePageFacts, AnsiCodePageFollowsTheMachine) {
  TempMachine m;
  // With no code page set, the test machine answers as a Western system: 1252 for ANSI and 437 for
  // OEM text. In 1252 no byte leads a pair, so 0x81 is not a lead byte yet.
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_FALSE(IsDBCSLeadByte(0x81));
  EXPECT_EQ(vplat::ansi_to_utf16("\x80"), u"\u20AC");

  // This one fact drives everything below that names no code page: both queries, the lead-byte
  // test, the ANSI helpers and CP_ACP.
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  // FC is the last lead byte and FD is outside; A0 lies in the gap between the two ranges.
  EXPECT_TRUE(IsDBCSLeadByte(0xFC));
  EXPECT_FALSE(IsDBCSLeadByte(0xA0));
  EXPECT_FALSE(IsDBCSLeadByte(0xFD));
  // The Ex form names its code page, so the machine's setting does not matter to it.
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0xE0));
  EXPECT_EQ(vplat::ansi_to_utf16("\x82\xA0"), u"\u3042");
  EXPECT_EQ(to_wide(CP_ACP, hex("82 A0")), u"\u3042");

  // ANSI text made by the stand-in itself never uses best fit.
  bool lossy = false;
  // WideCharToMultiByte would turn U+00A5 into 5C by best fit. Here it becomes a question mark and
  // is reported as lossy, while U+3042 still converts to 82 A0.
  EXPECT_EQ(vplat::utf16_to_ansi(u"\u00A5\u3042", &lossy), "?\x82\xA0");
  EXPECT_TRUE(lossy);
}

TEST(CodePageFacts, CodePageInformation) {
  TempMachine m;
  CPINFO info{};
  ASSERT_TRUE(GetCPInfo(932, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(info.DefaultChar[0], 0x3F);
  // Lead bytes are listed as pairs of first and last value, 81 to 9F and E0 to FC, and zeros end
  // the list.
  const BYTE leads[12] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(info.LeadByte, leads, sizeof leads));
  ASSERT_TRUE(GetCPInfo(1252, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  // A zero in the first place means that there are no lead bytes at all.
  EXPECT_EQ(info.LeadByte[0], 0);
  ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
  EXPECT_EQ(info.MaxCharSize, 4u);
  EXPECT_FALSE(GetCPInfo(1250, &info));
  EXPECT_TRUE(IsValidCodePage(932));
  EXPECT_FALSE(IsValidCodePage(1250));
}

TEST(CodePageCrt, MbstowcsAndWcstombsUseTheAnsiCodePage) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  WCHAR w[8];
  // A null destination only counts, without the terminator: the three input bytes are two
  // characters.
  EXPECT_EQ(mbstowcs(nullptr, "a\x82\xA0", 0), 2u);
  EXPECT_EQ(mbstowcs(w, "a\x82\xA0", 8), 2u);
  EXPECT_EQ(std::u16string(w), u"a\u3042");
  // 85 40 is a well-formed pair without a character. MultiByteToWideChar gives U+30FB for it by
  // default, but the C function fails.
  EXPECT_EQ(mbstowcs(w, "\x85\x40", 8), static_cast<std::size_t>(-1));

  char a[8] = {'.', '.', '.', '.', '.', '.', '.', '.'};
  EXPECT_EQ(wcstombs(nullptr, u"a\u3042", 0), 3u);
  // A double-byte character that does not fit whole is left out.
  EXPECT_EQ(wcstombs(a, u"a\u3042", 2), 1u);
  // Only the letter was converted, and the byte left over holds the terminator.
  EXPECT_BYTES_EQ(hex("61 00"), Bytes(a, a + 2));
  // No default character is used here: a character missing from the code page fails the whole
  // call.
  EXPECT_EQ(wcstombs(a, u"\u00E9", 8), static_cast<std::size_t>(-1));
}

}  // namespace
