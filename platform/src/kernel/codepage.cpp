// The code-page calls: MultiByteToWideChar, WideCharToMultiByte, the code
// page facts, lead bytes, the C run time's mbstowcs/wcstombs and the
// stand-in's own ANSI helpers.
#include <cstring>
#include <mutex>

#include "kernel/codepage_tables.h"
#include "kernel/kernel_internal.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::internal {
namespace {

// Converts text between the machine's code pages and UTF-16 and answers questions about those
// pages. The work is done on a concrete page, 437, 932, 1252 or UTF-8, which resolve_code_page
// picks from the caller's number and ansi_code_page from the machine's facts. The two Win32
// conversion calls check their arguments, run decode or encode into a local string, and leave the
// buffer-size rules to deliver. The facts are cached under the machine's generation number, so a
// change to them shows on the next call.
struct CodePageFacts {
  std::uint64_t generation = 0;
  UINT acp = 1252;
  UINT oemcp = 437;
};

// The code page facts, read again only when the machine's facts change
// (lead-byte tests run once per byte). The facts are read without holding
// the cache's lock, which the machine's own lock must never wait behind.
CodePageFacts code_page_facts() {
  static std::mutex m;
  static CodePageFacts cached;
  // The generation is read before the facts. If they change in between, the new values are stored
  // under the old number and the next call reads them again.
  const std::uint64_t gen = machine_generation();
  {
    std::lock_guard g(m);
    if (cached.generation == gen) return cached;
  }
  CodePageFacts f;
  f.generation = gen;
  const auto acp = static_cast<UINT>(fact_number(fact::kAnsiCodePage, 1252));
  // A page other than 932 or UTF-8 falls back to 1252: a fact of 1250 gives 1252.
  f.acp = (acp == 932 || acp == CP_UTF8) ? acp : 1252;
  // The fallback follows the ANSI page settled above, so this must come second: 932 goes with 932,
  // while 1252 and UTF-8 go with 437.
  const auto oem = static_cast<UINT>(fact_number(fact::kOemCodePage, f.acp == 932 ? 932 : 437));
  f.oemcp = (oem == 437 || oem == 932 || oem == 1252 || oem == CP_UTF8) ? oem : 437;
  std::lock_guard g(m);
  cached = f;
  return f;
}

}  // namespace

UINT ansi_code_page() { return code_page_facts().acp; }

// Returns 0 for an unsupported page. Since 0 is also CP_ACP, test the result before passing it to
// code that resolves again; a nonzero result resolves to itself.
UINT resolve_code_page(UINT cp) {
  switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return ansi_code_page();
    case CP_OEMCP: return code_page_facts().oemcp;
    case 437:
    case 932:
    case 1252:
    case CP_UTF8: return cp;
    default: return 0;
  }
}

// UTF-8 has no table here, so its bytes are never lead bytes.
bool is_lead_byte(UINT cp, BYTE b) {
  const CodePage* t = table_code_page(resolve_code_page(cp));
  return t && t->lead[b];
}

std::u16string mb_to_wide(UINT cp, std::string_view s) {
  std::u16string out;
  // Not strict: undefined bytes become the page's default character. An unsupported page gives an
  // empty string.
  decode(resolve_code_page(cp), s, false, out);
  return out;
}

std::string wide_to_mb(UINT cp, std::u16string_view s, bool* lossy) {
  std::string out;
  EncodeOptions options;
  // Look-alikes are not accepted: on 1252, U+0100 becomes '?' and sets *lossy instead of turning
  // into 'A'.
  options.best_fit = false;
  encode(resolve_code_page(cp), s, options, out, lossy);
  return out;
}

}  // namespace vplat::internal

namespace vplat {

std::u16string ansi_to_utf16(std::string_view s) { return internal::mb_to_wide(CP_ACP, s); }

std::string utf16_to_ansi(std::u16string_view s, bool* lossy) { return internal::wide_to_mb(CP_ACP, s, lossy); }

}  // namespace vplat

