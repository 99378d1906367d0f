// Temporary files: creation, reads and writes with the user's say on a
// failed write, and their registration with the sweep of stale ones.
#include "output/temp_file.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "output/files.h"
#include "output/resource_texts.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/log/trace_log.h"

namespace vorlgfx {
namespace {

constexpr std::size_t kRegistryNameChars = 260;
constexpr std::u16string_view kOwnExtension = u".tmp";

// The text of the write-failure prompt when the resource file has none; %c
// stands for the drive letter.
constexpr const WCHAR* kWriteFailedText =
    u"\u5370\u5237\u4F5C\u696D\u30D5\u30A1\u30A4\u30EB\u306B\u66F8\u304D\u8FBC\u3081\u307E\u305B\u3093\u3067\u3057"
    u"\u305F\u3002\n%c\u30C9\u30E9\u30A4\u30D6\u306B\u5341\u5206\u306A\u7A7A\u304D\u304C\u3042\u308B\u304B\u3069\u3046"
    u"\u304B\u78BA\u8A8D\u3057\u3066\u304F\u3060\u3055\u3044\u3002\n\n[OK]\u3092\u62BC\u3059\u3068\u518D\u8A66\u884C"
    u"\u3057\u307E\u3059\u3002\n[\u30AD\u30E3\u30F3\u30BB\u30EB]\u3092\u62BC\u3059\u3068\u5370\u5237\u3092\u4E2D\u6B62"
    u"\u3057\u307E\u3059\u3002";

// The base key is module-wide; PDEVs of several threads may set it while
// others register their files.
std::mutex& BaseKeyLock() {
  static std::mutex m;
  return m;
}
std::u16string& BaseKey() {
  static std::u16string key = kDefaultRegistryBase;
  return key;
}

bool IsOpen(const TempFile& f) { return f.handle && f.handle != INVALID_HANDLE_VALUE; }

WCHAR Fold(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](WCHAR x, WCHAR y) {
           return Fold(x) == Fold(y);
         });
}

// The key of a file's registration: base + "TempFile\" + the path with '/'
// for every '\'.
std::u16string RegistrationKey(std::u16string_view path) {
  std::u16string name(path);
  std::replace(name.begin(), name.end(), u'\\', u'/');
  return GetDriverRegistryKey() + kTempFileSubkey + name;
}

// Registers the file with the time it was made. A job without the right to
// write the machine's key still runs; the trace log notes it and the file
// is deleted at the job's end like any other. `created` tells whether the
// registration is new (else another job's file has that name).
void Register(TempFile& f, bool* created = nullptr) {
  f.registered = 0;
  if (created) *created = true;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char stamp[40];
  const int n = std::snprintf(stamp, sizeof stamp, "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay,
                              t.wHour, t.wMinute, t.wSecond);
  std::u16string value(stamp, stamp + std::max(n, 0));
  HKEY key = nullptr;
  DWORD disposition = REG_CREATED_NEW_KEY;
  LSTATUS r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, RegistrationKey(f.path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, &key, &disposition);
  if (r == ERROR_SUCCESS && created && disposition != REG_CREATED_NEW_KEY) {
    // Another job's name: its registration and its time stay as they are.
    *created = false;
    RegCloseKey(key);
    return;
  }
  if (r == ERROR_SUCCESS) {
    f.registered = 1;
    r = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
  }
  if (r != ERROR_SUCCESS)
    TraceWrite(u"TempFile: registration of %s failed (%d); the file is removed at the job's end", f.path,
               static_cast<int>(r));
}

void Unregister(const TempFile& f) {
  // A registration left behind only names a file the sweep then finds gone.
  if (f.registered) (void)RegDeleteKeyW(HKEY_LOCAL_MACHINE, RegistrationKey(f.path).c_str());
}

void Reset(TempFile& f) {
  const HMODULE owner = f.owner;
  f = TempFile{};
  f.owner = owner;
  f.handle = INVALID_HANDLE_VALUE;
}

// The drive letter of a path for the prompt: upper case, or a space when
// the path does not start with one.
WCHAR DriveLetter(const WCHAR* path) {
  if (!path[0] || path[1] != u':') return u' ';
  const WCHAR c = path[0];
  return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
}

