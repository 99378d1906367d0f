// Services of the stamp editor.
#include "stamp_editor_services.h"

#include <memory>
#include <vector>

#include "vplat/windows.h"

namespace {

// Lets unique_ptr release a SID from AllocateAndInitializeSid, which must go to FreeSid and not to
// delete.
struct SidFree {
  void operator()(void* sid) const noexcept {
    if (sid) FreeSid(sid);
  }
};

}  // namespace

bool IsUserAdministrator() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  std::unique_ptr<void, decltype(&CloseHandle)> token(raw, &CloseHandle);
  DWORD needed = 0;
  // The sizing call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER while
  // setting `needed`; any other outcome counts as failure. The minimum size makes sure GroupCount
  // can be read.
  if (GetTokenInformation(raw, TokenGroups, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(TOKEN_GROUPS))
    return false;
  // The groups record with its SIDs packed behind it, aligned for the record.
  std::vector<std::uint64_t> buffer((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  if (!GetTokenInformation(raw, TokenGroups, buffer.data(), needed, &needed)) return false;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID raw_admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &raw_admins))
    return false;
  // Owned from here on, so each return below frees it.
  std::unique_ptr<void, SidFree> admins(raw_admins);
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  const SID_AND_ATTRIBUTES* group = groups->Groups;
  // The Sid pointers lead into `buffer`, which must therefore outlive this loop.
  for (DWORD i = 0; i < groups->GroupCount; ++i)
    if (EqualSid(group[i].Sid, admins.get())) return true;
  return false;
}
