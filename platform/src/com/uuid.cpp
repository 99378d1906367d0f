// The RPC runtime's UUID calls.
#include <sys/random.h>

#include <cstring>
#include <mutex>
#include <set>

#include "com/guid_text.h"
#include "vplat/com/rpc.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

// Strings handed out by UuidToStringW, so that RpcStringFreeW frees only
// those, and each once.
struct IssuedStrings {
  std::mutex m;
  std::set<WCHAR*> live;
};

// Never deleted, so strings can still be freed while static objects are destroyed at exit.
IssuedStrings& issued() {
  static auto* s = new IssuedStrings;
  return *s;
}

// getrandom may deliver fewer bytes than asked, so the loop continues after the part received.
// Zero or an error fails the whole request.
bool random_bytes(void* out, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(out);
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

extern "C" {

RPC_STATUS WINAPI UuidCreate(UUID* uuid) {
  // A local-only UUID is still a UUID: an injected RPC_S_UUID_LOCAL_ONLY
  // makes one and says so.
  const DWORD injected = vplat::injected_failure("UuidCreate", static_cast<DWORD>(RPC_S_UUID_NO_ADDRESS));
  if (injected && injected != static_cast<DWORD>(RPC_S_UUID_LOCAL_ONLY)) return static_cast<RPC_STATUS>(injected);
  if (!uuid) return RPC_S_INVALID_ARG;
  UUID u{};
  if (!random_bytes(&u, sizeof u)) return RPC_S_UUID_NO_ADDRESS;
  // The top four bits are replaced: 0xABCD becomes 0x4BCD, so the third group of the text starts
  // with 4.
  u.Data3 = static_cast<WORD>((u.Data3 & 0x0FFF) | 0x4000);    // version 4: random
  // 0xFF becomes 0xBF; the fourth group starts with 8, 9, a or b.
  u.Data4[0] = static_cast<BYTE>((u.Data4[0] & 0x3F) | 0x80);  // variant 10
  *uuid = u;
  return injected ? RPC_S_UUID_LOCAL_ONLY : RPC_S_OK;
}

RPC_STATUS WINAPI UuidToStringW(const UUID* uuid, RPC_WSTR* string_uuid) {
  VPLAT_FAIL_POINT("UuidToStringW", static_cast<DWORD>(RPC_S_OUT_OF_MEMORY), vplat::kAnswersError);
  if (!string_uuid) return RPC_S_INVALID_ARG;
  *string_uuid = nullptr;
  // A null uuid is written as the nil UUID.
  const UUID nil{};
  const std::u16string text = vplat::com::format_guid(uuid ? *uuid : nil, vplat::com::GuidCase::kLower);
  auto* out = new (std::nothrow) WCHAR[text.size() + 1];
  if (!out) return RPC_S_OUT_OF_MEMORY;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  {
    IssuedStrings& s = issued();
    std::lock_guard g(s.m);
    s.live.insert(out);
  }
  *string_uuid = out;
  return RPC_S_OK;
}

RPC_STATUS WINAPI UuidFromStringW(RPC_WSTR string_uuid, UUID* uuid) {
  VPLAT_FAIL_POINT("UuidFromStringW", static_cast<DWORD>(RPC_S_INVALID_STRING_UUID), vplat::kAnswersError);
  if (!uuid) return RPC_S_INVALID_ARG;
  // A null string means the nil UUID and succeeds.
  if (!string_uuid) {
    *uuid = UUID{};
    return RPC_S_OK;
  }
  // Only the bare form is accepted. On failure the caller's UUID stays unchanged.
  const auto parsed = vplat::com::parse_guid(vplat::wview(string_uuid), false);
  if (!parsed) return RPC_S_INVALID_STRING_UUID;
  *uuid = *parsed;
  return RPC_S_OK;
}

RPC_STATUS WINAPI RpcStringFreeW(RPC_WSTR* string) {
  if (!string) return RPC_S_INVALID_ARG;
  // Freeing sets the caller's pointer to null, so a second call with the same variable ends here.
  if (!*string) return RPC_S_OK;
  {
    IssuedStrings& s = issued();
    std::lock_guard g(s.m);
    // Erasing under the lock decides who frees: of two threads passing the same pointer, one finds
    // it and the other is refused. A pointer not issued here is never dereferenced.
    if (s.live.erase(*string) == 0) return RPC_S_INVALID_ARG;
  }
  delete[] *string;
  *string = nullptr;
  return RPC_S_OK;
}

}  // extern "C"
