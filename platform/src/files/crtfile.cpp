// The C run time's fopen over machine paths: a C stream whose reads, writes,
// seeks and close go to an open file of the stand-in, so that it takes part
// in share modes like any handle.
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/file_core.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

namespace fio = vplat::fileio;

namespace {

// The cookie behind a C stream. open_stream() allocates it, the four stream_ callbacks receive it,
// and stream_close() deletes it; until then its reference keeps the file open and its share mode
// in force.
struct Stream {
  std::shared_ptr<fio::FileObject> file;
  bool append = false;
};

int errno_from_error(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    default: return EIO;
  }
}

ssize_t stream_read(void* cookie, char* buf, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  if (!s->file->can_read()) {
    errno = EBADF;
    return -1;
  }
  std::size_t got = 0;
  // An error after some bytes is reported as a short read; only one with nothing read gives -1.
  if (!fio::read_fully(s->file->fd(), buf, size, &got, nullptr) && got == 0) return -1;
  return static_cast<ssize_t>(got);
}

ssize_t stream_write(void* cookie, const char* buf, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  if (!s->file->can_write()) {
    errno = EBADF;
    // A cookie write function reports failure as 0, not as a negative count.
    return 0;
  }
  // Moves to the end before each write, so appended data follows what others added meanwhile, and
  // an earlier seek by the program does not matter.
  if (s->append) ::lseek(s->file->fd(), 0, SEEK_END);
  std::size_t put = 0;
  fio::write_fully(s->file->fd(), buf, size, &put, nullptr);
  return static_cast<ssize_t>(put);
}

int stream_seek(void* cookie, off64_t* pos, int whence) {
  auto* s = static_cast<Stream*>(cookie);
  const off_t r = ::lseek(s->file->fd(), static_cast<off_t>(*pos), whence);
  if (r < 0) return -1;
  *pos = r;
  return 0;
}

int stream_close(void* cookie) {
  auto* s = static_cast<Stream*>(cookie);
  // An injected failure still releases the file, as a failed close does.
  const DWORD injected = vplat::injected_failure("fclose", ERROR_WRITE_FAULT);
  // Drops this stream's reference to the file object, whose destructor closes the descriptors once
  // no one else holds it.
  delete s;
  if (injected) {
    errno = errno_from_error(injected);
    return EOF;
  }
  return 0;
}

// Parses a C mode ("r", "w+", "ab", ...). False for a mode the run time refuses.
bool parse_mode(std::string_view mode, fio::OpenRequest* rq, bool* append, const char** stream_mode) {
  if (mode.empty()) return false;
  bool plus = false;
  // The letters after the first may come in any order, so "rb+" and "r+b" are the same. Here b and
  // t are accepted without effect.
  for (std::size_t i = 1; i < mode.size(); ++i) {
    if (mode[i] == '+')
      plus = true;
    else if (mode[i] != 'b' && mode[i] != 't')
      return false;
  }
  // Deletion is not shared, so while the stream is open an open that asks for DELETE access
  // conflicts with it.
  rq->share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  switch (mode[0]) {
    case 'r': rq->disposition = OPEN_EXISTING; break;
    case 'w': rq->disposition = CREATE_ALWAYS; break;
    case 'a': rq->disposition = OPEN_ALWAYS; break;
    default: return false;
  }
  *append = mode[0] == 'a';
  if (plus) {
    // The mode for fopencookie() only states the directions: creating and emptying are left to
    // open_file(), appending to stream_write(). So "a+" becomes "r+" here.
    rq->access = GENERIC_READ | GENERIC_WRITE;
    *stream_mode = "r+";
  } else if (mode[0] == 'r') {
    rq->access = GENERIC_READ;
    *stream_mode = "r";
  } else {
    rq->access = GENERIC_WRITE;
    *stream_mode = "w";
  }
  return true;
}

FILE* open_stream(const std::optional<std::u16string>& name, std::string_view mode) {
  fio::OpenRequest rq;
  bool append = false;
  const char* stream_mode = nullptr;
  if (!name || !parse_mode(mode, &rq, &append, &stream_mode)) {
    errno = EINVAL;
    return nullptr;
  }
  DWORD error = ERROR_SUCCESS;
  // Both steps report through the same error variable, so errno reflects whichever failed.
  auto path = fio::resolve(*name, &error);
  auto file = path ? fio::open_file(*path, rq, &error, nullptr) : nullptr;
  if (!file) {
    errno = errno_from_error(error);
    return nullptr;
  }
  auto* s = new Stream{std::move(file), append};
  const cookie_io_functions_t io{stream_read, stream_write, stream_seek, stream_close};
  FILE* f = ::fopencookie(s, stream_mode, io);
  if (!f) {
    // Deleting the cookie closes the file, which may change errno, so the reason is saved first.
    const int e = errno;
    delete s;
    errno = e;
  }
  return f;
}

// Gives an injected failure the form of a real one: errno set and a null stream.
FILE* fail_stream(DWORD injected) {
  errno = errno_from_error(injected);
  return nullptr;
}

}  // namespace

extern "C" {

FILE* _wfopen(const WCHAR* filename, const WCHAR* mode) {
  VPLAT_FAIL_POINT("_wfopen", ERROR_FILE_NOT_FOUND, fail_stream);
  std::optional<std::u16string> name;
  if (filename) name = std::u16string(vplat::wview(filename));
  // A null name or a null mode ends as EINVAL in open_stream(), the mode by way of an empty
  // string.
  return open_stream(name, mode ? vplat::to_utf8(vplat::wview(mode)) : std::string());
}

FILE* win_fopen(const char* filename, const char* mode) {
  VPLAT_FAIL_POINT("win_fopen", ERROR_FILE_NOT_FOUND, fail_stream);
  return open_stream(fio::ansi_path(filename), mode ? mode : "");
}

}  // extern "C"