namespace {

using vplat::internal::resolve_code_page;

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Copies a converted text to the caller's buffer with the platform's rules:
// size 0 asks for the length; a short buffer gets what fits and the call
// fails with ERROR_INSUFFICIENT_BUFFER.
template <typename C>
int deliver(const std::basic_string<C>& text, C* out, int out_size) {
  const std::size_t n = text.size();
  // A longer text could not be reported through the int result.
  if (n > 0x7FFFFFFF) return fail(ERROR_INSUFFICIENT_BUFFER);
  // Tested before the buffer is touched, because out may be null when the size is 0.
  if (out_size == 0) return static_cast<int>(n);
  if (n > static_cast<std::size_t>(out_size)) {
    std::memcpy(out, text.data(), static_cast<std::size_t>(out_size) * sizeof(C));
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  // No terminator is added; the output ends in one only if the converted input did.
  std::memcpy(out, text.data(), n * sizeof(C));
  return static_cast<int>(n);
}

}  // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR in, int in_length, LPWSTR out, int out_size) {
  VPLAT_FAIL_POINT("MultiByteToWideChar", ERROR_NO_UNICODE_TRANSLATION, 0);
  // A length of 0 is an error, not an empty conversion; -1 is the one negative length allowed.
  if (!in || in_length == 0 || in_length < -1 || out_size < 0 || (out_size > 0 && !out) ||
      (out && static_cast<const void*>(in) == static_cast<const void*>(out)))
    return fail(ERROR_INVALID_PARAMETER);
  const UINT cp = resolve_code_page(code_page);
  if (cp == 0) return fail(ERROR_INVALID_PARAMETER);
  // MB_PRECOMPOSED is accepted for the table pages but changes nothing; only MB_ERR_INVALID_CHARS
  // reaches decode.
  const DWORD allowed = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
  if (flags & ~allowed) return fail(ERROR_INVALID_FLAGS);
  // With -1 the terminator is converted and counted too: "abc" gives 4.
  const std::size_t n = in_length < 0 ? std::strlen(in) + 1 : static_cast<std::size_t>(in_length);
  std::u16string text;
  if (!vplat::internal::decode(cp, std::string_view(in, n), (flags & MB_ERR_INVALID_CHARS) != 0, text))
    return fail(ERROR_NO_UNICODE_TRANSLATION);
  return deliver(text, out, out_size);
}

int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR in, int in_length, LPSTR out, int out_size,
                               LPCSTR default_char, LPBOOL used_default) {
  VPLAT_FAIL_POINT("WideCharToMultiByte", ERROR_INVALID_PARAMETER, 0);
  if (!in || in_length == 0 || in_length < -1 || out_size < 0 || (out_size > 0 && !out) ||
      (out && static_cast<const void*>(in) == static_cast<const void*>(out)))
    return fail(ERROR_INVALID_PARAMETER);
  const UINT cp = resolve_code_page(code_page);
  if (cp == 0) return fail(ERROR_INVALID_PARAMETER);
  vplat::internal::EncodeOptions options;
  if (cp == CP_UTF8) {
    if (flags & ~WC_ERR_INVALID_CHARS) return fail(ERROR_INVALID_FLAGS);
    // Either pointer being non-null fails the call for UTF-8, even if the text would need no
    // default character.
    if (default_char || used_default) return fail(ERROR_INVALID_PARAMETER);
    options.strict = (flags & WC_ERR_INVALID_CHARS) != 0;
  } else {
    if (flags & ~WC_NO_BEST_FIT_CHARS) return fail(ERROR_INVALID_FLAGS);
    // Best fit is on unless the flag turns it off: on 1252, U+0101 becomes 'a', or the default
    // character with the flag.
    options.best_fit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
    if (default_char && *default_char) {
      // A double-byte default character is taken whole.
      const std::size_t len =
          (vplat::internal::is_lead_byte(cp, static_cast<BYTE>(default_char[0])) && default_char[1]) ? 2 : 1;
      // This is a view of the caller's bytes, so options must not outlive the call.
      options.default_bytes = std::string_view(default_char, len);
    }
  }
  const std::size_t n = in_length < 0 ? vplat::wlen(in) + 1 : static_cast<std::size_t>(in_length);
  std::string text;
  bool used = false;
  if (!vplat::internal::encode(cp, std::u16string_view(in, n), options, text, &used))
    return fail(ERROR_NO_UNICODE_TRANSLATION);
  // Set before deliver, so the caller gets it even when only the length is asked for or the buffer
  // is short.
  if (used_default) *used_default = used ? TRUE : FALSE;
  return deliver(text, out, out_size);
}

