// System facts: version, locale, names, environment and the debugger output,
// answered from the machine's facts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <thread>

#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;

std::string u8(std::u16string_view s) { return vplat::to_utf8(s); }

std::u16string locale_text(LCTYPE type) {
  WCHAR buf[32];
  // The count includes the terminator and is 0 on failure. The marker text returned then shows up
  // as a mismatch, and the unfilled buffer is never read.
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 32);
  return n ? std::u16string(buf) : u"<fail>";
}

std::u16string user_name() {
  WCHAR buf[UNLEN + 1];
  // UNLEN leaves out the terminator, hence the extra unit. size is both input and output: capacity
  // going in, length coming out.
  DWORD size = UNLEN + 1;
  return GetUserNameW(buf, &size) ? std::u16string(buf) : u"<fail>";
}

TEST(SystemFacts, DefaultsOfAFreshMachine) {
  TempMachine m;
  OSVERSIONINFOEXW v{};
  // The size field tells GetVersionExW which record it was given; with the longer one it also
  // fills fields such as wProductType.
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  EXPECT_EQ(v.dwMajorVersion, 10u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwBuildNumber, 19045u);
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.szCSDVersion[0], 0);
  EXPECT_EQ(v.wProductType, VER_NT_WORKSTATION);
  // No fact has been set, so the values from here on are what the calls answer by themselves:
  // United States English, country code 1 and code page 1252.
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  EXPECT_EQ(u8(locale_text(LOCALE_ICOUNTRY)), "1");
  EXPECT_EQ(u8(locale_text(LOCALE_IMEASURE)), "1");
  EXPECT_EQ(u8(locale_text(LOCALE_SDECIMAL)), ".");
  EXPECT_EQ(u8(locale_text(LOCALE_SISO639LANGNAME)), "en");
  EXPECT_EQ(u8(locale_text(LOCALE_ILANGUAGE)), "0409");
  EXPECT_EQ(u8(locale_text(LOCALE_IDEFAULTANSICODEPAGE)), "1252");
  EXPECT_EQ(u8(user_name()), "User");
}

TEST(SystemFacts, ConfiguredFactsSurviveAReopen) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "SYSTEM"));
  ASSERT_TRUE(vplat::set_machine_fact("ComputerName", "PRINTSRV"));
  ASSERT_TRUE(vplat::set_machine_fact("OSVersion", "5.1.2600"));
  ASSERT_TRUE(vplat::set_machine_fact("OSServicePack", "2.0"));
  // This number is given in hexadecimal text, while Country and ACP are given in decimal; both
  // forms must be understood.
  ASSERT_TRUE(vplat::set_machine_fact("UILanguage", "0x040C"));
  ASSERT_TRUE(vplat::set_machine_fact("Country", "33"));
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  // Everything was set before this point, so the answers below must come back from what the
  // machine stored.
  m.reopen();

  EXPECT_EQ(u8(user_name()), "SYSTEM");
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  // On success the size leaves out the terminator: PRINTSRV has eight letters.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(u8(name), "PRINTSRV");
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(&v));
  // The three parts of 5.1.2600 become major, minor and build number.
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(v.dwBuildNumber, 2600u);
  EXPECT_EQ(u8(v.szCSDVersion), "Service Pack 2");
  EXPECT_EQ(GetUserDefaultLangID(), 0x040C);
  // The primary language is the low ten bits: 0x040C & 0x3FF is 0x0C, French.
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), LANG_FRENCH);
  EXPECT_EQ(u8(locale_text(LOCALE_ICOUNTRY)), "33");
  EXPECT_EQ(GetACP(), 932u);
}

// Fact reads keep their prepared statement, not the answers: a fact another
// process writes into the machine's database, and the facts of the next
// machine opened, are read as they are now.
TEST(SystemFacts, ReadsSeeOtherWritersAndTheNextMachine) {
  // Held by pointer so that the first machine can be closed halfway through, before the second one
  // is opened.
  auto first = std::make_unique<TempMachine>();
  ASSERT_TRUE(vplat::set_machine_fact("ComputerName", "FIRST"));
  EXPECT_EQ(vplat::machine_fact("ComputerName"), "FIRST");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((first->root() / "machine.db").c_str(), &other), SQLITE_OK);
  // If the database is locked, this connection waits up to five seconds instead of failing at
  // once.
  sqlite3_busy_timeout(other, 5000);
  // The update goes through a connection of its own, past set_machine_fact, so nothing on this
  // side is told that the value changed.
  ASSERT_EQ(sqlite3_exec(other, "UPDATE facts SET value = 'CHANGED' WHERE key = 'ComputerName'", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(vplat::machine_fact("ComputerName"), "CHANGED");
  // The first machine must be gone before the next is made. A read that still used the first one's
  // statement would answer CHANGED below, not nullopt.
  first.reset();

  TempMachine second;
  // machine_fact reports only what was stored. A new machine has no ComputerName fact, although
  // GetComputerNameW still answers with a default name.
  EXPECT_EQ(vplat::machine_fact("ComputerName"), std::nullopt);
  ASSERT_TRUE(vplat::set_machine_fact("ComputerName", "SECOND"));
  EXPECT_EQ(vplat::machine_fact("ComputerName"), "SECOND");
}

TEST(SystemFacts, VersionRecordSizeIsChecked) {
  TempMachine m;
  OSVERSIONINFOW v{};
  // 100 is the size of neither version record, so the call must refuse it and not guess how much
  // it may write.
  v.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExW(&v));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  OSVERSIONINFOA a{};
  // The ANSI record is shorter than the wide one, since its service pack text takes one byte per
  // character; its own size must be accepted.
  a.dwOSVersionInfoSize = sizeof a;
  ASSERT_TRUE(GetVersionExA(&a));
  EXPECT_EQ(a.dwMajorVersion, 10u);
}

