// File handles: CreateFileW and the calls on an open file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_core.h"
#include "kernel/handles.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

namespace fio = vplat::fileio;

namespace {

// Looks the handle up as Kind::File. A miss sets ERROR_INVALID_HANDLE here, so callers just return
// their own failure value and leave the last error alone. The shared pointer a caller holds keeps
// the object alive for the rest of its call, even if another thread drops the handle meanwhile.
std::shared_ptr<fio::FileObject> file_of(HANDLE h) {
  auto f = vplat::handles::find_as<fio::FileObject>(h, vplat::handles::Kind::File);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// The open file of a handle with its host facts; null with the last error
// set when the handle is not a file or the facts cannot be had.
std::shared_ptr<fio::FileObject> file_with_stat(HANDLE h, struct stat* st) {
  auto f = file_of(h);
  // For a bad handle file_of has already set the error, so a null f skips fstat and is returned as
  // it is.
  if (f && ::fstat(f->fd(), st) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return nullptr;
  }
  return f;
}

// CreateFileW and CreateFileA meet here once the name is UTF-16. The path is resolved first, then
// open_file applies access, sharing and disposition, and the handle is made last, so a failure on
// the way leaves no handle to undo.
HANDLE create_file(const std::optional<std::u16string>& name, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
  DWORD error = ERROR_SUCCESS;
  auto path = name ? fio::resolve(*name, &error) : std::nullopt;
  if (!path) {
    // An absent name never reached resolve, so error still holds ERROR_SUCCESS and a path error is
    // given in its place.
    SetLastError(name ? error : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  fio::OpenRequest rq;
  rq.access = access;
  rq.share = share;
  rq.disposition = disposition;
  rq.flags_and_attributes = flags;
  bool existed = false;
  auto file = fio::open_file(*path, rq, &error, &existed);
  if (!file) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = vplat::handles::insert(std::move(file));
  // The last error is written on success too: OPEN_ALWAYS on a file that was there succeeds, and
  // GetLastError then gives ERROR_ALREADY_EXISTS. It is set after insert so that nothing in
  // between can replace it.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                      : ERROR_SUCCESS);
  return h;
}

// The offset an OVERLAPPED record names; all ones means the end of the file.
std::int64_t overlapped_offset(const OVERLAPPED& ov, int fd) {
  // Both halves must be all ones: Offset alone at 0xFFFFFFFF is the plain position 4294967295.
  if (ov.Offset == 0xFFFFFFFFu && ov.OffsetHigh == 0xFFFFFFFFu) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
  }
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // OffsetHigh 1 with Offset 0x10 gives 0x100000010, or 4294967312.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ov.OffsetHigh) << 32) | ov.Offset);
}

// Moves the pointer; false with the platform's error.
bool move_pointer(const fio::FileObject& f, std::int64_t distance, DWORD method, std::int64_t* result) {
  // The position the distance counts from: 0 for FILE_BEGIN, the present pointer for FILE_CURRENT,
  // the size for FILE_END. The target is checked as an absolute position before the lseek that
  // moves, so a refused request leaves the pointer where it was and the result unwritten.
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    const off_t cur = ::lseek(f.fd(), 0, SEEK_CUR);
    if (cur < 0) {
      SetLastError(fio::error_from_errno(errno));
      return false;
    }
    base = cur;
  } else if (method == FILE_END) {
    struct stat st {};
    if (::fstat(f.fd(), &st) != 0) {
      SetLastError(fio::error_from_errno(errno));
      return false;
    }
    base = st.st_size;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::int64_t target = 0;
  // Signed overflow is undefined, so the sum is made with a checked add. A base of 10 with the
  // largest 64-bit distance fails here.
  if (__builtin_add_overflow(base, distance, &target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // With the pointer at 100, a distance of -150 gives -50 and fails. There is no check against the
  // size: a target past the end goes on to lseek.
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  if (::lseek(f.fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(fio::error_from_errno(errno));
    return false;
  }
  *result = target;
  return true;
}

}  // namespace

extern "C" {

// The security attributes and the template handle are unnamed parameters and have no effect on the
// open.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  VPLAT_FAIL_POINT("CreateFileW", ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  std::optional<std::u16string> name;
  if (lpFileName) name = std::u16string(vplat::wview(lpFileName));
  return create_file(name, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  VPLAT_FAIL_POINT("CreateFileA", ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  return create_file(fio::ansi_path(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition,
                     dwFlagsAndAttributes);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  VPLAT_FAIL_POINT("ReadFile", ERROR_READ_FAULT, FALSE);
  // Zeroed before the checks, so the failures below report 0 bytes. A failed read leaves 0 as
  // well, because got is copied out after success.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = file_of(hFile);
  if (!f) return FALSE;
  // A null buffer is accepted when no bytes are asked for.
  if (!lpBuffer && nNumberOfBytesToRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->can_read()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::size_t got = 0;
  std::int64_t offset = 0;
  if (lpOverlapped) offset = overlapped_offset(*lpOverlapped, f->fd());
  if (!fio::read_fully(f->fd(), lpBuffer, nNumberOfBytesToRead, &got, lpOverlapped ? &offset : nullptr)) {
    SetLastError(fio::error_from_errno(errno));
    return FALSE;
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(got);
  if (lpOverlapped) {
    // A positioned read on a synchronous handle leaves the pointer after it.
    ::lseek(f->fd(), static_cast<off_t>(offset + static_cast<std::int64_t>(got)), SEEK_SET);
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = got;
    // In a file of 1000 bytes, 100 bytes asked at offset 950 give 50 and TRUE; at offset 1000 they
    // give 0 and the call fails with ERROR_HANDLE_EOF. Without an OVERLAPPED the same end of file
    // returns TRUE with a count of 0.
    if (got == 0 && nNumberOfBytesToRead > 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  VPLAT_FAIL_POINT("WriteFile", ERROR_DISK_FULL, FALSE);
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = file_of(hFile);
  if (!f) return FALSE;
  if (!lpBuffer && nNumberOfBytesToWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->can_write()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Returning here also leaves the file pointer and the OVERLAPPED record untouched.
  if (nNumberOfBytesToWrite == 0) return TRUE;  // writes nothing and keeps the size
  std::int64_t offset = 0;
  const std::int64_t* at = nullptr;
  // Tested before lpOverlapped, so an append-only handle writes at the present end whatever offset
  // the record names.
  if (f->append_only()) {
    struct stat st {};
    if (::fstat(f->fd(), &st) != 0) {
      SetLastError(fio::error_from_errno(errno));
      return FALSE;
    }
    offset = st.st_size;
    at = &offset;
  } else if (lpOverlapped) {
    offset = overlapped_offset(*lpOverlapped, f->fd());
    at = &offset;
  }
  std::size_t put = 0;
  const bool ok = fio::write_fully(f->fd(), lpBuffer, nNumberOfBytesToWrite, &put, at);
  // The lseek below may change errno, so the write's own error is kept for the report at the end.
  const int saved = errno;
  if (at) ::lseek(f->fd(), static_cast<off_t>(offset + static_cast<std::int64_t>(put)), SEEK_SET);
  // Unlike in ReadFile, the count is handed out before the result is tested, so a failed write
  // still reports what write_fully stored in put.
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(put);
  if (lpOverlapped) {
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = put;
  }
  if (!ok) {
    SetLastError(fio::error_from_errno(saved));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  VPLAT_FAIL_POINT("SetFilePointer", ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
  auto f = file_of(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  std::int64_t distance = lDistanceToMove;
  // The two halves form one signed 64-bit distance. The low part passes through DWORD first, since
  // sign extension would fill the high half with ones: high 1 with low -1 must give 0x1FFFFFFFF,
  // and high -1 with low -16 gives -16.
  if (lpDistanceToMoveHigh)
    distance = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                         static_cast<DWORD>(lDistanceToMove));
  // Without a high part the new position must fit in 32 bits: check before moving.
  if (!lpDistanceToMoveHigh) {
    std::int64_t probe = 0;
    // move_pointer moves the pointer for real, so the present position is kept for going back.
    // From 4294967290 a move of 10 reaches 4294967300, which does not fit; the move is undone and
    // the call fails.
    const off_t cur = ::lseek(f->fd(), 0, SEEK_CUR);
    if (!move_pointer(*f, distance, dwMoveMethod, &probe)) return INVALID_SET_FILE_POINTER;
    if (probe > 0xFFFFFFFFLL) {
      ::lseek(f->fd(), cur, SEEK_SET);
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
    // 0xFFFFFFFF is both the failure value and a position a file can have. Clearing the last error
    // lets the caller tell the two apart through GetLastError.
    if (static_cast<DWORD>(probe) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
    return static_cast<DWORD>(probe);
  }
  std::int64_t target = 0;
  // The high part is input and output at once. It is overwritten after a successful move, so a
  // failure leaves the caller's distance intact.
  if (!move_pointer(*f, distance, dwMoveMethod, &target)) return INVALID_SET_FILE_POINTER;
  *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<std::uint64_t>(target) >> 32);
  if (static_cast<DWORD>(target) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return static_cast<DWORD>(target);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  VPLAT_FAIL_POINT("SetFilePointerEx", ERROR_NEGATIVE_SEEK, FALSE);
  auto f = file_of(hFile);
  if (!f) return FALSE;
  std::int64_t target = 0;
  // Success and position come back apart here, so no position collides with the failure value and
  // the last error needs no clearing.
  if (!move_pointer(*f, liDistanceToMove.QuadPart, dwMoveMethod, &target)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  VPLAT_FAIL_POINT("SetEndOfFile", ERROR_DISK_FULL, FALSE);
  auto f = file_of(hFile);
  if (!f) return FALSE;
  if (!f->can_write()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The file pointer is the new size, so callers place it first with SetFilePointer or its Ex
  // form. A position under the size cuts the file; one past it grows the file, and the gap reads
  // as zeros.
  const off_t pos = ::lseek(f->fd(), 0, SEEK_CUR);
  struct stat st {};
  if (pos < 0 || ::fstat(f->fd(), &st) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return FALSE;
  }
  {
    // Cutting a file under a mapped view would pull the pages from under it.
    std::lock_guard g(fio::node_lock());
    // The count of sections is read under node_lock. Growing is let through even while the file is
    // mapped; a cut is refused.
    if (pos < st.st_size && f->node()->sections > 0) {
      SetLastError(ERROR_USER_MAPPED_FILE);
      return FALSE;
    }
  }
  if (::ftruncate(f->fd(), pos) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  VPLAT_FAIL_POINT("FlushFileBuffers", ERROR_WRITE_FAULT, FALSE);
  auto f = file_of(hFile);
  if (!f) return FALSE;
  // Write access is asked for here because fsync itself would accept a descriptor open for
  // reading.
  if (!f->can_write()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::fsync(f->fd()) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  VPLAT_FAIL_POINT("GetFileSize", ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
  auto f = file_of(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st {};
  if (::fstat(f->fd(), &st) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // A size of 5368709120 is 0x140000000: the high part is 1 and the return value is 1073741824.
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  VPLAT_FAIL_POINT("GetFileSizeEx", ERROR_INVALID_HANDLE, FALSE);
  if (!lpFileSize) {
    // file_of is called for its error: a bad handle reports ERROR_INVALID_HANDLE, and the null
    // pointer is blamed when the handle is good.
    if (file_of(hFile)) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st {};
  if (!file_with_stat(hFile, &st)) return FALSE;
  lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  VPLAT_FAIL_POINT("GetFileTime", ERROR_INVALID_HANDLE, FALSE);
  struct stat st {};
  // One fstat serves the access and write times, so they belong to the same moment. The object is
  // kept because creation_time also needs its descriptor.
  const auto f = file_with_stat(hFile, &st);
  if (!f) return FALSE;
  if (lpCreationTime) *lpCreationTime = fio::creation_time({}, f->fd(), st);
  if (lpLastAccessTime) *lpLastAccessTime = fio::to_filetime(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = fio::to_filetime(st.st_mtim);
  return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  VPLAT_FAIL_POINT("GetFileInformationByHandle", ERROR_INVALID_HANDLE, FALSE);
  if (!lpFileInformation) {
    if (file_of(hFile)) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st {};
  const auto f = file_with_stat(hFile, &st);
  if (!f) return FALSE;
  BY_HANDLE_FILE_INFORMATION info{};
  // A symbolic link is reported as a reparse point, and its last write time stands in for the
  // creation time.
  if (S_ISLNK(st.st_mode)) {
    info.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE;
    info.ftCreationTime = fio::to_filetime(st.st_mtim);
  } else {
    info.dwFileAttributes = fio::attributes_of(f->node()->host, st);
    info.ftCreationTime = fio::creation_time({}, f->fd(), st);
  }
  info.ftLastAccessTime = fio::to_filetime(st.st_atim);
  info.ftLastWriteTime = fio::to_filetime(st.st_mtim);
  info.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(size);
  info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  // The inode number, split like the size, becomes the file index. Together with the volume number
  // it lets a caller see whether two handles are open on the same file.
  const auto index = static_cast<std::uint64_t>(st.st_ino);
  info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  info.nFileIndexLow = static_cast<DWORD>(index);
  *lpFileInformation = info;
  return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime) {
  VPLAT_FAIL_POINT("SetFileTime", ERROR_INVALID_HANDLE, FALSE);
  auto f = file_of(hFile);
  if (!f) return FALSE;
  // The right asked for is the one to write attributes, not data, so can_write is not consulted.
  if (!(f->access() & FILE_WRITE_ATTRIBUTES)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Null, all zeros and all ones leave a time as it is.
  auto wanted = [](const FILETIME* ft, struct timespec* ts) {
    if (!ft || (ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu)) return false;
    return vplat::fileio::from_filetime(*ft, ts);
  };
  // futimens takes the access time first and the write time second. UTIME_OMIT in tv_nsec leaves
  // that time alone and makes tv_sec ignored, which is why tv_sec may stay unset.
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  struct timespec ts {};
  if (wanted(lpLastAccessTime, &ts)) times[0] = ts;
  if (wanted(lpLastWriteTime, &ts)) times[1] = ts;
  if (::futimens(f->fd(), times) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return FALSE;
  }
  // futimens has no slot for a creation time, so it is stored apart, once the other times are set.
  // wanted is run for its verdict here; the FILETIME itself is stored, not ts.
  if (wanted(lpCreationTime, &ts)) fio::store_creation_time(f->fd(), *lpCreationTime);
  return TRUE;
}

}  // extern "C"