// True when the user asks to try again. The text's "%c" takes the drive
// letter; nothing else in a resource text is read as a format.
bool AskRetry(const TempFile& f) {
  std::u16string caption = LoadResourceText(f.owner, vorlres::id(vorlres::StringId::kWarningCaption));
  if (caption.empty()) caption = kWarningCaption;
  std::u16string text = LoadResourceText(f.owner, vorlres::id(vorlres::StringId::kTempFileWriteFailed));
  if (text.empty()) text = kWriteFailedText;
  if (const auto at = text.find(u"%c"); at != std::u16string::npos) text.replace(at, 2, 1, DriveLetter(f.path));
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(),
                     MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OKCANCEL) == IDOK;
}

}  // namespace

int InitTempFile(TempFile* file, int sweep, HMODULE owner) {
  if (!file) return -1;
  if (sweep == 1) (void)SweepTempFiles();  // the registry tracking never fails a job
  *file = TempFile{};
  file->handle = INVALID_HANDLE_VALUE;
  file->owner = owner;
  return 0;
}

namespace {

// The numbers this process tries for its files' names, from a start of its
// own.
UINT NextNameNumber() {
  static std::atomic<std::uint32_t> next{GetCurrentProcessId() * 40503u + GetTickCount()};
  return next.fetch_add(1) % 0xFFFFu + 1;
}

// Makes the object's file in the temporary directory registered before it
// exists: a job killed at any moment leaves no file that the next job's
// sweep does not know of. A name registered already is another job's, and
// a name whose file is there is a file of its own: both are passed over.
// False when the directory takes no file: the caller makes one otherwise.
bool CreateRegisteredFirst(TempFile& f) {
  constexpr int kNames = 64;
  for (int tries = 0; tries < kNames; ++tries) {
    if (!TempFileNameFor(NextNameNumber(), f.path)) break;
    bool created = true;
    Register(f, &created);
    if (!created) continue;
    f.handle = CreateFileW(f.path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (IsOpen(f)) {
      // Another job's sweep may have dropped the registration of a file not
      // yet made: it is made again now that the file is there.
      if (f.registered) Register(f);
      return true;
    }
    const DWORD error = GetLastError();
    Unregister(f);
    f.registered = 0;
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  f.path[0] = 0;
  f.handle = INVALID_HANDLE_VALUE;
  return false;
}

}  // namespace

int CreateTempFile(TempFile* file) {
  if (!file) return -1;
  // A file left by an earlier job is swept later if it cannot go now.
  if (file->path[0]) (void)DeleteTempFile(file);
  if (CreateRegisteredFirst(*file)) {
    file->size = file->position = 0;
    file->writable = 1;
    return 0;
  }
  if (!MakeTempFileName(file->path)) {
    file->path[0] = 0;
    return -1;
  }
  file->handle = OpenFileHandle(file->path, kOpenCreateNew | kOpenOwnDeletion);
  if (!IsOpen(*file)) {
    // The name was made as an empty file: it goes too.
    DeleteFileW(file->path);
    Reset(*file);
    return -1;
  }
  Register(*file);
  file->size = file->position = 0;
  file->writable = 1;
  return 0;
}

std::int64_t WriteTempFile(TempFile* file, const void* bytes, std::uint32_t n) {
  if (!file || (!bytes && n) || IsTempFileWritable(file) != 1) return -1;
  if (n > UINT32_MAX - file->position) return -1;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::uint32_t done = 0;
  while (done < n) {
    DWORD wrote = 0;
    const int ok = WriteFileHandle(file->handle, p + done, n - done, &wrote);
    done += std::min<DWORD>(wrote, n - done);
    if (ok) break;
    // The bytes that went out stay; the rest is tried again from where they end.
    if (!AskRetry(*file) || SeekFileHandle(file->handle, std::int64_t{file->position} + done) < 0) {
      file->writable = 0;
      file->position += done;
      file->size = std::max(file->size, file->position);
      return -1;
    }
  }
  file->position += n;
  file->size = std::max(file->size, file->position);
  return n;
}

std::int64_t ReadTempFile(TempFile* file, void* buffer, std::uint32_t n) {
  if (!file || (!buffer && n) || IsTempFileWritable(file) != 1) return -1;
  if (file->position > file->size || n > file->size - file->position) return -1;
  DWORD got = 0;
  if (!ReadFileHandle(file->handle, buffer, n, &got) || got != n) return -1;
  file->position += n;
  return n;
}

int SeekTempFile(TempFile* file, std::uint32_t pos) {
  if (!file || IsTempFileWritable(file) != 1 || pos > file->size) return -1;
  if (SeekFileHandle(file->handle, pos) != pos) return -1;
  file->position = pos;
  return 0;
}

std::int64_t SeekTempFileEnd(TempFile* file) {
  if (!file) return -1;
  return SeekTempFile(file, file->size) == 0 ? file->position : -1;
}

std::int64_t GetTempFileSize(const TempFile* file) { return file ? file->size : -1; }

int IsTempFileWritable(const TempFile* file) { return file && IsOpen(*file) && file->writable == 1 ? 1 : -1; }

int DeleteTempFile(TempFile* file) {
  if (!file) return -1;
  if (!file->path[0]) {
    Reset(*file);
    return 0;
  }
  // The name goes while the file is still held: once closed, another job's
  // sweep could open it and delete it first, and a close that fails would
  // keep the file for good. Should that deletion fail, the closed file is
  // deleted as usual.
  bool deleted = DeleteFileW(file->path) != 0;
  if (IsOpen(*file) && !CloseFileHandle(file->handle))
    TraceWrite(u"TempFile: closing %s failed (%d)", file->path, static_cast<int>(GetLastError()));
  if (!deleted) deleted = DeleteFileW(file->path) != 0;
  if (deleted) Unregister(*file);
  else TraceWrite(u"TempFile: %s stays for the next job's sweep (%d)", file->path, static_cast<int>(GetLastError()));
  Reset(*file);
  return deleted ? 0 : -1;
}

int SetDriverRegistryKey(const WCHAR* key) {
  if (!key) return -1;
  const std::u16string_view k(key);
  if (k.size() > kRegistryBaseChars) return -1;
  const std::lock_guard lock(BaseKeyLock());
  BaseKey() = k;
  return 0;
}

std::u16string GetDriverRegistryKey() {
  const std::lock_guard lock(BaseKeyLock());
  return BaseKey();
}

bool IsOwnTempFilePath(std::u16string_view path) {
  WCHAR dir[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, dir);
  if (n == 0 || n >= MAX_PATH) return false;
  std::u16string_view d(dir, n);
  if (path.size() <= d.size() || !EqualsNoCase(path.substr(0, d.size()), d)) return false;
  if (d.back() != u'\\') {
    if (path[d.size()] != u'\\') return false;
    d = std::u16string_view(path.data(), d.size() + 1);
  }
  const std::u16string_view name = path.substr(d.size());
  // A plain name in that directory: no further folder, drive or stream.
  if (name.find_first_of(u"\\/:") != std::u16string_view::npos) return false;
  return name.size() > 3 + kOwnExtension.size() && EqualsNoCase(name.substr(0, 3), kTempFilePrefix) &&
         EqualsNoCase(name.substr(name.size() - kOwnExtension.size()), kOwnExtension);
}

int SweepTempFiles() {
  const std::u16string base = GetDriverRegistryKey() + kTempFileSubkey;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  int result = 0;
  DWORD index = 0;
  for (;;) {
    WCHAR name[kRegistryNameChars + 1] = {};
    DWORD chars = kRegistryNameChars + 1;
    const LSTATUS e = RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    std::u16string path(name, chars);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    bool drop = true;
    if (IsOwnTempFilePath(path)) {
      HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        drop = DeleteFileW(path.c_str()) != 0;
      } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
        // A running job holds it: that job removes it, and should it end
        // abnormally, its registration must still be here.
        drop = false;
      }
    }
    if (!drop) {
      ++index;
      continue;
    }
    if (RegDeleteKeyW(key, name) != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    index = 0;
  }
  RegCloseKey(key);
  return result;
}

}  // namespace vorlgfx