// VerifyVersionInfoW(major.minor.sp >= want) the way drivers test "XP or later".
bool at_least(DWORD major, DWORD minor, WORD sp = 0) {
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.dwMajorVersion = major;
  want.dwMinorVersion = minor;
  want.wServicePackMajor = sp;
  ULONGLONG mask = 0;
  // Each call adds one field's condition to the mask it is given and returns the result, so the
  // value has to be carried along.
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  // The fields named here must match those given a condition above; a named field without one is
  // an error, not a mismatch.
  const BOOL r = VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask);
  if (!r) {
    // Tells an older system apart from a badly formed request, which would fail with
    // ERROR_BAD_ARGUMENTS.
    EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
  }
  return r != FALSE;
}

TEST(SystemFacts, VerifyVersionComparesMajorMinorAndServicePackInOrder) {
  TempMachine m;
  struct Case {
    const char* version;
    const char* sp;
    DWORD major, minor;
    WORD sp_major;
    bool want;
  } cases[] = {
      {"10.0.19045", "0.0", 5, 1, 0, true},   // a higher major wins though its minor is lower
      {"5.1.2600", "0.0", 5, 1, 0, true},
      {"5.0.2195", "4.0", 5, 1, 0, false},    // 2000 is older than XP whatever its service pack
      {"5.1.2600", "1.0", 5, 1, 2, false},
      {"5.1.2600", "3.0", 5, 1, 2, true},
      {"6.0.6000", "0.0", 5, 1, 0, true},
      {"4.0.1381", "6.0", 5, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " sp " + c.sp);
    ASSERT_TRUE(vplat::set_machine_fact("OSVersion", c.version));
    ASSERT_TRUE(vplat::set_machine_fact("OSServicePack", c.sp));
    // The first field that differs decides. For 5.0 with service pack 4 against 5.1, the majors
    // are equal and minor 0 is below 1, so the answer is false and the service pack never counts.
    // For 5.1 against 5.1 the service pack decides, 1 failing and 3 passing where 2 is wanted.
    EXPECT_EQ(at_least(c.major, c.minor, c.sp_major), c.want);
  }
}

TEST(SystemFacts, VerifyVersionOtherFieldsAndBadMasks) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("OSVersion", "4.10.1998"));
  ASSERT_TRUE(vplat::set_machine_fact("OSPlatformId", "1"));
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.dwPlatformId = VER_PLATFORM_WIN32_NT;
  // Platform id 1 is VER_PLATFORM_WIN32_WINDOWS, so asking for NT fails as a plain mismatch, with
  // the same error as a version that is too old.
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_PLATFORMID, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));
  EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
  want.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_PLATFORMID, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));
  want.dwBuildNumber = 2000;
  // The condition reads as machine value, operator, wanted value: build 1998 is less than 2000, so
  // this holds.
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_BUILDNUMBER, VerSetConditionMask(0, VER_BUILDNUMBER, VER_LESS)));

  // A request that names no field is an error, not a test that trivially succeeds.
  EXPECT_FALSE(VerifyVersionInfoW(&want, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_MAJORVERSION, 0));  // no condition for a named field
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
  // The mask keeps three bits per field, in the fields' bit order.
  EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION | VER_MAJORVERSION, VER_GREATER_EQUAL), 0x1Bull);
  // VER_SERVICEPACKMAJOR is bit 5, so its condition starts at bit 5 * 3 = 15, and VER_EQUAL is 1.
  // In the check above, VER_GREATER_EQUAL (3) lands in the two lowest groups: 3 + 3 * 8 = 0x1B.
  EXPECT_EQ(VerSetConditionMask(0, VER_SERVICEPACKMAJOR, VER_EQUAL), 1ull << 15);
}

