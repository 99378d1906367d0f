// Calls on names rather than handles: attributes, delete, copy, move,
// directories, the current directory and full path names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_core.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

namespace fio = vplat::fileio;

namespace {

// Carries out file calls that take names by way of host calls such as unlink() and rename(). A
// wide or ANSI name becomes an optional UTF-16 string, resolved() turns it into a host path and a
// full name, and existing() adds the stat() result where the entry must be there. These helpers
// set the last error themselves, so their callers just return a failure value. Deleting and moving
// take the ShareGate before they test for sharing conflicts and keep it until the name has
// changed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Resolves a name, or sets the last error.
std::optional<fio::Resolved> resolved(const std::optional<std::u16string>& name) {
  // Stands as it is for a null name; otherwise resolve() may replace it.
  DWORD error = ERROR_PATH_NOT_FOUND;
  std::optional<fio::Resolved> r;
  if (name) r = fio::resolve(*name, &error);
  if (!r) SetLastError(error);
  return r;
}

// Keeps null apart from an empty string: null becomes nullopt, which resolved() reports as
// ERROR_PATH_NOT_FOUND without trying to resolve anything.
std::optional<std::u16string> wide(LPCWSTR s) {
  if (!s) return std::nullopt;
  return std::u16string(vplat::wview(s));
}

// stat() of an existing entry, or the platform's error for a missing one.
std::optional<struct stat> existing(const fio::Resolved& path) {
  auto st = fio::host_stat(path.host);
  if (!st) {
    // Depends on errno as host_stat() left it, so no other call may come between the two.
    SetLastError(errno == ENOENT ? fio::missing_error(path.host) : ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  // A name such as "a.txt\" asks for a directory; when a.txt is a plain file the name itself is at
  // fault.
  if (path.trailing_separator && !S_ISDIR(st->st_mode)) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  return st;
}

// An existing entry found by name, or the last error set.
struct Found {
  fio::Resolved path;
  struct stat st;
};
// Stops at the first step that fails and leaves that step's error set. The stat is a snapshot,
// taken in delete_file() before the gate.
std::optional<Found> find_existing(const std::optional<std::u16string>& name) {
  auto path = resolved(name);
  if (!path) return std::nullopt;
  auto st = existing(*path);
  if (!st) return std::nullopt;
  return Found{std::move(*path), *st};
}

DWORD get_attributes(const std::optional<std::u16string>& name) {
  auto found = find_existing(name);
  return found ? fio::attributes_of(found->path.host, found->st) : INVALID_FILE_ATTRIBUTES;
}

BOOL delete_file(const std::optional<std::u16string>& name) {
  auto found = find_existing(name);
  if (!found) return FALSE;
  const fio::Resolved* path = &found->path;
  const struct stat* st = &found->st;
  if (S_ISDIR(st->st_mode) || (fio::attributes_of(path->host, *st) & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Lives to the end of the function, so the conflict tests and unlink() run under one hold of the
  // gate.
  fio::ShareGate gate;
  if (!gate.held()) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  // Looked up by device and inode rather than by path, so an open made through another name of the
  // same file is found too.
  if (auto node = fio::find_node(st->st_dev, st->st_ino)) {
    if (fio::share_conflict(*node, DELETE, kShareAll)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    // A file with a mapped view cannot lose its name.
    if (node->sections > 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // An open of another process that does not share deletion keeps the name.
  if (fio::machine_share_conflict(path->host, DELETE, kShareAll)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // The name goes now; handles still open keep the unnamed file until closed.
  if (::unlink(path->host.c_str()) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL move_file(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // Any flag bit outside these three fails the call before either name is looked at.
  if (flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The source is resolved first, so when both names are bad the caller gets the error of the
  // source.
  auto src = resolved(wide(from));
  if (!src) return FALSE;
  auto dst = resolved(wide(to));
  if (!dst) return FALSE;
  auto src_st = existing(*src);
  if (!src_st) return FALSE;

  fio::ShareGate gate;
  if (!gate.held()) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  // Kept beyond the conflict test, because the node's path has to be updated after the rename.
  auto src_node = fio::find_node(src_st->st_dev, src_st->st_ino);
  if ((src_node && fio::share_conflict(*src_node, DELETE, kShareAll)) ||
      fio::machine_share_conflict(src->host, DELETE, kShareAll)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  fio::fs::path target = dst->host;
  if (auto dst_st = fio::host_stat(dst->host)) {
    if (dst_st->st_dev == src_st->st_dev && dst_st->st_ino == src_st->st_ino) {
      // The same entry under another spelling: a change of case only.
      target = dst->host.parent_path() / vplat::to_utf8(fio::last_name(dst->full));
      // The spelling already matches, so there is nothing to rename.
      if (target == src->host) return TRUE;
    } else if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    } else {
      auto dst_node = fio::find_node(dst_st->st_dev, dst_st->st_ino);
      // Stricter than the test on the source: any open or mapped section of the target blocks
      // replacing it, even an open that shares deletion.
      const bool in_use =
          (dst_node && (!dst_node->opens.empty() || dst_node->sections > 0)) || fio::machine_in_use(dst->host);
      // A directory neither replaces an entry nor is replaced by one, even with
      // MOVEFILE_REPLACE_EXISTING.
      if (S_ISDIR(dst_st->st_mode) || S_ISDIR(src_st->st_mode) || in_use ||
          (fio::attributes_of(dst->host, *dst_st) & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
    }
  }
  if (::rename(src->host.c_str(), target.c_str()) != 0) {
    // The source was found above, so ENOENT normally means that the target's directory is missing.
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : fio::error_from_errno(errno));
    return FALSE;
  }
  // Open handles share this node; without the update its path would still name the old place.
  if (src_node) src_node->host = target;
  return TRUE;
}

BOOL create_directory(const std::optional<std::u16string>& name) {
  auto path = resolved(name);
  if (!path) return FALSE;
  // Makes one level only: for "a\b" with "a" missing, mkdir() gives ENOENT and the caller sees
  // ERROR_PATH_NOT_FOUND. The process umask narrows the mode.
  if (::mkdir(path->host.c_str(), 0777) != 0) {
    const int e = errno;
    SetLastError(e == EEXIST ? ERROR_ALREADY_EXISTS
                             : (e == ENOENT || e == ENOTDIR) ? ERROR_PATH_NOT_FOUND : fio::error_from_errno(e));
    return FALSE;
  }
  return TRUE;
}

}  // namespace

extern "C" {

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  // The last argument matches the function's own failure value: INVALID_FILE_ATTRIBUTES here,
  // FALSE in the BOOL calls, 0 in those returning a text length.
  VPLAT_FAIL_POINT("GetFileAttributesW", ERROR_FILE_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
  return get_attributes(wide(lpFileName));
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  VPLAT_FAIL_POINT("GetFileAttributesA", ERROR_FILE_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
  return get_attributes(fio::ansi_path(lpFileName));
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  VPLAT_FAIL_POINT("GetFileAttributesExW", ERROR_FILE_NOT_FOUND, FALSE);
  // Tested before the name, so a wrong level or null buffer is reported even when the file is
  // missing.
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto found = find_existing(wide(lpFileName));
  if (!found) return FALSE;
  const fio::EntryFacts facts = fio::entry_facts(found->path.host, found->st);
  auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  // The buffer is first written here, after every check, so a failed call leaves it untouched.
  out->dwFileAttributes = facts.attributes;
  out->ftCreationTime = facts.created;
  out->ftLastAccessTime = facts.accessed;
  out->ftLastWriteTime = facts.written;
  // Splits the 64-bit size: 0x100000005 bytes gives 1 in the high part and 5 in the low part.
  out->nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(facts.size);
  return TRUE;
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  VPLAT_FAIL_POINT("SetFileAttributesW", ERROR_ACCESS_DENIED, FALSE);
  auto found = find_existing(wide(lpFileName));
  if (!found) return FALSE;
  DWORD error = ERROR_SUCCESS;
  if (!fio::set_attributes(found->path.host, found->st, dwFileAttributes, &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  VPLAT_FAIL_POINT("DeleteFileW", ERROR_ACCESS_DENIED, FALSE);
  return delete_file(wide(lpFileName));
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  VPLAT_FAIL_POINT("DeleteFileA", ERROR_ACCESS_DENIED, FALSE);
  return delete_file(fio::ansi_path(lpFileName));
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  VPLAT_FAIL_POINT("CopyFileW", ERROR_ACCESS_DENIED, FALSE);
  auto src = resolved(wide(lpExistingFileName));
  if (!src) return FALSE;
  auto dst = resolved(wide(lpNewFileName));
  if (!dst) return FALSE;
  DWORD error = ERROR_SUCCESS;
  fio::OpenRequest in_rq;
  in_rq.access = GENERIC_READ;
  // Shares reading only, so the source cannot be open for writing elsewhere while it is copied.
  in_rq.share = FILE_SHARE_READ;
  in_rq.disposition = OPEN_EXISTING;
  auto in = fio::open_file(*src, in_rq, &error, nullptr);
  if (!in) {
    SetLastError(error);
    return FALSE;
  }
  struct stat src_st {};
  // Asks the open descriptor, not the name, so the times and attributes belong to the very file
  // being read.
  if (::fstat(in->fd(), &src_st) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return FALSE;
  }
  const DWORD attributes = fio::attributes_of(src->host, src_st);
  fio::OpenRequest out_rq;
  out_rq.access = GENERIC_WRITE;
  out_rq.share = 0;
  out_rq.disposition = bFailIfExists ? CREATE_NEW : CREATE_ALWAYS;
  // Read-only is held back until the data and times are written; the other settable attributes go
  // on at creation.
  out_rq.flags_and_attributes = attributes & fio::kSettableAttributes & ~FILE_ATTRIBUTE_READONLY;
  auto out = fio::open_file(*dst, out_rq, &error, nullptr);
  if (!out) {
    SetLastError(error);
    return FALSE;
  }
  std::uint8_t chunk[65536];
  for (;;) {
    std::size_t got = 0;
    const bool read_ok = fio::read_fully(in->fd(), chunk, sizeof chunk, &got, nullptr);
    if (!read_ok || !fio::write_fully(out->fd(), chunk, got, nullptr, nullptr)) {
      // Recorded before the clean-up, since closing and unlinking can change errno. The partly
      // written target is then removed.
      SetLastError(fio::error_from_errno(errno));
      out.reset();
      ::unlink(dst->host.c_str());
      return FALSE;
    }
    // A short chunk marks the end of the file. A source of exactly 131072 bytes takes a third pass
    // that reads and writes 0 bytes.
    if (got < sizeof chunk) break;
  }
  // Set after the last write, which would otherwise renew the modification time. A failure here
  // does not fail the copy.
  const struct timespec times[2] = {src_st.st_atim, src_st.st_mtim};
  ::futimens(out->fd(), times);
  // Comes last, with a fresh stat of the finished target for set_attributes(). Its result is not
  // checked either.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    struct stat dst_st {};
    if (::fstat(out->fd(), &dst_st) == 0) fio::set_attributes(dst->host, dst_st, attributes, nullptr);
  }
  return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  VPLAT_FAIL_POINT("MoveFileW", ERROR_ACCESS_DENIED, FALSE);
  // With no flags, a target that is a different existing entry gives ERROR_ALREADY_EXISTS.
  return move_file(lpExistingFileName, lpNewFileName, 0);
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  VPLAT_FAIL_POINT("MoveFileExW", ERROR_ACCESS_DENIED, FALSE);
  return move_file(lpExistingFileName, lpNewFileName, dwFlags);
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  VPLAT_FAIL_POINT("CreateDirectoryW", ERROR_ACCESS_DENIED, FALSE);
  return create_directory(wide(lpPathName));
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  VPLAT_FAIL_POINT("CreateDirectoryA", ERROR_ACCESS_DENIED, FALSE);
  return create_directory(fio::ansi_path(lpPathName));
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  VPLAT_FAIL_POINT("RemoveDirectoryW", ERROR_DIR_NOT_EMPTY, FALSE);
  auto path = resolved(wide(lpPathName));
  if (!path) return FALSE;
  // Does not go through existing(), so a plain file named with a trailing separator gives
  // ERROR_DIRECTORY here, not ERROR_INVALID_NAME.
  auto st = fio::host_stat(path->host);
  if (!st) {
    SetLastError(errno == ENOENT ? fio::missing_error(path->host) : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!S_ISDIR(st->st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // A full name of three characters or fewer is a drive root such as "C:\", which cannot be
  // removed.
  if (path->full.size() <= 3 || (fio::attributes_of(path->host, *st) & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The process holds its current directory open.
  if (vplat::equal_nocase(fio::current_directory(), path->full)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::rmdir(path->host.c_str()) != 0) {
    // POSIX lets rmdir() report a directory with entries as EEXIST or ENOTEMPTY; the second goes
    // through error_from_errno().
    SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : fio::error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  VPLAT_FAIL_POINT("GetCurrentDirectoryW", ERROR_NOT_ENOUGH_MEMORY, 0);
  const std::u16string cwd = fio::current_directory();
  return fio::copy_text_out(std::u16string_view(cwd), lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  VPLAT_FAIL_POINT("SetCurrentDirectoryW", ERROR_PATH_NOT_FOUND, FALSE);
  auto path = resolved(wide(lpPathName));
  if (!path) return FALSE;
  auto st = fio::host_stat(path->host);
  if (!st) {
    SetLastError(errno == ENOENT ? fio::missing_error(path->host) : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!S_ISDIR(st->st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // Reached only once the name is known to be a directory, so a failed call keeps the previous
  // current directory.
  fio::set_current_directory(path->full);
  return TRUE;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  VPLAT_FAIL_POINT("GetFullPathNameW", ERROR_INVALID_NAME, 0);
  std::optional<std::u16string> full;
  // Works on the text alone, with no stat() here, so the file need not exist. Null and empty names
  // leave full unset.
  if (lpFileName && *lpFileName) full = fio::full_path(vplat::wview(lpFileName), /*clamp=*/true);
  if (!full) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  const DWORD n = fio::copy_text_out(std::u16string_view(*full), lpBuffer, nBufferLength);
  // The text fitted only if n is below the buffer length. "C:\a\b.txt" has 10 characters and needs
  // a buffer of 11; its last backslash is at 4, so the file part starts at 5. For "C:\a\" it is
  // null, and if the text did not fit, lpFilePart is left alone.
  if (n < nBufferLength && lpFilePart) {
    const std::size_t slash = full->find_last_of(u'\\');
    *lpFilePart = (slash == std::u16string::npos || slash + 1 == full->size()) ? nullptr : lpBuffer + slash + 1;
  }
  return n;
}

DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  VPLAT_FAIL_POINT("GetShortPathNameW", ERROR_FILE_NOT_FOUND, 0);
  if (!find_existing(wide(lpszLongPath))) return 0;
  // An existing entry's short name is the caller's own text, neither shortened nor made into a
  // full path.
  return fio::copy_text_out(vplat::wview(lpszLongPath), lpszShortPath, cchBuffer);
}

}  // extern "C"
