// Helpers shared by the kernel-services sources of the stand-in; not exported.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vplat/types.h"

namespace vplat::internal {

// The host thread id of the calling thread (GetCurrentThreadId).
DWORD thread_id();

// ---------------------------------------------------------------- facts

// A machine fact, or `fallback` when it is missing or no machine is open.
std::string fact_text(std::string_view key, std::string_view fallback);
// A numeric fact ("0x" for hexadecimal); `fallback` when missing or not a number.
long long fact_number(std::string_view key, long long fallback);

// The machine's computer name (fact "ComputerName", default "WORKSTATION";
// an empty fact counts as unset): GetComputerNameW, COMPUTERNAME and the
// spooler's server name all answer from it.
std::u16string computer_name();
// Whether the machine's user is in the Administrators group (fact "IsAdmin",
// default 1): the token's groups and the spooler's rights answer from it.
bool user_is_admin();

// The machine's environment variable `name` (any case): its "Env:NAME" fact,
// else its built-in value; nullopt when the machine has none of that name.
std::optional<std::u16string> environment_variable(std::u16string_view name);

// ---------------------------------------------------------------- text

// Simple case mapping of one character (Latin, Greek, Cyrillic, full width).
char16_t to_upper(char16_t c);
char16_t to_lower(char16_t c);
// The unaccented ASCII capital of a Latin letter U+00C0-U+017F; 0 for none.
char latin_base(char16_t c);

// The code page a caller's code page names (CP_ACP, CP_OEMCP and
// CP_THREAD_ACP resolved); 0 when it is not one the machine has.
UINT resolve_code_page(UINT cp);
UINT ansi_code_page();
bool is_lead_byte(UINT cp, BYTE b);
// Whole-text conversions with the code page's default characters, for the
// stand-in's own A and W forms. Text to ANSI uses no best-fit mapping.
std::u16string mb_to_wide(UINT cp, std::string_view s);
std::string wide_to_mb(UINT cp, std::u16string_view s, bool* lossy = nullptr);

// ---------------------------------------------------------------- clock

// Now, UTC, in 100 ns units since 1601.
ULONGLONG now_filetime();
// Local time minus UTC, in 100 ns units (the machine's time-zone offset).
LONGLONG local_offset();

}  // namespace vplat::internal
