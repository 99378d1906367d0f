// FindFirstFileW and friends, with the platform's wildcard rules.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "files/file_core.h"
#include "kernel/handles.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

namespace fio = vplat::fileio;

namespace {

// The matcher's special characters, after the platform's translation of a
// pattern: '<' is a '*' before a '.', '>' a '?', '"' a '.' before a wildcard or
// at the end.
constexpr char16_t kDosStar = u'<';
constexpr char16_t kDosQm = u'>';
constexpr char16_t kDosDot = u'"';

// Rewrites a pattern so that Matcher can decide by one character at a time, without looking ahead.
// "*.txt" becomes "<.txt", and "*.*" becomes '<"*', which also matches a name with no dot, since
// '"' matches the end of a name. "*." becomes '<"' and matches names without an extension.
std::u16string translate(std::u16string_view pattern) {
  std::u16string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    // A NUL stands for the end of the pattern, so a final '.' falls under the kDosDot case.
    const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
    if (c == u'?')
      out += kDosQm;
    else if (c == u'.' && (next == u'?' || next == u'*' || next == u'\0'))
      out += kDosDot;
    else if (c == u'*' && next == u'.')
      out += kDosStar;
    else
      out += c;
  }
  return out;
}

// Matches one name against one translated pattern, ignoring case. match(e, n) asks whether the
// pattern from e on fits the name from n on; step decides by the character at e and match
// remembers the verdict. Recursion ends because a step moves at least one of the two indexes
// forward.
class Matcher {
 public:
  Matcher(std::u16string_view expr, std::u16string_view name)
      : expr_(vplat::fold_case(expr)),
        name_(vplat::fold_case(name)),
        last_dot_(name.rfind(u'.')),
        memo_((expr_.size() + 1) * (name_.size() + 1), -1) {}

  bool matches() { return match(0, 0); }

 private:
  bool match(std::size_t e, std::size_t n) {
    // A cell holds -1 for not yet known, 0 for no and 1 for yes. Without the table, several stars
    // in a pattern would try the same pairs over and over. The reference stays good through the
    // recursion because the table is not resized.
    signed char& memo = memo_[e * (name_.size() + 1) + n];
    if (memo >= 0) return memo != 0;
    const bool result = step(e, n);
    memo = result ? 1 : 0;
    return result;
  }

  bool step(std::size_t e, std::size_t n) {
    const std::size_t N = name_.size();
    if (e == expr_.size()) return n == N;
    switch (expr_[e]) {
      case u'*':
        return match(e + 1, n) || (n < N && match(e, n + 1));
      case kDosStar:
        // Any run of characters short of the name's last '.'.
        if (match(e + 1, n)) return true;
        // In "a.b.txt" the last dot is at 3, so '<' can take "a.b" and stop there for ".txt" to
        // match.
        return n < N && n != last_dot_ && match(e, n + 1);
      case kDosQm:
        // One character; at a '.' or the end, the run of '?' matches nothing.
        if (n == N || name_[n] == u'.') {
          std::size_t k = e;
          while (k < expr_.size() && expr_[k] == kDosQm) ++k;
          return match(k, n);
        }
        return match(e + 1, n + 1);
      case kDosDot:
        if (n == N) return match(e + 1, n);
        return name_[n] == u'.' && match(e + 1, n + 1);
      default:
        return n < N && name_[n] == expr_[e] && match(e + 1, n + 1);
    }
  }

  std::u16string expr_;
  std::u16string name_;
  std::size_t last_dot_;
  // Declared after expr_ and name_ because its size is computed from them during construction.
  std::vector<signed char> memo_;
};

bool name_matches(std::u16string_view expr, std::u16string_view name) { return Matcher(expr, name).matches(); }

bool windows_name(std::u16string_view name) {
  // The length limit leaves room in cFileName, which holds MAX_PATH units: at most 259 for the
  // name and one for the NUL.
  if (name.empty() || name.size() >= MAX_PATH) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|')
      return false;
  return true;
}

struct Entry {
  std::u16string name;
  fio::EntryFacts facts;
};

// A search is a list taken in full by FindFirstFileW, so later changes in the directory do not
// show. The lock guards the position; the entries stay unchanged after construction, which keeps
// the pointers from next valid while the object lives.
class FindObject : public vplat::handles::Object {
 public:
  explicit FindObject(std::vector<Entry> entries)
      : vplat::handles::Object(vplat::handles::Kind::Find), entries_(std::move(entries)) {}

  // The next entry, or null after the last.
  const Entry* next() {
    std::lock_guard g(m_);
    return pos_ < entries_.size() ? &entries_[pos_++] : nullptr;
  }

