// Access tokens and security identifiers, as far as the drivers use them:
// the user of the process and its groups, for the administrator test.
#pragma once

#include "vplat/types.h"

using PSID = void*;

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;

// A security identifier: revision 1, the count of sub-authorities, the
// authority (big-endian 48 bits) and the sub-authorities.
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
static_assert(sizeof(SID) == 12);

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};
static_assert(sizeof(SID_AND_ATTRIBUTES) == 16 && sizeof(TOKEN_GROUPS) == 24);
using PTOKEN_USER = TOKEN_USER*;
using PTOKEN_GROUPS = TOKEN_GROUPS*;

enum TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups = 2,
};

constexpr BYTE SID_REVISION = 1;
constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NULL_SID_AUTHORITY = {{0, 0, 0, 0, 0, 0}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};

constexpr DWORD SECURITY_WORLD_RID = 0x00000000;
constexpr DWORD SECURITY_AUTHENTICATED_USER_RID = 0x0000000B;
constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 0x00000012;
constexpr DWORD SECURITY_NT_NON_UNIQUE = 0x00000015;
constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 0x00000020;
constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 0x00000220;
constexpr DWORD DOMAIN_ALIAS_RID_USERS = 0x00000221;

constexpr DWORD SE_GROUP_MANDATORY = 0x00000001;
constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x00000002;
constexpr DWORD SE_GROUP_ENABLED = 0x00000004;
constexpr DWORD SE_GROUP_OWNER = 0x00000008;
constexpr DWORD SE_GROUP_USE_FOR_DENY_ONLY = 0x00000010;

constexpr DWORD TOKEN_ASSIGN_PRIMARY = 0x0001;
constexpr DWORD TOKEN_DUPLICATE = 0x0002;
constexpr DWORD TOKEN_IMPERSONATE = 0x0004;
constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_QUERY_SOURCE = 0x0010;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr DWORD TOKEN_ADJUST_GROUPS = 0x0040;
constexpr DWORD TOKEN_ADJUST_DEFAULT = 0x0080;

extern "C" {

// The token of the caller's process (GetCurrentProcess()): its user and
// groups as the machine's facts say when it is opened. Closed with
// CloseHandle.
VPLAT_API BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desired_access, PHANDLE token);
// TokenUser or TokenGroups into `out`, the SIDs packed behind the record.
// *needed receives the size; a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER, so a first call with size 0 finds the size.
VPLAT_API BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS type, LPVOID out, DWORD size,
                                          PDWORD needed);
// Whether the token (null: the caller's) holds the SID as an enabled group.
VPLAT_API BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, BOOL* is_member);

// A SID of up to eight sub-authorities, freed with FreeSid.
VPLAT_API BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0,
                                               DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5,
                                               DWORD sub6, DWORD sub7, PSID* sid);
VPLAT_API PVOID WINAPI FreeSid(PSID sid);
VPLAT_API BOOL WINAPI EqualSid(PSID a, PSID b);
VPLAT_API BOOL WINAPI IsValidSid(PSID sid);
VPLAT_API DWORD WINAPI GetLengthSid(PSID sid);

}  // extern "C"
