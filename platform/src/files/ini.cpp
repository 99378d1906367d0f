// The INI profile functions over files of the machine, and over bytes held
// in memory (MemoryProfile) with the same answers.
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "files/file_core.h"
#include "files/ini_doc.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"
#include "vplat/memory_profile.h"

namespace fio = vplat::fileio;
namespace ini = vplat::ini;

namespace {

using Text = std::optional<std::u16string>;

// Profile calls of this process run one at a time, so that two threads
// writing one file both succeed instead of meeting each other's share mode.
std::recursive_mutex& profile_lock() {
  // Allocated once and not destroyed, so the lock is still usable by code that runs while the
  // process exits.
  static auto* m = new std::recursive_mutex;
  return *m;
}

// Null and empty are kept apart: a null section or key asks for a list or a removal, while an
// empty one is a name like others.
Text wide(LPCWSTR s) {
  if (!s) return std::nullopt;
  return std::u16string(vplat::wview(s));
}
Text from_ansi(LPCSTR s) {
  if (!s) return std::nullopt;
  return vplat::ansi_to_utf16(s);
}

// A profile file named without a drive or a leading '\' lives in the Windows
// directory.
std::optional<fio::Resolved> profile_path(const Text& name, DWORD* error) {
  if (!name || name->empty()) {
    *error = ERROR_INVALID_PARAMETER;
    return std::nullopt;
  }
  const std::u16string& n = *name;
  // "app.ini" and "sub\app.ini" go under the Windows directory; "C:app.ini" and "\app.ini" are
  // resolved as written. Reading n[0] relies on the check for an empty name above.
  const bool rooted = (n.size() >= 2 && n[1] == u':') || n[0] == u'\\' || n[0] == u'/';
  return fio::resolve(rooted ? n : std::u16string(vplat::kWindowsDirectory) + u"\\" + n, error);
}

// The file's document; nullopt when it cannot be read (missing, or refused).
std::optional<ini::Document> load(const Text& file) {
  DWORD error = ERROR_SUCCESS;
  auto path = profile_path(file, &error);
  std::vector<std::uint8_t> bytes;
  // The error is dropped on purpose of the return type: readers treat a missing and an unreadable
  // file alike and fall back to their default.
  if (!path || !fio::read_whole_file(*path, &bytes, &error)) return std::nullopt;
  return ini::Document::parse(bytes);
}

// What a read gives: one text, or a list of names each ended by a NUL.
struct Answer {
  std::u16string text;
  bool list = false;
  bool found = false;
};

// "a" and "bc" give five units: a, NUL, b, c, NUL. The NUL that closes the whole list is added by
// copy_answer.
std::u16string join_list(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (const auto& n : names) {
    out += n;
    out += u'\0';
  }
  return out;
}

std::u16string_view strip_quotes(std::u16string_view v) {
  // The size test keeps a lone quote from counting as both ends. One matching pair is taken off; a
  // value that opens with one kind and ends with another stays whole.
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The answer of a read of `doc`, the file's document (nullopt when the file
// cannot be read).
Answer answer_string(const Text& section, const Text& key, const Text& def, const std::optional<ini::Document>& doc) {
  // Without a document, a section or a value, the caller's default is the answer, less its
  // trailing spaces; a null default gives an empty text. found stays false, so the last error will
  // say so.
  Answer fallback;
  if (def) {
    std::u16string_view d = *def;
    while (!d.empty() && d.back() == u' ') d.remove_suffix(1);
    fallback.text = std::u16string(d);
  }
  if (!doc) return fallback;
  // A null section lists the section names whatever the key is. With a section but a null key, the
  // section's keys are listed instead.
  if (!section) return Answer{join_list(doc->section_names()), true, true};
  if (!doc->has_section(*section)) return fallback;
  if (!key) {
    std::vector<std::u16string> keys;
    for (auto& e : doc->entries(*section)) keys.push_back(std::move(e.key));
    return Answer{join_list(keys), true, true};
  }
  const auto value = doc->value(*section, *key);
  if (!value) return fallback;
  return Answer{std::u16string(strip_quotes(*value)), false, true};
}

// The lock covers the load, so a read does not meet a half-done write_string of this process.
Answer read_string(const Text& section, const Text& key, const Text& def, const Text& file) {
  std::lock_guard g(profile_lock());
  return answer_string(section, key, def, load(file));
}

Answer answer_section(const Text& section, const std::optional<ini::Document>& doc) {
  if (!doc || !section) return Answer{std::u16string(), true, false};
  if (!doc->has_section(*section)) return Answer{std::u16string(), true, false};
  std::u16string out;
  for (const auto& e : doc->entries(*section)) {
    out += e.key;
    // An entry without a value is listed as its bare key, with no '='.
    if (e.value) out += u"=" + *e.value;
    out += u'\0';
  }
  return Answer{out, true, true};
}

Answer read_section(const Text& section, const Text& file) {
  std::lock_guard g(profile_lock());
  return answer_section(section, load(file));
}

// Copies an answer by the profile functions' rules: a text cut to the buffer
// answers nSize - 1; a list keeps its NULs, gets one more at the end, and a
// cut list ends with two NULs and answers nSize - 2.
template <typename Char>
DWORD copy_answer(const std::basic_string<Char>& text, bool list, Char* buffer, DWORD size) {
  // With no room even for a NUL, nothing is written.
  if (!buffer || size == 0) return 0;
  const std::size_t n = text.size();
  if (!list) {
    // "hello" in a buffer of 4 is cut to "hel" and answers 3; in a buffer of 6 it fits and answers
    // 5.
    const std::size_t put = n < size ? n : size - 1;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(put), buffer);
    buffer[put] = Char{};
    return static_cast<DWORD>(put);
  }
  // The five units of "a" and "bc" need a buffer of 6. With 5, three units are copied, two NULs
  // follow and the answer is 3.
  if (n + 1 <= size) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[n] = Char{};
    // An empty list still ends with two NULs when there is room, so a caller walking the names
    // stops at once.
    if (n == 0 && size > 1) buffer[1] = Char{};
    return static_cast<DWORD>(n);
  }
  // Needed before the lines below: size - 2 would wrap around to a huge count.
  if (size == 1) {
    buffer[0] = Char{};
    return 0;
  }
  std::copy(text.begin(), text.begin() + (size - 2), buffer);
  buffer[size - 2] = Char{};
  buffer[size - 1] = Char{};
  return size - 2;
}