 private:
  std::mutex m_;
  std::vector<Entry> entries_;
  std::size_t pos_ = 0;
};

void fill(const Entry& e, WIN32_FIND_DATAW* out) {
  *out = WIN32_FIND_DATAW{};
  out->dwFileAttributes = e.facts.attributes;
  out->ftCreationTime = e.facts.created;
  out->ftLastAccessTime = e.facts.accessed;
  out->ftLastWriteTime = e.facts.written;
  out->nFileSizeHigh = static_cast<DWORD>(e.facts.size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(e.facts.size);
  // No NUL is copied: the record was zeroed above, so the unit after the name already ends it.
  std::copy(e.name.begin(), e.name.end(), out->cFileName);
}

}  // namespace

extern "C" {

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  VPLAT_FAIL_POINT("FindFirstFileW", ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!lpFileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The pattern is the last name as the caller wrote it (a trailing '.' means
  // something there); the directory before it is resolved like any path.
  const std::u16string_view given = vplat::wview(lpFileName);
  // "C:\data\*.txt" splits into "C:\data\" and "*.txt", and "C:*.txt" into "C:" and "*.txt". The
  // separator stays with the directory, so "\*" gives "\" and not an empty path.
  const std::size_t slash = given.find_last_of(u"\\/");
  std::u16string_view dir_part = u".";
  std::u16string_view pattern = given;
  if (slash != std::u16string_view::npos) {
    dir_part = given.substr(0, slash + 1);
    pattern = given.substr(slash + 1);
  } else if (given.size() >= 2 && given[1] == u':') {
    dir_part = given.substr(0, 2);
    pattern = given.substr(2);
  }
  for (char16_t c : pattern)
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u':') {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  // A path that ends in a separator, such as "C:\data\", has no last name to look for.
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = ERROR_SUCCESS;
  auto dir = fio::resolve(dir_part, &error);
  if (!dir) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string expr = translate(pattern);
  const fio::fs::path& dir_host = dir->host;
  auto dir_st = fio::host_stat(dir_host);
  if (!dir_st || !S_ISDIR(dir_st->st_mode)) {
    SetLastError(dir_st ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  std::vector<Entry> found;
  if (dir->full.size() > 3) {
    // "." and ".." lead in every directory but a drive's root.
    if (name_matches(expr, u".")) found.push_back({u".", fio::entry_facts(dir_host, *dir_st)});
    if (auto parent = fio::host_stat(dir_host.parent_path()); parent && name_matches(expr, u".."))
      found.push_back({u"..", fio::entry_facts(dir_host.parent_path(), *parent)});
  }
  // Marks where the directory's own names begin, so the sort below leaves "." and ".." in front.
  const std::size_t listed_from = found.size();
  std::error_code ec;
  // The error_code forms do not throw. An error in mid-listing ends the loop, and what was found
  // so far is kept.
  for (std::filesystem::directory_iterator it(dir_host, ec), end; !ec && it != end; it.increment(ec)) {
    const std::u16string name = vplat::from_utf8(it->path().filename().string());
    if (!windows_name(name) || !name_matches(expr, name)) continue;
    auto st = fio::host_stat(it->path());
    // An entry whose facts cannot be had, for instance one deleted since it was listed, is left
    // out without failing the search.
    if (!st) continue;
    found.push_back({name, fio::entry_facts(it->path(), *st)});
  }
  std::sort(found.begin() + static_cast<std::ptrdiff_t>(listed_from), found.end(),
            [](const Entry& a, const Entry& b) { return vplat::fold_case(a.name) < vplat::fold_case(b.name); });
  if (found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<FindObject>(std::move(found));
  // The list is not empty here, so next cannot give null. This uses up the first entry, and
  // FindNextFileW goes on with the second.
  fill(*search->next(), lpFindFileData);
  return vplat::handles::insert(std::move(search));
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  VPLAT_FAIL_POINT("FindNextFileW", ERROR_NO_MORE_FILES, FALSE);
  auto search = vplat::handles::find_as<FindObject>(hFindFile, vplat::handles::Kind::Find);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Checked before next is called, so a call with a null buffer does not use up an entry.
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Entry* e = search->next();
  // The position stays at the end, so further calls give ERROR_NO_MORE_FILES again.
  if (!e) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  fill(*e, lpFindFileData);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  VPLAT_FAIL_POINT("FindClose", ERROR_INVALID_HANDLE, FALSE);
  if (!vplat::handles::remove(hFindFile, vplat::handles::Kind::Find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
