// Access tokens and SIDs. The machine has one user (fact "UserName"): the
// system account "SYSTEM" or a local user of a fixed machine domain, in the
// Administrators group when the fact "IsAdmin" is 1.
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

#include "kernel/handles.h"
#include "kernel/kernel_internal.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::internal {

bool user_is_admin() { return fact_number(fact::kIsAdmin, 1) != 0; }

}  // namespace vplat::internal

namespace {

using SidBytes = std::vector<BYTE>;

// The machine's own domain, for the local user's SID.
constexpr DWORD kMachineDomain[] = {21, 1004336348, 1177238915, 682003330};
constexpr DWORD kLocalUserRid = 1001;
constexpr DWORD kGroupAttributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

// A SID's bytes: revision, count, the authority (big-endian, as given) and
// the sub-authorities (little-endian).
SidBytes make_sid(const SID_IDENTIFIER_AUTHORITY& authority, std::span<const DWORD> subs) {
  SidBytes b(8 + 4 * subs.size());
  b[0] = SID_REVISION;
  b[1] = static_cast<BYTE>(subs.size());
  std::memcpy(&b[2], authority.Value, 6);
  std::size_t off = 8;
  for (DWORD s : subs) {
    std::memcpy(&b[off], &s, 4);
    off += 4;
  }
  return b;
}

SidBytes make_sid(const SID_IDENTIFIER_AUTHORITY& authority, std::initializer_list<DWORD> subs) {
  return make_sid(authority, std::span<const DWORD>(subs.begin(), subs.size()));
}

struct Group {
  SidBytes sid;
  DWORD attributes;
};

// What a token says about its user, fixed when it is opened.
struct Token {
  SidBytes user;
  std::vector<Group> groups;
};

Token current_token() {
  Token t;
  const bool system = vplat::equal_nocase(vplat::from_utf8(vplat::current_user_name()), u"SYSTEM");
  const bool admin = vplat::internal::user_is_admin();
  if (system) {
    t.user = make_sid(SECURITY_NT_AUTHORITY, {SECURITY_LOCAL_SYSTEM_RID});
  } else {
    t.user = make_sid(SECURITY_NT_AUTHORITY,
                      {kMachineDomain[0], kMachineDomain[1], kMachineDomain[2], kMachineDomain[3], kLocalUserRid});
  }
  t.groups.push_back({make_sid(SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID}), kGroupAttributes});
  if (!system)
    t.groups.push_back(
        {make_sid(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}), kGroupAttributes});
  t.groups.push_back({make_sid(SECURITY_NT_AUTHORITY, {SECURITY_AUTHENTICATED_USER_RID}), kGroupAttributes});
  if (admin)
    t.groups.push_back({make_sid(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}),
                        kGroupAttributes | SE_GROUP_OWNER});
  return t;
}

// ---------------------------------------------------------------- handles

// A token in the kernel-object handle table, so that CloseHandle closes it.
// The token is fixed once opened.
struct TokenObject : vplat::handles::Object {
  explicit TokenObject(Token t) : Object(vplat::handles::Kind::Token), token(std::move(t)) {}
  const Token token;
};

HANDLE new_token_handle(Token token) {
  return vplat::handles::insert(std::make_shared<TokenObject>(std::move(token)));
}

// The token behind a handle; null when the handle is no open token. The
// object stays alive while the caller reads it, even if another thread
// closes the handle meanwhile.
std::shared_ptr<const Token> find_token(HANDLE h) {
  auto object = vplat::handles::find_as<TokenObject>(h, vplat::handles::Kind::Token);
  if (!object) return nullptr;
  return std::shared_ptr<const Token>(object, &object->token);
}

// SIDs made by AllocateAndInitializeSid, so that FreeSid can tell them.
struct SidTable {
  std::mutex m;
  std::unordered_set<void*> live;
};

SidTable& allocated_sids() {
  static SidTable t;
  return t;
}

std::size_t sid_length(const void* sid) {
  const auto* b = static_cast<const BYTE*>(sid);
  return 8 + 4 * static_cast<std::size_t>(b[1]);
}