DWORD answer_wide(const Answer& a, LPWSTR buffer, DWORD size) {
  // Set for success and failure alike, so a caller who got the default can learn that nothing was
  // found.
  SetLastError(a.found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  return copy_answer(a.text, a.list, buffer, size);
}

DWORD answer_ansi(const Answer& a, LPSTR buffer, DWORD size) {
  SetLastError(a.found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  // Converted before the cut, so the size and the answer count ANSI bytes, not UTF-16 units.
  return copy_answer(vplat::utf16_to_ansi(a.text), a.list, buffer, size);
}

// The number of a read's answer, `def` for none.
UINT number_of(const Answer& a, INT def) {
  SetLastError(a.found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  if (!a.found) return static_cast<UINT>(def);
  // The leading decimal digits; a negative value reads as 0.
  UINT v = 0;
  // "12abc" reads as 12, and "-5" as 0 because the loop stops at the sign. A value found but
  // without digits also gives 0, not the default. Unsigned arithmetic wraps: 4294967297 reads as
  // 1.
  for (char16_t c : a.text) {
    if (c < u'0' || c > u'9') break;
    v = v * 10 + static_cast<UINT>(c - u'0');
  }
  return v;
}

UINT read_int(const Text& section, const Text& key, INT def, const Text& file) {
  // A null here would make read_string answer with a list of names, so the default is returned
  // first, leaving the last error untouched.
  if (!section || !key) return static_cast<UINT>(def);
  return number_of(read_string(section, key, std::nullopt, file), def);
}

// Applies a write to the document; false when it changes nothing (a key or
// section to remove that is not there).
bool edit(ini::Document& doc, const std::u16string& section, const Text& key, const Text& value) {
  // The key is tested before the value: a null key removes the whole section whatever the value
  // holds, and a null value removes one key.
  if (!key) return doc.remove_section(section);
  if (!value) return doc.remove_key(section, *key);
  doc.set(section, *key, *value);
  return true;
}

// Reads the whole file, edits it as a document and writes it back through the same open handle.
// The handle and the process lock are held from the read to the write, so another profile call
// cannot change the file in between.
BOOL write_string(const Text& section, const Text& key, const Text& value, const Text& file) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard g(profile_lock());
  DWORD error = ERROR_SUCCESS;
  auto path = profile_path(file, &error);
  if (!path) {
    SetLastError(error);
    return FALSE;
  }
  const bool deleting = !key || !value;
  fio::OpenRequest rq;
  rq.access = GENERIC_READ | GENERIC_WRITE;
  rq.share = FILE_SHARE_READ;
  // A removal must not create the file, while setting a value may.
  rq.disposition = deleting ? OPEN_EXISTING : OPEN_ALWAYS;
  auto f = fio::open_file(*path, rq, &error, nullptr);
  if (!f) {
    // Nothing to delete from a file that is not there.
    if (deleting && error == ERROR_FILE_NOT_FOUND) return TRUE;
    SetLastError(error);
    return FALSE;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    std::size_t got = 0;
    // Reading at the count gathered so far does not depend on the file pointer. A file of 20000
    // bytes comes as 16384 and 3616, and the short piece ends the loop; a size that is a multiple
    // of the chunk takes one more read that gets 0.
    const std::int64_t at = static_cast<std::int64_t>(bytes.size());
    if (!fio::read_fully(f->fd(), chunk, sizeof chunk, &got, &at)) {
      SetLastError(fio::error_from_errno(errno));
      return FALSE;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
  ini::Document doc = ini::Document::parse(bytes);
  // With nothing changed the file is left unwritten, and the call still succeeds.
  if (!edit(doc, *section, key, value)) return TRUE;
  const std::vector<std::uint8_t> out = doc.serialize();
  const std::int64_t start = 0;
  // The text is written over the old one from offset 0. When the new text is shorter, ftruncate
  // removes the old tail, which would otherwise be parsed as entries next time.
  if (!fio::write_fully(f->fd(), out.data(), out.size(), nullptr, &start) ||
      ::ftruncate(f->fd(), static_cast<off_t>(out.size())) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

}  // namespace

namespace vplat {

// The document is optional because the answer functions take it that way; the constructor fills
// it, so the methods below may dereference it.
struct MemoryProfile::Held {
  std::optional<ini::Document> doc;
};

MemoryProfile::MemoryProfile(std::span<const std::uint8_t> bytes)
    : held_(std::make_unique<Held>(Held{ini::Document::parse(bytes)})) {}

// Defined here, where Held is complete, as unique_ptr needs the full type to delete it.
MemoryProfile::~MemoryProfile() = default;

// Answers through the same functions as the file calls, with the held document in place of load.
// These methods do not take profile_lock, so an object shared between threads that also write to
// it needs a lock of the caller's own.
DWORD MemoryProfile::string(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR buffer, DWORD size) const {
  return answer_wide(answer_string(wide(section), wide(key), wide(fallback), held_->doc), buffer, size);
}

DWORD MemoryProfile::string(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size) const {
  return answer_ansi(answer_string(from_ansi(section), from_ansi(key), from_ansi(fallback), held_->doc), buffer,
                     size);
}

UINT MemoryProfile::number(LPCWSTR section, LPCWSTR key, INT fallback) const {
  // Same guard as in read_int: with a null the lookup would answer with a list.
  if (!section || !key) return static_cast<UINT>(fallback);
  return number_of(answer_string(wide(section), wide(key), std::nullopt, held_->doc), fallback);
}

DWORD MemoryProfile::section(LPCWSTR section, LPWSTR buffer, DWORD size) const {
  return answer_wide(answer_section(wide(section), held_->doc), buffer, size);
}

BOOL MemoryProfile::write(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  (void)edit(*held_->doc, *wide(section), wide(key), wide(value));
  return TRUE;
}

// Serializes the document as it stands now, with the edits made through write.
std::vector<std::uint8_t> MemoryProfile::bytes() const { return held_->doc->serialize(); }

}  // namespace vplat

extern "C" {

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  VPLAT_FAIL_POINT("GetPrivateProfileStringW", ERROR_FILE_NOT_FOUND, 0);
  return answer_wide(read_string(wide(lpAppName), wide(lpKeyName), wide(lpDefault), wide(lpFileName)),
                     lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  // Converts the four names to UTF-16 for the lookup and the answer back to ANSI, so nSize is in
  // bytes here.
  VPLAT_FAIL_POINT("GetPrivateProfileStringA", ERROR_FILE_NOT_FOUND, 0);
  return answer_ansi(
      read_string(from_ansi(lpAppName), from_ansi(lpKeyName), from_ansi(lpDefault), from_ansi(lpFileName)),
      lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  // The default passes through as UINT: -1 comes back as 4294967295.
  VPLAT_FAIL_POINT("GetPrivateProfileIntW", ERROR_FILE_NOT_FOUND, static_cast<UINT>(nDefault));
  return read_int(wide(lpAppName), wide(lpKeyName), nDefault, wide(lpFileName));
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  VPLAT_FAIL_POINT("GetPrivateProfileIntA", ERROR_FILE_NOT_FOUND, static_cast<UINT>(nDefault));
  return read_int(from_ansi(lpAppName), from_ansi(lpKeyName), nDefault, from_ansi(lpFileName));
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  VPLAT_FAIL_POINT("GetPrivateProfileSectionW", ERROR_FILE_NOT_FOUND, 0);
  // A null or missing section gives an empty list and ERROR_FILE_NOT_FOUND.
  return answer_wide(read_section(wide(lpAppName), wide(lpFileName)), lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  VPLAT_FAIL_POINT("GetPrivateProfileSectionA", ERROR_FILE_NOT_FOUND, 0);
  return answer_ansi(read_section(from_ansi(lpAppName), from_ansi(lpFileName)), lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  VPLAT_FAIL_POINT("GetPrivateProfileSectionNamesW", ERROR_FILE_NOT_FOUND, 0);
  Answer a = read_string(std::nullopt, std::nullopt, std::nullopt, wide(lpFileName));
  // The fallback answer is a text; marked as a list, it gets the two closing NULs.
  a.list = true;  // a missing file lists nothing
  return answer_wide(a, lpszReturnBuffer, nSize);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  VPLAT_FAIL_POINT("WritePrivateProfileStringW", ERROR_ACCESS_DENIED, FALSE);
  // Null key and null value are passed on as nullopt, which edit takes as removals.
  return write_string(wide(lpAppName), wide(lpKeyName), wide(lpString), wide(lpFileName));
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  VPLAT_FAIL_POINT("WritePrivateProfileStringA", ERROR_ACCESS_DENIED, FALSE);
  return write_string(from_ansi(lpAppName), from_ansi(lpKeyName), from_ansi(lpString), from_ansi(lpFileName));
}

}  // extern "C"