UINT WINAPI GetACP() { return vplat::internal::ansi_code_page(); }
UINT WINAPI GetOEMCP() { return resolve_code_page(CP_OEMCP); }

// Takes concrete numbers only; CP_ACP and CP_OEMCP give FALSE here although GetCPInfo resolves
// them.
BOOL WINAPI IsValidCodePage(UINT code_page) {
  return (code_page == 437 || code_page == 932 || code_page == 1252 || code_page == CP_UTF8) ? TRUE : FALSE;
}

BOOL WINAPI GetCPInfo(UINT code_page, LPCPINFO info) {
  VPLAT_FAIL_POINT("GetCPInfo", ERROR_INVALID_PARAMETER, FALSE);
  const UINT cp = resolve_code_page(code_page);
  if (!info || cp == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(info, 0, sizeof(*info));
  info->DefaultChar[0] = '?';
  if (cp == CP_UTF8) {
    info->MaxCharSize = 4;
    return TRUE;
  }
  // Not null: the resolved page can only be 437, 932 or 1252 at this point.
  const vplat::internal::CodePage* t = vplat::internal::table_code_page(cp);
  info->MaxCharSize = t->dbcs ? 2 : 1;
  info->DefaultChar[0] = t->default_char;
  unsigned k = 0;
  // Writes each run of lead bytes as a first and last byte; 932 gives 81-9F and E0-FC. The bound
  // keeps the last two entries zero, so the list stays terminated.
  for (int b = 0; b < 256 && k + 2 <= MAX_LEADBYTES - 2; ++b) {
    if (!t->lead[static_cast<std::size_t>(b)]) continue;
    int e = b;
    while (e + 1 < 256 && t->lead[static_cast<std::size_t>(e + 1)]) ++e;
    info->LeadByte[k++] = static_cast<BYTE>(b);
    info->LeadByte[k++] = static_cast<BYTE>(e);
    b = e;
  }
  return TRUE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE test_char) { return vplat::internal::is_lead_byte(CP_ACP, test_char) ? TRUE : FALSE; }

BOOL WINAPI IsDBCSLeadByteEx(UINT code_page, BYTE test_char) {
  // Separates an unknown page, which sets an error, from a byte that is merely not a lead byte.
  if (resolve_code_page(code_page) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return vplat::internal::is_lead_byte(code_page, test_char) ? TRUE : FALSE;
}

}  // extern "C"

std::size_t mbstowcs(WCHAR* out, const char* in, std::size_t count) {
  if (!in) return static_cast<std::size_t>(-1);
  std::u16string text;
  // Strict, so one undefined byte fails the call before out is written.
  if (!vplat::internal::decode(vplat::internal::ansi_code_page(), in, true, text)) return static_cast<std::size_t>(-1);
  if (!out) return text.size();
  const std::size_t n = text.size() < count ? text.size() : count;
  text.copy(out, n);
  // The terminator is written only if there is room: "abc" with a count of 3 fills three units and
  // adds none.
  if (n < count) out[n] = 0;
  return n;
}

std::size_t wcstombs(char* out, const WCHAR* in, std::size_t count) {
  if (!in) return static_cast<std::size_t>(-1);
  std::string text;
  vplat::internal::EncodeOptions options;
  options.best_fit = false;
  bool used = false;
  const UINT acp = vplat::internal::ansi_code_page();
  // On a table page, a character without an exact form fails the call instead of being replaced.
  if (!vplat::internal::encode(acp, vplat::wview(in), options, text, &used) || used)
    return static_cast<std::size_t>(-1);
  if (!out) return text.size();
  // Never ends the output inside a double-byte character.
  std::size_t n = 0;
  while (n < text.size()) {
    const std::size_t step = vplat::internal::is_lead_byte(acp, static_cast<BYTE>(text[n])) ? 2 : 1;
    // On 932, 'A' and a double-byte character with a count of 2 yield just 'A' and a terminator.
    if (n + step > count) break;
    n += step;
  }
  text.copy(out, n);
  if (n < count) out[n] = 0;
  return n;
}
