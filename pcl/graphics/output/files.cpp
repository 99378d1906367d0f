// Files, temporary names, spool jobs and directories.
#include "output/files.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "output/resource_texts.h"
#include "pclcommon/base/resource_ids.h"

namespace vorlgfx {
namespace {

// Both failure values are needed: CreateFileW answers INVALID_HANDLE_VALUE, while other calls
// answer null.
bool IsValid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }

// The yen sign counts too, as Japanese fonts and code pages show it in place of the backslash.
bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/' || c == u'\u00A5'; }

// The directory part of a temporary file name: tries the four directories in
// order, each taking a name from GetTempFileNameW.
using DirectoryQuery = DWORD (*)(DWORD, LPWSTR);

// These wrappers give the four system calls one signature, as two of them take the buffer before
// the size.
DWORD TempDirectory(DWORD size, LPWSTR out) { return GetTempPathW(size, out); }
DWORD WindowsDirectory(DWORD size, LPWSTR out) { return GetWindowsDirectoryW(out, size); }
DWORD SystemDirectory(DWORD size, LPWSTR out) { return GetSystemDirectoryW(out, size); }
DWORD CurrentDirectory(DWORD size, LPWSTR out) { return GetCurrentDirectoryW(size, out); }

constexpr DirectoryQuery kTempDirectories[] = {TempDirectory, WindowsDirectory, SystemDirectory, CurrentDirectory};

// A fallback of our own when GetTempFileNameW finds no directory: the
// process id and a counter make the name; CREATE_NEW makes sure no other job
// holds the same file.
bool MakeUniqueFallback(WCHAR* out) {
  WCHAR dir[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, dir);
  // A result of MAX_PATH or more is the size the call wanted, not a length written, so dir holds
  // no usable path then.
  std::u16string base = n > 0 && n < MAX_PATH ? std::u16string(dir, n) : std::u16string(u"c:\\");
  if (!IsSeparator(base.back())) base += u'\\';
  static DWORD counter = 0;
  const DWORD pid = GetCurrentProcessId();
  for (int attempt = 0; attempt < 64; ++attempt) {
    // The counter goes into the upper 16 bits, so two attempts within the same clock tick still
    // get different names.
    const DWORD stamp = GetTickCount() ^ (++counter << 16);
    char name[32];
    std::snprintf(name, sizeof name, "KVP%04X%08X.tmp", static_cast<unsigned>(pid & 0xFFFF),
                  static_cast<unsigned>(stamp));
    std::u16string path = base;
    for (const char* c = name; *c; ++c) path += static_cast<char16_t>(*c);
    // The caller's buffer holds MAX_PATH characters, and the terminator needs one of them.
    if (path.size() >= MAX_PATH) return false;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // The empty file stays behind and keeps the name taken; removing it is up to the caller.
      CloseHandle(h);
      std::copy(path.begin(), path.end(), out);
      out[path.size()] = 0;
      return true;
    }
    // A name already in use is worth another attempt; other errors, such as a denied directory,
    // would come back each time.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace

HANDLE OpenFileHandle(const WCHAR* path, DWORD flags) {
  if (!path) return INVALID_HANDLE_VALUE;
  const DWORD access = (flags & kOpenReadOnly) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // CREATE_ALWAYS empties a file that exists, and OPEN_ALWAYS creates one that is missing, even
  // for kOpenReadOnly.
  const DWORD creation = (flags & kOpenCreateNew) ? CREATE_ALWAYS : OPEN_ALWAYS;
  // A share mode of 0 keeps others from opening the file while it is held; FILE_SHARE_DELETE lets
  // it be deleted or renamed meanwhile.
  const DWORD share = (flags & kOpenOwnDeletion) ? FILE_SHARE_DELETE : 0;
  return CreateFileW(path, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int CloseFileHandle(HANDLE file) { return IsValid(file) && CloseHandle(file) ? 1 : 0; }

int ReadFileHandle(HANDLE file, void* buffer, DWORD count, DWORD* done) {
  if (done) *done = 0;
  if (count == 0) return 1;
  if (!IsValid(file) || !buffer) return 0;
  DWORD n = 0;
  if (!ReadFile(file, buffer, count, &n, nullptr)) return 0;
  // The end of the file is a success with 0 bytes, so callers must look at done as well as the
  // result.
  if (done) *done = n;
  return 1;
}

int WriteFileHandle(HANDLE file, const void* buffer, DWORD count, DWORD* done) {
  if (done) *done = 0;
  if (count == 0) return 1;
  if (!IsValid(file) || !buffer) return 0;
  DWORD n = 0;
  const BOOL ok = WriteFile(file, buffer, count, &n, nullptr);
  if (done) *done = n;
  // A short write is a failure, though done still tells how much was written.
  return ok && n == count ? 1 : 0;
}

std::int64_t SeekFileHandle(HANDLE file, std::int64_t offset) {
  if (!IsValid(file)) return -1;
  LARGE_INTEGER to{}, now{};
  to.QuadPart = offset;
  if (!SetFilePointerEx(file, to, &now, FILE_BEGIN)) return -1;
  return now.QuadPart;
}

int MakeTempFileName(WCHAR* out) {
  if (!out) return 0;
  for (DirectoryQuery query : kTempDirectories) {
    WCHAR dir[MAX_PATH] = {};
    const DWORD n = query(MAX_PATH, dir);
    if (n == 0 || n >= MAX_PATH) continue;
    // With a unique number of 0 the call also creates the empty file, so the name is reserved when
    // this returns. out needs room for MAX_PATH characters.
    if (GetTempFileNameW(dir, kTempFilePrefix, 0, out) != 0) return 1;
  }
  return MakeUniqueFallback(out) ? 1 : 0;
}

// A given number makes the name without creating a file or checking that it is free. The system
// uses the low 16 bits alone, so 0x10001 would give the same name as 1 and is refused.
int TempFileNameFor(UINT unique, WCHAR* out) {
  if (!out || unique == 0 || unique > 0xFFFF) return 0;
  WCHAR dir[MAX_PATH] = {};
  const DWORD n = TempDirectory(MAX_PATH, dir);
  if (n == 0 || n >= MAX_PATH) return 0;
  return GetTempFileNameW(dir, kTempFilePrefix, unique, out) != 0 ? 1 : 0;
}

HANDLE UseSpoolerJob(HANDLE printer) { return printer; }

int IsSpoolerHandleSet(HANDLE printer) { return printer ? 1 : 0; }

HANDLE OpenSecondPrintJob(HANDLE printer, const WCHAR*, const WCHAR* document) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  // This first call is expected to fail; it serves to learn the size of the buffer.
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_1W)) return nullptr;
  std::basic_string<BYTE> info(needed, 0);
  if (!GetPrinterW(printer, 1, info.data(), needed, &needed)) return nullptr;
  // pName points into info, which therefore has to live until the printer has been opened.
  const auto* p1 = reinterpret_cast<const PRINTER_INFO_1W*>(info.data());
  if (!p1->pName) return nullptr;
  HANDLE job = nullptr;
  if (!OpenPrinterW(p1->pName, &job, nullptr) || !job) return nullptr;
  std::u16string name = document ? std::u16string(document) : std::u16string();
  if (name.size() > kSecondJobNameChars) name.resize(kSecondJobNameChars);
  std::u16string datatype = kSecondJobDatatype;
  DOC_INFO_1W doc{name.data(), nullptr, datatype.data()};
  // A job that cannot be started is no job to write to.
  if (!StartDocPrinterW(job, 1, reinterpret_cast<LPBYTE>(&doc))) {
    ClosePrinter(job);
    return nullptr;
  }
  if (!StartPagePrinter(job)) {
    // The document has been started by now, so it is aborted before the handle is closed, or a
    // partial job could stay in the spooler.
    AbortPrinter(job);
    ClosePrinter(job);
    return nullptr;
  }
  return job;
}

int CloseSecondPrintJob(HANDLE job) {
  if (!job) return 0;
  // Each result is stored before they are combined, so a failed end of page cannot keep the
  // document from being ended or the handle from being closed.
  const BOOL page = EndPagePrinter(job);
  const BOOL doc = EndDocPrinter(job);
  const BOOL closed = ClosePrinter(job);
  return page && doc && closed ? 1 : 0;
}

int AbortSecondPrintJob(HANDLE job) {
  if (!job) return 0;
  const BOOL aborted = AbortPrinter(job);
  const BOOL closed = ClosePrinter(job);
  return aborted && closed ? 1 : 0;
}

int WritePrinterChunked(HANDLE printer, const void* bytes, DWORD length, DWORD* written) {
  if (written) *written = 0;
  if (!printer || (!bytes && length)) return 0;
  const auto* p = static_cast<const BYTE*>(bytes);
  DWORD total = 0;
  while (total < length) {
    const DWORD piece = std::min(length - total, kWritePrinterPiece);
    DWORD done = 0;
    // On failure written stays 0, although earlier pieces may already have reached the spooler; a
    // caller cannot resume from it.
    if (!WritePrinter(printer, const_cast<BYTE*>(p + total), piece, &done) || done != piece) return 0;
    total += piece;
  }
  if (written) *written = total;
  return 1;
}

int CreateDirectoryWithPrompt(HMODULE resources, const WCHAR* path) {
  if (CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return kDirectoryReady;
  const std::u16string text = LoadResourceText(resources, vorlres::id(vorlres::StringId::kCopyFolderPrompt));
  const int answer =
      MessageBoxW(GetActiveWindow(), text.c_str(), kWarningCaption, MB_SETFOREGROUND | MB_ICONWARNING | MB_OKCANCEL);
  return answer == IDOK ? kDirectoryGoOn : kDirectoryCancel;
}

// Makes the folders from the top down, since CreateDirectoryW makes one level at a time. For
// c:\a\b the walk starts at index 3, makes c:\a at the separator, and the last line makes c:\a\b.
int CreateDirectoryPath(HMODULE resources, const WCHAR* path) {
  if (!path || !*path) return kDirectoryReady;
  const std::u16string p(path);
  std::size_t start = 0;
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    // \\server\share\...: the server and the share are not made here.
    std::size_t k = 2;
    for (int parts = 0; parts < 2 && k < p.size(); ++parts) {
      while (k < p.size() && !IsSeparator(p[k])) ++k;
      if (k < p.size()) ++k;
    }
    start = k;
  } else if (p.size() >= 2 && p[1] == u':') {
    start = p.size() > 2 && IsSeparator(p[2]) ? 3 : 2;
  }
  for (std::size_t k = start; k < p.size(); ++k) {
    // A separator right after another one closes no new name and is passed over.
    if (!IsSeparator(p[k]) || k == 0 || IsSeparator(p[k - 1])) continue;
    const std::u16string prefix = p.substr(0, k);
    // A nonzero answer ends the walk and goes to the caller, so no deeper folder is tried.
    if (const int r = CreateDirectoryWithPrompt(resources, prefix.c_str())) return r;
  }
  // A path that ends in a separator had its last folder made in the loop; a bare drive or share
  // leaves nothing to make.
  if (!IsSeparator(p.back()) && p.size() > start) return CreateDirectoryWithPrompt(resources, p.c_str());
  return kDirectoryReady;
}

}  // namespace vorlgfx
