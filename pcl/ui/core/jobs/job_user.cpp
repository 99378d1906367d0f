// The user name of a job: the caller's, or the machine's default user for a
// service.
#include "core/jobs/job_user.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "drivershared/handles.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/log/trace_log.h"

namespace vorlui {
namespace {

// The Winlogon value is read only up to this size.
constexpr DWORD kDefaultUserNameMaxBytes = 1024;

constexpr std::u16string_view kSystemAccount = u"SYSTEM";

bool IsBlank(std::u16string_view name) {
  return std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u' ' || c == u'\u3000'; });
}

// The Winlogon "DefaultUserName" into `buffer`; false when it is missing, not
// a text or larger than 1024 bytes.
bool ReadDefaultUserName(WCHAR* buffer, DWORD capacity) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, &raw) != ERROR_SUCCESS) return false;
  UniqueRegKey key(raw);
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key.get(), kDefaultUserNameValue, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_SZ || bytes > kDefaultUserNameMaxBytes)
    return false;
  WCHAR value[kDefaultUserNameMaxBytes / sizeof(WCHAR) + 1] = {};
  bytes = kDefaultUserNameMaxBytes;
  if (RegQueryValueExW(key.get(), kDefaultUserNameValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) !=
      ERROR_SUCCESS)
    return false;
  // A value without a terminator ends where its bytes end.
  const WCHAR* begin = value;
  const WCHAR* end = begin + std::min<std::size_t>(bytes / sizeof(WCHAR), std::size(value) - 1);
  const std::u16string_view name(begin, static_cast<std::size_t>(std::find(begin, end, u'\0') - begin));
  const std::size_t n = std::min<std::size_t>(name.size(), capacity - 1);
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  return true;
}

}  // namespace

BOOL GetPrintUserName(WCHAR* buffer, DWORD* capacity) {
  if (!buffer || !capacity || *capacity == 0) return FALSE;
  DWORD size = *capacity;
  BOOL ok = GetUserNameW(buffer, &size);
  const bool unread = !ok;
  if (!ok || std::u16string_view(buffer) == kSystemAccount) {
    buffer[0] = 0;
    ok = ReadDefaultUserName(buffer, *capacity) ? TRUE : FALSE;
  }
  if (unread && ok) TraceWrite(u"Job user name: the user's name cannot be read; the job takes %s", buffer);
  if (IsBlank(buffer) && *capacity > std::char_traits<char16_t>::length(kUnknownUserName)) {
    const std::u16string_view unknown(kUnknownUserName);
    std::copy(unknown.begin(), unknown.end(), buffer);
    buffer[unknown.size()] = 0;
    *capacity = static_cast<DWORD>(unknown.size());
  }
  return ok;
}

}  // namespace vorlui
