// The machine's environment variables: a few built-in ones, each of which a
// fact "Env:NAME" can override.
#include <cstring>
#include <optional>

#include "kernel/kernel_internal.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace {

// Looks a variable up by its upper-cased name and serves the value to two exported calls. A name
// is matched without regard to ASCII case and resolves first to a machine fact, then to a built-in
// value. One export copies a single value into the caller's buffer, the other replaces %NAME%
// references inside a text. This helper folds only a to z, so the other bytes of a UTF-8 name stay
// as they are.
std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return s;
}

}  // namespace

namespace vplat::internal {

std::optional<std::u16string> environment_variable(std::u16string_view name) {
  const std::string key = upper_ascii(vplat::to_utf8(name));
  // The empty name is what ExpandEnvironmentStringsW asks for on "%%"; having no value, it leaves
  // the signs in the text.
  if (key.empty() || key.find('=') != std::string::npos) return std::nullopt;
  if (auto v = vplat::machine_fact(std::string(vplat::fact::kEnvironmentPrefix) + key)) return vplat::from_utf8(*v);
  // TMP is TEMP unless set apart, so that one fact moves the temporary
  // directory for every caller (GetTempPathW reads TMP first).
  if (key == "TMP") return environment_variable(u"TEMP");
  if (key == "TEMP") return std::u16string(vplat::kTempDirectory);
  if (key == "SYSTEMROOT" || key == "WINDIR") return std::u16string(vplat::kWindowsDirectory);
  if (key == "SYSTEMDRIVE") return std::u16string(u"c:");
  if (key == "USERNAME") return vplat::from_utf8(vplat::current_user_name());
  if (key == "COMPUTERNAME") return vplat::internal::computer_name();
  return std::nullopt;
}

}  // namespace vplat::internal

extern "C" {

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR out, DWORD size) {
  VPLAT_FAIL_POINT("GetEnvironmentVariableW", ERROR_ENVVAR_NOT_FOUND, 0);
  if (!name || (size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto value = vplat::internal::environment_variable(vplat::wview(name));
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // The two results differ by the terminator: "c:" gives 3 when size is 2 or less, with nothing
  // written, but 2 once size is 3 and the copy is made.
  if (value->size() + 1 > size) return static_cast<DWORD>(value->size() + 1);
  value->copy(out, value->size());
  out[value->size()] = 0;
  return static_cast<DWORD>(value->size());
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR in, LPWSTR out, DWORD size) {
  VPLAT_FAIL_POINT("ExpandEnvironmentStringsW", ERROR_NOT_ENOUGH_MEMORY, 0);
  if (!in || (size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view src = vplat::wview(in);
  std::u16string result;
  std::size_t i = 0;
  while (i < src.size()) {
    const std::size_t open = src.find(u'%', i);
    if (open == std::u16string_view::npos) {
      result.append(src.substr(i));
      break;
    }
    result.append(src.substr(i, open - i));
    const std::size_t close = src.find(u'%', open + 1);
    if (close == std::u16string_view::npos) {
      result.append(src.substr(open));
      break;
    }
    // With FOO unknown, "%FOO%TEMP%" first yields "%FOO" and resumes at the second '%', which then
    // opens %TEMP%.
    if (const auto value = vplat::internal::environment_variable(src.substr(open + 1, close - open - 1))) {
      result.append(*value);
      i = close + 1;
    } else {
      // An unknown name stays as written; its closing '%' may open the next.
      result.append(src.substr(open, close - open));
      i = close;
    }
  }
  const auto needed = static_cast<DWORD>(result.size() + 1);
  // Unlike GetEnvironmentVariableW, the result counts the terminator whether or not the text
  // fitted.
  if (needed <= size) {
    result.copy(out, result.size());
    out[result.size()] = 0;
  }
  return needed;
}

}  // extern "C"
