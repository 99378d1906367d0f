// The temporary directory, temporary file names and the Windows and system
// directories.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "files/file_core.h"
#include "kernel/kernel_internal.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

namespace fio = vplat::fileio;

namespace {

// The temporary directory as callers see it, chosen as the platform does:
// the first of TMP, TEMP and USERPROFILE that is set, else the Windows
// directory; always with a closing backslash. The machine's own temporary
// directory is made when missing; one that a variable names elsewhere is only
// named, as on the platform, and must exist for files to be made there.
std::u16string temp_path() {
  std::u16string dir;
  for (std::u16string_view name : {u"TMP", u"TEMP", u"USERPROFILE"}) {
    if (auto value = vplat::internal::environment_variable(name); value && !value->empty()) {
      dir = std::move(*value);
      break;
    }
  }
  if (dir.empty()) dir = vplat::kWindowsDirectory;
  if (vplat::equal_nocase(dir, vplat::kTempDirectory)) {
    if (auto host = vplat::map_path(vplat::kTempDirectory)) {
      std::error_code ec;
      std::filesystem::create_directories(*host, ec);
    }
  }
  if (dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
  return dir;
}

// Where the search for a free number starts: different in every call and
// every process, so that two callers rarely probe the same names.
unsigned next_seed() {
  static std::atomic<unsigned> counter{static_cast<unsigned>(
      std::chrono::system_clock::now().time_since_epoch().count() ^ (static_cast<unsigned>(::getpid()) << 8))};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

std::u16string hex_upper(unsigned n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", n);
  std::u16string out;
  for (const char* p = buf; *p; ++p) out += static_cast<char16_t>(*p);
  return out;
}

// The number of a name "<lead><hex>.TMP" as this file makes them (upper
// case already folded; hex without leading zeros); nullopt for other names.
std::optional<unsigned> number_in(std::u16string_view name, std::u16string_view lead) {
  if (name.size() <= lead.size() + 4 || name.substr(0, lead.size()) != lead ||
      name.substr(name.size() - 4) != u".TMP")
    return std::nullopt;
  const std::u16string_view digits = name.substr(lead.size(), name.size() - lead.size() - 4);
  if (digits.size() > 4 || digits[0] == u'0') return std::nullopt;
  unsigned n = 0;
  for (char16_t c : digits) {
    if (c >= u'0' && c <= u'9')
      n = n * 16 + (c - u'0');
    else if (c >= u'A' && c <= u'F')
      n = n * 16 + (c - u'A' + 10);
    else
      return std::nullopt;
  }
  return n;
}

// Forms the name and, for unique 0, creates the file. Answers the number used
// and the name; 0 with the last error set on failure.
UINT temp_file_name(std::u16string_view dir, std::u16string_view prefix, UINT unique, std::u16string* name) {
  if (dir.size() > MAX_PATH - 14) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  std::u16string base(dir);
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
  base += prefix.substr(0, 3);
  auto make = [&](unsigned n) { return base + hex_upper(n) + u".TMP"; };

  if (unique != 0) {
    // Only the name is made; whether it is free is the caller's affair.
    *name = make(unique & 0xFFFFu);
    return unique;
  }
  DWORD error = ERROR_SUCCESS;
  auto dir_path = fio::resolve(dir.empty() ? std::u16string_view(u".") : dir, &error);
  auto st = dir_path ? fio::host_stat(dir_path->host) : std::nullopt;
  if (!st || !S_ISDIR(st->st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  // Names are compared without regard to case: read the numbers in use once,
  // then create the first free one (CREATE_NEW still settles a race).
  const std::u16string lead = vplat::fold_case(prefix.substr(0, 3));
  std::vector<bool> taken(0x10000, false);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_path->host, ec), end; !ec && it != end; it.increment(ec)) {
    const std::u16string name = vplat::fold_case(vplat::from_utf8(it->path().filename().string()));
    if (auto n = number_in(name, lead)) taken[*n] = true;
  }
  std::u16string dir_full = dir_path->full;
  if (dir_full.back() != u'\\') dir_full += u'\\';
  const unsigned seed = next_seed();
  for (unsigned i = 0; i < 0xFFFFu; ++i) {
    const unsigned n = (seed + i) % 0xFFFFu + 1;  // 1 .. 0xFFFF; 0 would read as failure
    const std::u16string leaf = std::u16string(prefix.substr(0, 3)) + hex_upper(n) + u".TMP";
    if (taken[n]) continue;
    fio::Resolved path;
    path.full = dir_full + leaf;
    path.host = dir_path->host / vplat::to_utf8(leaf);
    fio::OpenRequest rq;
    rq.access = GENERIC_WRITE;
    rq.share = 0;
    rq.disposition = CREATE_NEW;
    rq.flags_and_attributes = FILE_ATTRIBUTE_NORMAL;
    if (fio::open_file(path, rq, &error, nullptr)) {
      *name = make(n);
      return n;
    }
    // A file or directory of that name is there: try the next number.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED) {
      SetLastError(error);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // namespace

extern "C" {

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  VPLAT_FAIL_POINT("GetTempPathW", ERROR_NOT_ENOUGH_MEMORY, 0);
  const std::u16string path = temp_path();
  return fio::copy_text_out(std::u16string_view(path), lpBuffer, nBufferLength);
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  VPLAT_FAIL_POINT("GetTempPathA", ERROR_NOT_ENOUGH_MEMORY, 0);
  const std::string path = vplat::utf16_to_ansi(temp_path());
  return fio::copy_text_out(std::string_view(path), lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  VPLAT_FAIL_POINT("GetTempFileNameW", ERROR_ACCESS_DENIED, 0);
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name;
  const UINT n = temp_file_name(vplat::wview(lpPathName), vplat::wview(lpPrefixString), uUnique, &name);
  if (n) fio::copy_text_out(std::u16string_view(name), lpTempFileName, MAX_PATH);
  return n;
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  VPLAT_FAIL_POINT("GetTempFileNameA", ERROR_ACCESS_DENIED, 0);
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name;
  const UINT n = temp_file_name(vplat::ansi_to_utf16(lpPathName),
                                lpPrefixString ? vplat::ansi_to_utf16(lpPrefixString) : std::u16string(), uUnique,
                                &name);
  if (!n) return 0;
  const std::string ansi = vplat::utf16_to_ansi(name);
  if (ansi.size() >= MAX_PATH) {
    if (uUnique == 0) DeleteFileW(name.c_str());
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  fio::copy_text_out(std::string_view(ansi), lpTempFileName, MAX_PATH);
  return n;
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  VPLAT_FAIL_POINT("GetWindowsDirectoryW", ERROR_NOT_ENOUGH_MEMORY, 0);
  return fio::copy_text_out(vplat::kWindowsDirectory, lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  VPLAT_FAIL_POINT("GetSystemDirectoryW", ERROR_NOT_ENOUGH_MEMORY, 0);
  return fio::copy_text_out(vplat::kSystemDirectory, lpBuffer, uSize);
}

}  // extern "C"
