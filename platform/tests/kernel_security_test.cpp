// Tokens and SIDs: the administrator test as drivers make it, answered from
// the machine's facts.
#include <gtest/gtest.h>

#include <vector>

#include "byte_compare.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;

// Open the process token, read its groups with the two-call pattern and look
// for BUILTIN\Administrators.
bool in_administrators_group() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  // The sizing call is meant to fail: with no buffer it reports ERROR_INSUFFICIENT_BUFFER and
  // leaves in size the byte count the second call needs.
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(size);
  DWORD again = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buf.data(), size, &again));
  EXPECT_EQ(again, size);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  bool found = false;
  // groups is only a view onto buf, so buf has to stay alive and unresized through the loop.
  // TOKEN_GROUPS declares a short array; GroupCount gives its real length.
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buf.data());
  for (DWORD i = 0; i < groups->GroupCount; ++i)
    if (EqualSid(groups->Groups[i].Sid, admins)) found = true;
  // FreeSid answers null on success and the pointer itself on failure, the reverse of what a BOOL
  // call would suggest.
  EXPECT_EQ(FreeSid(admins), nullptr);
  EXPECT_TRUE(CloseHandle(token));
  return found;
}

TEST(Token, AdministratorFactDecidesTheGroup) {
  TempMachine m;
  EXPECT_TRUE(in_administrators_group());  // default 1
  // The fact is changed while the machine stays open, so the next token opened must already
  // reflect it.
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "0"));
  EXPECT_FALSE(in_administrators_group());

  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  // 32 and 544 are the values of SECURITY_BUILTIN_DOMAIN_RID and DOMAIN_ALIAS_RID_ADMINS, so this
  // is the same SID the helper builds, S-1-5-32-544.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
  // Starting from TRUE means the EXPECT_FALSE below passes only if the call wrote its answer.
  BOOL member = TRUE;
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_FALSE(member);
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "1"));
  // The same SID is asked about again after the fact has changed, so the answer must follow the
  // fact at the time of the call.
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_TRUE(member);
  FreeSid(admins);
}

TEST(Token, UserSidOfTheSystemAccount) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "SYSTEM"));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE buf[64];
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, buf, sizeof buf, &size));
  // The SID follows the TOKEN_USER record in the buffer. It takes 8 fixed bytes plus 4 for each
  // sub-authority, so one sub-authority makes 12.
  EXPECT_EQ(size, sizeof(TOKEN_USER) + 12);
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buf);
  ASSERT_EQ(GetLengthSid(user->User.Sid), 12u);
  const auto* sid = static_cast<const BYTE*>(user->User.Sid);
  EXPECT_BYTES_EQ(vtest::hex("01"                   // revision
                             "01"                   // one sub-authority
                             "00 00 00 00 00 05"    // NT authority, big-endian
                             "12 00 00 00"),        // 18: local system
                  vtest::Bytes(sid, sid + 12));
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(CloseHandle(token));
  // A closed token must be refused as an invalid handle instead of still answering for the
  // account.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, buf, sizeof buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Tokens live in the one kernel-object table: CloseHandle closes them, and a
// token and a file handle are never taken for each other.
TEST(Token, HandlesAreKernelObjects) {
  TempMachine m;
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  HANDLE file = CreateFileW(u"c:\\token.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  BYTE buf[64];
  DWORD size = 0;
  // Both handles are open here, so the refusals come from the kind of object and not from a stale
  // handle.
  EXPECT_FALSE(GetTokenInformation(file, TokenUser, buf, sizeof buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(token, buf, sizeof buf, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(CloseHandle(token));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Token, RefusedCalls) {
  TempMachine m;
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x1234), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  {
    // The failure stays armed until the closing brace; the same OpenProcessToken call after the
    // block has to succeed.
    vplat::ScopedFailure f("OpenProcessToken", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  // One sub-authority of value 0 under the world authority makes S-1-1-0, the group that holds
  // everyone.
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  BOOL member = FALSE;
  // A primary token cannot be named; the caller's own is checked with null.
  EXPECT_FALSE(CheckTokenMembership(token, everyone, &member));
  EXPECT_EQ(GetLastError(), ERROR_NO_IMPERSONATION_TOKEN);
  ASSERT_TRUE(CheckTokenMembership(nullptr, everyone, &member));
  EXPECT_TRUE(member);
  // A SID holds at most eight sub-authorities, so nine are refused. The refused call must leave
  // everyone as it was, because the next line frees the SID it still points to.
  EXPECT_FALSE(AllocateAndInitializeSid(&world, 9, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPECT_EQ(FreeSid(everyone), nullptr);
  int not_a_sid = 0;
  // A pointer that did not come from AllocateAndInitializeSid is handed back, which is how FreeSid
  // reports failure.
  EXPECT_EQ(FreeSid(&not_a_sid), &not_a_sid);
  EXPECT_TRUE(CloseHandle(token));
}

}  // namespace
