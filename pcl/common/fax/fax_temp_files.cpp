// The register of the document sheet's temporary files and its sweep.
#include "pclcommon/fax/fax_temp_files.h"

#include <cstdio>
#include <optional>
#include <string>

#include "drivershared/handles.h"
#include "pclcommon/base/utilities.h"
#include "vplat/bytes.h"

namespace {

// Without a window manager to ask, a recorded window counts as open: the
// sweep then never deletes a file whose owner may still use it.
BOOL DefaultIsWindow(HWND) { return TRUE; }
// Without a real query each window counts as its own top-level window.
HWND DefaultTopLevel(HWND window) { return window; }
// A record registered with these defaults carries instance 0, so Judge finds the same instance
// again and keeps the entry.
ULONG_PTR DefaultInstance(HWND) { return 0; }

// The one set of callbacks that both registration and sweep use. It is created with the defaults
// on first use and replaced through SetTempFileWindowQueries.
TempFileWindowQueries& Queries() {
  static TempFileWindowQueries queries{DefaultIsWindow, DefaultTopLevel, DefaultInstance};
  return queries;
}

// Value names are at most 259 characters; a longer one is passed over.
constexpr DWORD kValueNameChars = 260;

// One registry value in decoded form: the file's path and the window and instance that own it.
struct TempFileRecord {
  std::u16string path;
  std::uint64_t window = 0;
  std::uint64_t instance = 0;
};

bool HasRecordPrefix(const WCHAR* name) {
  const std::u16string_view prefix(kTempFileValuePrefix);
  return std::u16string_view(name).substr(0, prefix.size()) == prefix;
}

std::optional<TempFileRecord> ReadRecord(HKEY key, const WCHAR* name) {
  std::uint8_t bytes[kTempFileRecordBytes] = {};
  DWORD type = 0;
  DWORD size = sizeof bytes;
  // A value larger than the buffer fails the query and a smaller one fails the size test, so only
  // records of the exact size are decoded.
  if (RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS || type != REG_BINARY ||
      size != kTempFileRecordBytes)
    return std::nullopt;
  const vbytes::ByteReader r(bytes, sizeof bytes);
  TempFileRecord record;
  for (std::size_t i = 0; i < kTempFilePathMaxChars; ++i) {
    std::uint16_t c = 0;
    if (!r.peek_at(2 * i, c) || c == 0) break;
    record.path.push_back(static_cast<char16_t>(c));
  }
  if (record.path.empty() || !r.peek_at(kTempFileWindowOffset, record.window) ||
      !r.peek_at(kTempFileInstanceOffset, record.instance))
    return std::nullopt;
  return record;
}

// Fails when the file is gone, but also while another handle has it open for writing, because only
// read sharing is offered.
bool CanOpenForReading(const WCHAR* path) {
  UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.get() != INVALID_HANDLE_VALUE;
}

HWND ToWindow(std::uint64_t v) { return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(v)); }

// What the sweep does with one entry.
enum class Verdict { kKeep, kDropEntry, kDropEntryAndFile };

// The order of the tests matters. A file that cannot be opened loses only its entry, a live owner
// or a young file keeps both, and the file itself is deleted only after all these tests and the
// check of its name.
Verdict Judge(const TempFileRecord& record) {
  if (!CanOpenForReading(record.path.c_str())) return Verdict::kDropEntry;
  const TempFileWindowQueries& q = Queries();
  const HWND window = ToWindow(record.window);
  // Windows reuses window handles, so an existing window proves nothing unless its instance
  // matches the recorded one too.
  if (q.is_window(window) && q.instance(window) == record.instance) return Verdict::kKeep;
  if (!IsFileOlderThan(record.path.c_str(), kTempFileMaxAgeSeconds)) return Verdict::kKeep;
  // The path is merely what the registry holds, so a file outside the expected place and naming is
  // not deleted; only its entry goes.
  return IsOwnDocumentTempFile(record.path.c_str()) ? Verdict::kDropEntryAndFile : Verdict::kDropEntry;
}

std::u16string ValueName(unsigned long n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%lu", n);
  std::u16string name(kTempFileValuePrefix);
  for (const char* p = digits; *p; ++p) name.push_back(static_cast<char16_t>(*p));
  return name;
}

