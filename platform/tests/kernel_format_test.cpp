// The wsprintf family with the platform's rules, and swprintf on WCHAR.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;

// Turns UTF-16 into UTF-8 so that test messages show readable text.
std::string narrow(std::u16string_view s) { return vplat::to_utf8(s); }

// Formats into a buffer larger than the 1024-character limit of wsprintfW and checks that the
// returned count equals the length of the text. The arguments pass through a variadic call, so
// their types must match the conversions in the format.
template <typename... Args>
std::u16string fmt_w(const char16_t* format, Args... args) {
  WCHAR out[1100];
  const int n = wsprintfW(out, format, args...);
  EXPECT_EQ(n, static_cast<int>(vplat::wlen(out)));
  return out;
}

TEST(Wsprintf, WideFormats) {
  TempMachine m;
  // Needs more than 32 bits, so a conversion that read only the low half would print 3456789a and
  // be noticed.
  const std::int64_t big = 0x123456789ALL;
  struct Case {
    std::u16string got;
    std::u16string want;
  } cases[] = {
      {fmt_w(u"%d|%i|%u", -42, 7, 3000000000u), u"-42|7|3000000000"},
      {fmt_w(u"%02d-%04d|%3d|%-3d|", 5, 42, 7, 7), u"05-0042|  7|7  |"},
      {fmt_w(u"%x|%X|%08x|0x%0x|%#x|%#X|%o", 255, 255, 0xBEEF, 0, 255, 255, 8), u"ff|FF|0000beef|0x0|0xff|0XFF|10"},
      {fmt_w(u"%05d|%-05d|", -42, -42), u"-0042|-42  |"},
      {fmt_w(u"%.3d|%5.3d", 7, 7), u"007|  007"},
      // long is 32-bit on the platform; h is 16-bit
      {fmt_w(u"%ld|%lu|%lx", -1, 0xFFFFFFFFu, 0xFFFFFFFFu), u"-1|4294967295|ffffffff"},
      {fmt_w(u"%hd|%hu", 0x18000, 0x1FFFF), u"-32768|65535"},
      {fmt_w(u"%I64d|%I64u|%I64x|%lld", -big, static_cast<std::uint64_t>(big), big, big),
       u"-78187493530|78187493530|123456789a|78187493530"},
      // texts: %s wide in a W function, %hs and %S narrow, %ls wide
      {fmt_w(u"%s|%ls|%hs|%S", u"wide", u"wide", "narrow", "narrow"), u"wide|wide|narrow|narrow"},
      {fmt_w(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab    ][ab]"},
      {fmt_w(u"%s%d|%s%lu", u"Sel", 3, u"n", 12u), u"Sel3|n12"},
      {fmt_w(u"%u.%02u", 1u, 5u), u"1.05"},
      {fmt_w(u"%c%C%lc%hc", u'W', 'n', u'\u3042', 'x'), u"Wn\u3042x"},
      {fmt_w(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
      {fmt_w(u"100%%|%y|%", 1), u"100%|y|"},  // unknown conversion written as it stands
      {fmt_w(u"%p", reinterpret_cast<void*>(0xABCD)), u"000000000000ABCD"},
  };
  // The texts were all made while the array was built. The loop only compares them, so a wrong
  // count found inside fmt_w is reported before any trace here.
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.want));
    EXPECT_EQ(narrow(c.got), narrow(c.want));
  }
}

TEST(Wsprintf, NarrowTextsFollowTheAnsiCodePage) {
  TempMachine m;
  EXPECT_EQ(fmt_w(u"%hs", "\x80"), u"\u20AC");
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  EXPECT_EQ(fmt_w(u"%S!", "\x82\xA0"), u"\u3042!");

  char out[64];
  // In the A function %s is narrow and %S is wide, the reverse of the W function. The result
  // counts bytes: 3 + 1 + 2 + 1 + 1 + 1 + 2 = 11, with U+00E9 written as a question mark because
  // 932 lacks it.
  EXPECT_EQ(wsprintfA(out, "%s|%S|%ls|%d", "a\x82\xA0", u"\u3044", u"\u00E9", -3), 11);
  EXPECT_STREQ(out, "a\x82\xA0|\x82\xA2|?|-3");
}