TEST(SystemFacts, LocaleCallsFollowTheBufferRules) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("Country", "81"));
  // A size of 0 asks for the length needed: two digits and the terminator make 3, which is why the
  // two-unit buffer below is too small.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 3);
  WCHAR small[2];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char a[8];
  // LOCALE_NOUSEROVERRIDE is a flag combined with the type, and it must be taken off before the
  // type is looked up.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY | LOCALE_NOUSEROVERRIDE, a, 8), 3);
  EXPECT_STREQ(a, "81");
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_ICOUNTRY, small, 2), 0);  // a locale the machine lacks
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An unknown type is reported as bad flags, whereas an unknown locale above is a bad parameter.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  vplat::ScopedFailure f("GetLocaleInfoW", ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, small, 2), 0);
}

TEST(SystemFacts, NameCallsFollowTheBufferRules) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "Anna"));
  DWORD size = 2;
  WCHAR w[8];
  EXPECT_FALSE(GetUserNameW(w, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 5u);  // with the terminator
  // size still holds the 5 from the failed call, so this also shows that the reported size is
  // enough.
  ASSERT_TRUE(GetUserNameW(w, &size));
  EXPECT_EQ(size, 5u);
  char a[8];
  size = 8;
  ASSERT_TRUE(GetUserNameA(a, &size));
  EXPECT_STREQ(a, "Anna");

  size = 3;
  EXPECT_FALSE(GetComputerNameW(w, &size));
  // The computer name follows other rules than the user name: the error is ERROR_BUFFER_OVERFLOW,
  // and the terminator is counted only when the call fails, 12 against 11 on success.
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 12u);  // "WORKSTATION" and its terminator
  char computer[16];
  size = 16;
  ASSERT_TRUE(GetComputerNameA(computer, &size));
  EXPECT_EQ(size, 11u);  // without the terminator
  EXPECT_STREQ(computer, "WORKSTATION");
}

TEST(SystemFacts, EnvironmentVariables) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "Anna"));
  // A fact whose key starts with Env: supplies the environment variable named after the colon.
  ASSERT_TRUE(vplat::set_machine_fact("Env:TEMP", "c:\\temp\\anna"));
  WCHAR buf[64];
  // The name is matched without regard to case. On success the count omits the terminator, 12
  // here; when the buffer is too small it includes it, 13 below.
  EXPECT_EQ(GetEnvironmentVariableW(u"temp", buf, 64), 12u);
  EXPECT_EQ(u8(buf), "c:\\temp\\anna");
  EXPECT_EQ(GetEnvironmentVariableW(u"TEMP", buf, 5), 13u);  // size needed
  EXPECT_EQ(GetEnvironmentVariableW(u"NoSuchVariable", buf, 64), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

  // The text mixes variables that exist with one that does not and a lone percent sign; the last
  // two must come through unchanged.
  const WCHAR* text = u"%SystemRoot%\\x;%USERNAME%;%unknown%;100%";
  const DWORD needed = ExpandEnvironmentStringsW(text, nullptr, 0);
  std::u16string out(needed, u'#');
  EXPECT_EQ(ExpandEnvironmentStringsW(text, out.data(), needed), needed);
  // needed includes the terminator, so out is one unit longer than its text; c_str() makes the
  // comparison end at the terminator.
  EXPECT_EQ(u8(out.c_str()), "c:\\windows\\x;Anna;%unknown%;100%");
}

TEST(SystemFacts, DebugOutputIsRecorded) {
  TempMachine m;
  // Cleared first so that the count of two below covers just the two calls that follow.
  vplat::clear_debug_output();
  OutputDebugStringW(u"IN << DrvDocumentEvent\r\n");
  // The byte 0xE9 is read in the machine's code page, 1252 by default, and recorded as U+00E9,
  // which is C3 A9 in UTF-8.
  OutputDebugStringA("caf\xE9");
  const auto lines = vplat::debug_output();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(u8(lines[0]), "IN << DrvDocumentEvent\r\n");
  EXPECT_EQ(u8(lines[1]), "caf\xC3\xA9");
  vplat::clear_debug_output();
  EXPECT_TRUE(vplat::debug_output().empty());
}

TEST(SystemFacts, ProcessAndThreadIds) {
  const DWORD main_thread = GetCurrentThreadId();
  // Starts equal to the main thread's id, so the check fails unless the thread stores a different
  // one. The join makes the value ready to read.
  DWORD other = main_thread;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, main_thread);
  EXPECT_NE(GetCurrentProcessId(), 0u);
  // The current process is named by the pseudo handle -1, not by a handle that has been opened.
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
}

}  // namespace