bool valid_sid(const void* sid) {
  if (!sid) return false;
  const auto* b = static_cast<const BYTE*>(sid);
  return b[0] == SID_REVISION && b[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Lays out a record of `header` bytes followed by the SIDs, and points each
// SID_AND_ATTRIBUTES at its copy.
BOOL write_token_info(BYTE* out, DWORD size, PDWORD needed, std::size_t header,
                      const std::vector<const Group*>& entries, SID_AND_ATTRIBUTES* (*slot)(BYTE*, std::size_t)) {
  std::size_t total = header;
  for (const Group* e : entries) total += e->sid.size();
  if (needed) *needed = static_cast<DWORD>(total);
  if (!out || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(out, 0, total);
  std::size_t off = header;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(out + off, entries[i]->sid.data(), entries[i]->sid.size());
    SID_AND_ATTRIBUTES* s = slot(out, i);
    s->Sid = out + off;
    s->Attributes = entries[i]->attributes;
    off += entries[i]->sid.size();
  }
  return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
  VPLAT_FAIL_POINT("OpenProcessToken", ERROR_ACCESS_DENIED, FALSE);
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *token = new_token_handle(current_token());
  return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS type, LPVOID out, DWORD size, PDWORD needed) {
  VPLAT_FAIL_POINT("GetTokenInformation", ERROR_INVALID_HANDLE, FALSE);
  const auto t = find_token(token);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* bytes = static_cast<BYTE*>(out);
  switch (type) {
    case TokenUser: {
      const Group user{t->user, 0};
      return write_token_info(bytes, size, needed, sizeof(TOKEN_USER), {&user},
                              [](BYTE* p, std::size_t) { return &reinterpret_cast<TOKEN_USER*>(p)->User; });
    }
    case TokenGroups: {
      std::vector<const Group*> entries;
      for (const Group& g : t->groups) entries.push_back(&g);
      const std::size_t header = offsetof(TOKEN_GROUPS, Groups) + entries.size() * sizeof(SID_AND_ATTRIBUTES);
      const BOOL ok = write_token_info(bytes, size, needed, header, entries, [](BYTE* p, std::size_t i) {
        return reinterpret_cast<TOKEN_GROUPS*>(p)->Groups + i;
      });
      if (ok) reinterpret_cast<TOKEN_GROUPS*>(bytes)->GroupCount = static_cast<DWORD>(entries.size());
      return ok;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, BOOL* is_member) {
  VPLAT_FAIL_POINT("CheckTokenMembership", ERROR_INVALID_HANDLE, FALSE);
  if (!is_member || !valid_sid(sid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only an impersonation token may be named; this machine's tokens are all
  // primary ones, so a named token is refused as on the platform.
  if (token) {
    SetLastError(find_token(token) ? ERROR_NO_IMPERSONATION_TOKEN : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const auto t = current_token();
  const SidBytes wanted(static_cast<const BYTE*>(sid), static_cast<const BYTE*>(sid) + sid_length(sid));
  *is_member = FALSE;
  if (wanted == t.user) *is_member = TRUE;
  for (const Group& g : t.groups)
    if (g.sid == wanted && (g.attributes & SE_GROUP_ENABLED) && !(g.attributes & SE_GROUP_USE_FOR_DENY_ONLY))
      *is_member = TRUE;
  return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1,
                                     DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                                     PSID* sid) {
  VPLAT_FAIL_POINT("AllocateAndInitializeSid", ERROR_INVALID_PARAMETER, FALSE);
  if (!authority || !sid || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  const SidBytes bytes = make_sid(*authority, std::span<const DWORD>(subs, count));
  auto* b = new BYTE[bytes.size()];
  std::memcpy(b, bytes.data(), bytes.size());
  {
    SidTable& t = allocated_sids();
    std::lock_guard g(t.m);
    t.live.insert(b);
  }
  *sid = b;
  return TRUE;
}

PVOID WINAPI FreeSid(PSID sid) {
  SidTable& t = allocated_sids();
  std::lock_guard g(t.m);
  if (!t.live.erase(sid)) return sid;
  delete[] static_cast<BYTE*>(sid);
  return nullptr;
}

BOOL WINAPI EqualSid(PSID a, PSID b) {
  if (!valid_sid(a) || !valid_sid(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  const std::size_t n = sid_length(a);
  return (n == sid_length(b) && std::memcmp(a, b, n) == 0) ? TRUE : FALSE;
}

BOOL WINAPI IsValidSid(PSID sid) { return valid_sid(sid) ? TRUE : FALSE; }

DWORD WINAPI GetLengthSid(PSID sid) { return valid_sid(sid) ? static_cast<DWORD>(sid_length(sid)) : 0; }

}  // extern "C"