bool ValueExists(HKEY key, const std::u16string& name) {
  return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

// The callbacks are taken over only as a full set. Null, or a set with one missing, brings the
// defaults back, so the users can call all three without a test.
void SetTempFileWindowQueries(const TempFileWindowQueries* queries) {
  if (queries && queries->is_window && queries->top_level && queries->instance)
    Queries() = *queries;
  else
    Queries() = TempFileWindowQueries{DefaultIsWindow, DefaultTopLevel, DefaultInstance};
}

// True for a file directly in the user's temporary directory whose name has the expected prefix
// and extension, compared without regard to case.
bool IsOwnDocumentTempFile(const WCHAR* path) {
  if (!path) return false;
  WCHAR temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW returns the needed length when the buffer is too small, hence the upper bound.
  // The closing backslash makes the comparison below end at a directory boundary.
  if (n == 0 || n > MAX_PATH || temp[n - 1] != u'\\') return false;
  if (_wcsnicmp(path, temp, n) != 0) return false;
  // The first `n` characters matched a text without a terminator, so `path` is at least that long.
  const std::u16string_view name(path + n);
  const std::u16string_view prefix(kDocumentTempFilePrefix);
  const std::u16string_view extension(kDocumentTempFileExtension);
  // At least one character must stand between prefix and extension; this also keeps the two
  // `substr` calls below from overlapping.
  if (name.size() <= prefix.size() + extension.size()) return false;
  // A plain file name: no further directory, drive or stream.
  if (name.find_first_of(u"\\/:") != std::u16string_view::npos) return false;
  const std::u16string head(name.substr(0, prefix.size()));
  const std::u16string tail(name.substr(name.size() - extension.size()));
  return _wcsicmp(head.c_str(), kDocumentTempFilePrefix) == 0 &&
         _wcsicmp(tail.c_str(), kDocumentTempFileExtension) == 0;
}

// Judges each value with the record prefix under the given key of the current user and removes the
// stale ones. A missing key means that there is nothing to do.
void SweepTempFiles(const WCHAR* key_path) {
  if (!key_path) return;
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path, 0, KEY_READ | KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return;
  UniqueRegKey key(raw);
  DWORD index = 0;
  for (;;) {
    WCHAR name[kValueNameChars] = {};
    DWORD name_chars = kValueNameChars;
    const LSTATUS status = RegEnumValueW(key.get(), index, name, &name_chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || !HasRecordPrefix(name)) {
      ++index;
      continue;
    }
    const auto record = ReadRecord(key.get(), name);
    // A value that cannot be decoded is kept, since it names no file that could be judged.
    const Verdict verdict = record ? Judge(*record) : Verdict::kKeep;
    // The index must also advance when the deletion fails; otherwise the same value would come up
    // forever.
    if (verdict == Verdict::kKeep || RegDeleteValueW(key.get(), name) != ERROR_SUCCESS) {
      ++index;
      continue;
    }
    // The file goes only after its entry was removed, so a failed registry deletion leaves both in
    // place for a later sweep.
    if (verdict == Verdict::kDropEntryAndFile) DeleteFileW(record->path.c_str());
    // Deleting a value renumbers the rest: start again from the first.
    index = 0;
  }
}

void CleanupDirectFaxTempFiles() {
  SweepTempFiles(kDirectFaxTempFileKey);
  SweepTempFiles(kDriverDataTempFileKey);
}

// Sweeps both keys first, even when the path is then refused, and records the file under the
// driver data key unless the same record exists already.
void RegisterDocumentTempFile(HWND window, const WCHAR* path, int) {
  CleanupDirectFaxTempFiles();
  // A longer path would not fit the fixed path field and would upset the padding below.
  if (!path || path[0] == 0 || wcslen(path) > kTempFilePathMaxChars) return;
  const TempFileWindowQueries& q = Queries();
  HWND top = window ? q.top_level(window) : nullptr;
  // When the query finds no top-level window, the given one is recorded. Without a window both
  // owner values are 0.
  if (!top) top = window;
  const std::uint64_t top_value = reinterpret_cast<ULONG_PTR>(top);
  const std::uint64_t instance = top ? q.instance(top) : 0;

  HKEY raw = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kDriverDataTempFileKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
    return;
  UniqueRegKey key(raw);

  for (DWORD index = 0;; ++index) {
    WCHAR name[kValueNameChars] = {};
    DWORD name_chars = kValueNameChars;
    const LSTATUS status = RegEnumValueW(key.get(), index, name, &name_chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || !HasRecordPrefix(name)) continue;
    const auto record = ReadRecord(key.get(), name);
    // Path, window and instance must all match, so the same file registered for another window
    // gets an entry of its own.
    if (record && _wcsicmp(record->path.c_str(), path) == 0 && record->window == top_value &&
        record->instance == instance)
      return;
  }

  // Takes the lowest free number from 1 up: with 1 and 3 in use, the new value gets 2.
  unsigned long n = 1;
  while (ValueExists(key.get(), ValueName(n))) ++n;
  vbytes::ByteWriter w;
  w.utf16(path);
  // The zeros end the path for ReadRecord and bring the window and instance to their fixed
  // offsets.
  w.zeros(kTempFilePathBytes - w.size());
  w.u64(top_value).u64(instance);
  const auto& bytes = w.buffer();
  // ReadRecord accepts only this exact size, so a record of another length is not stored.
  if (bytes.size() != kTempFileRecordBytes) return;
  RegSetValueExW(key.get(), ValueName(n).c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}