TEST(Wsprintf, OutputIsCutAt1024Characters) {
  TempMachine m;
  const std::u16string long_text(2000, u'x');
  std::u16string out(1100, u'#');
  // The two letters and 1021 of the x make 1023 characters, and the terminator fills the last of
  // the 1024 places. The mark at index 1024 must survive.
  EXPECT_EQ(wsprintfW(out.data(), u"ab%s", long_text.c_str()), 1023);
  EXPECT_EQ(out[1022], u'x');
  EXPECT_EQ(out[1023], u'\0');
  EXPECT_EQ(out[1024], u'#');

  std::string aout(1100, '#');
  // The narrow form has the same limit.
  EXPECT_EQ(wsprintfA(aout.data(), "%s", std::string(1500, 'y').c_str()), 1023);
  EXPECT_EQ(aout[1023], '\0');
  EXPECT_EQ(aout[1024], '#');
}

// wvsprintfW takes a va_list, which only a variadic function can build, hence this wrapper. The
// list must be ended before returning.
int call_wvsprintf(WCHAR* out, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = wvsprintfW(out, format, ap);
  va_end(ap);
  return n;
}

TEST(Wsprintf, VaListForm) {
  TempMachine m;
  WCHAR out[64];
  EXPECT_EQ(call_wvsprintf(out, u"%s=%lu", u"size", 768u), 8);
  EXPECT_EQ(std::u16string(out), u"size=768");
}

TEST(Swprintf, BoundedAndWithCrtFlags) {
  TempMachine m;
  WCHAR out[8];
  EXPECT_EQ(swprintf(out, 8, u"%+d|% d", 5, 5), 5);
  EXPECT_EQ(std::u16string(out), u"+5| 5");
  // Each star takes its width from the arguments: 3 pads on the left, and 2 with the minus sign
  // pads on the right. Seven characters and the terminator fill the buffer exactly.
  EXPECT_EQ(swprintf(out, 8, u"%*d|%-*d|", 3, 1, 2, 1), 7);
  EXPECT_EQ(std::u16string(out), u"  1|1 |");
  // The whole text would be nine characters. Seven and a terminator are kept, although the result
  // is -1.
  EXPECT_EQ(swprintf(out, 8, u"(%S-%S %S)", "1", "22", "mm"), -1);  // does not fit
  EXPECT_EQ(std::u16string(out), u"(1-22 m");                        // cut, terminated
  EXPECT_EQ(swprintf(out, 8, u"%s", std::u16string(1500, u'z').c_str()), -1);
}

}  // namespace

namespace {

// The system's text of an error, as an application shows a failure: with
// its line end, into room for it and its terminator; no text for a code it
// does not know, nor into too little room.
TEST(FormatMessage, GivesTheSystemsTextOfAnError) {
  constexpr DWORD kFromSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  WCHAR text[64] = {};
  // The count covers the 29 characters of the sentence and its two line-end characters, but not
  // the terminator.
  EXPECT_EQ(FormatMessageW(kFromSystem, nullptr, ERROR_NOT_SUPPORTED, 0, text, 64, nullptr), 31u);
  EXPECT_EQ(std::u16string(text), u"The request is not supported.\r\n");
  EXPECT_EQ(FormatMessageW(kFromSystem, nullptr, ERROR_ACCESS_DENIED, 0, text, 64, nullptr), 19u);
  EXPECT_EQ(std::u16string(text), u"Access is denied.\r\n");
  // In order: an unknown code; room for the 31 characters but not the terminator; no source flag;
  // and an extra flag bit that is not accepted.
  const struct {
    DWORD flags;
    DWORD code;
    DWORD room;
    DWORD error;
  } refused[] = {
      {kFromSystem, 0x20000101, 64, ERROR_MR_MID_NOT_FOUND},
      {kFromSystem, ERROR_NOT_SUPPORTED, 31, ERROR_INSUFFICIENT_BUFFER},
      {FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_NOT_SUPPORTED, 64, ERROR_INVALID_PARAMETER},
      {kFromSystem | 0x100, ERROR_NOT_SUPPORTED, 64, ERROR_INVALID_PARAMETER},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.code);
    // Cleared so that each refusal has to set its own error.
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(r.flags, nullptr, r.code, 0, text, r.room, nullptr), 0u);
    EXPECT_EQ(GetLastError(), r.error);
  }
}

}  // namespace
