// The machine root: the stand-in keeps a whole "machine" (its drive, registry,
// printers, spool jobs and system facts) under one host directory. The
// environment variable VPLAT_MACHINE_ROOT names it; tests open a fresh
// temporary one. All deliverables in a process share the one open machine.
//
// This header is the stand-in's own service interface, used by the other
// stand-in parts, by tools and by tests; deliverables never include it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "vplat/types.h"

struct sqlite3;

namespace vplat {

constexpr const char* kMachineRootEnv = "VPLAT_MACHINE_ROOT";

// Well-known directories of the machine, as the deliverables see them.
inline constexpr std::u16string_view kWindowsDirectory = u"c:\\windows";
inline constexpr std::u16string_view kSystemDirectory = u"c:\\windows\\system32";
inline constexpr std::u16string_view kDriverDirectory = u"c:\\windows\\system32\\spool\\drivers\\x64\\3";
inline constexpr std::u16string_view kSpoolDirectory = u"c:\\windows\\system32\\spool\\printers";
// The machine's temporary directory (GetTempPathW), shared by every user.
inline constexpr std::u16string_view kTempDirectory = u"c:\\windows\\temp";

// Opens (creating when missing) the machine at `root`: its drive directories
// and its database. Closes any machine opened before. False with a reason when
// the directory or the database cannot be made.
VPLAT_API bool open_machine(const std::filesystem::path& root, std::string* error = nullptr);
// Opens the machine named by VPLAT_MACHINE_ROOT, once; true when one is open.
VPLAT_API bool ensure_machine();
VPLAT_API void close_machine();
VPLAT_API bool machine_is_open();
// The host directory of the open machine; empty when none is open.
VPLAT_API std::filesystem::path machine_root();

// A lock of the host on `file` (made when missing), which the processes of a
// machine take one at a time: held while the object lives, and going with
// its process, however that ends.
class VPLAT_API HostFileLock {
 public:
  explicit HostFileLock(const std::filesystem::path& file);
  ~HostFileLock();
  HostFileLock(const HostFileLock&) = delete;
  HostFileLock& operator=(const HostFileLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The machine's database (registry, printers, facts); null when no machine is
// open. Callers serialise their use with machine_db_lock().
VPLAT_API sqlite3* machine_db();
VPLAT_API std::recursive_mutex& machine_db_lock();
// Runs `body` in one transaction of the machine database: committed when it
// returns true, rolled back otherwise (or when it throws). Nests.
VPLAT_API bool db_transaction(const std::function<bool()>& body);

// System facts of the machine (user name, computer name, code page, OS
// version, country, ...), kept in its database. Missing facts answer nullopt;
// the parts that read them choose their defaults.
VPLAT_API std::optional<std::string> machine_fact(std::string_view key);
VPLAT_API bool set_machine_fact(std::string_view key, std::string_view value);
// A number that changes whenever a machine is opened or closed or a fact is
// set, so that parts caching facts know when to read them again.
VPLAT_API std::uint64_t machine_generation();

// Maps a Windows path as a deliverable gives it (drive letter, '\' or '/',
// "." and ".." components) to the host path inside the machine root.
// Component names are matched without regard to case, as on the platform:
// an existing entry of another case is used as it is. Refuses (nullopt) a path
// that leaves its drive through "..", a host-absolute path ("/..."), UNC and
// device paths ("\\server", "\\.\"), stream names (':' after the drive),
// embedded NULs, and any path when no machine is open. A relative path is
// taken from c:\.
VPLAT_API std::optional<std::filesystem::path> map_path(std::u16string_view windows_path);
// The Windows form of a host path inside the root ("c:\dir\file"); nullopt
// for a host path outside the root.
VPLAT_API std::optional<std::u16string> windows_path_of(const std::filesystem::path& host_path);

// The machine's current user (fact "UserName", default "User"): the owner of
// HKEY_CURRENT_USER, GetUserNameW's answer and the owner of spool jobs.
VPLAT_API std::string current_user_name();

// Text in the machine's ANSI code page (fact "ACP": 1252 by default, 932 or
// 65001 selectable) to UTF-16 and back, for the stand-in's own use (INI files,
// ANSI file names). Bytes that form no character become the code page's
// default character (U+30FB in 932, U+FFFD in UTF-8), as MultiByteToWideChar
// makes them; characters the code page cannot carry become '?' without any
// best-fit mapping, and *lossy tells when that happened.
VPLAT_API std::u16string ansi_to_utf16(std::string_view s);
VPLAT_API std::string utf16_to_ansi(std::u16string_view s, bool* lossy = nullptr);

// UTF-8 <-> UTF-16 conversion for the stand-in's own use (not the platform's
// code-page functions). Unpaired surrogates and bad UTF-8 become U+FFFD.
VPLAT_API std::string to_utf8(std::u16string_view s);
VPLAT_API std::u16string from_utf8(std::string_view s);
// Length of a NUL-terminated UTF-16 string; 0 for null.
inline std::size_t wlen(const WCHAR* s) {
  std::size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}
inline std::u16string_view wview(const WCHAR* s) { return std::u16string_view(s ? s : u"", wlen(s)); }
// Case folding of names of keys, values and files (ASCII and Latin-1 letters
// folded to upper case, as the platform compares them).
VPLAT_API std::u16string fold_case(std::u16string_view s);
VPLAT_API bool equal_nocase(std::u16string_view a, std::u16string_view b);

}  // namespace vplat
