// The registry, kept in two tables of the machine database: keys (a tree by
// parent id) and values (in the order they were first set). Every change runs
// in one transaction, so a crash never leaves half a value or half a path.
#include "vplat/registry.h"

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kernel/sql.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace fs = std::filesystem;

namespace vplat {
namespace {

// Checked where a key gets its name, in create_key and RegRenameKey. Lookups do not check it; a
// longer name is simply not found.
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueNameChars = 16383;

// Each name is stored twice: `name` as it was given, for enumeration, and `folded` for comparison,
// so the UNIQUE pairs allow one spelling per key or value. AUTOINCREMENT never hands out an id
// again, which resolve and the enumeration of values rely on.
constexpr const char* kSchemaText = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,          -- 0 for the roots of the hives
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  written INTEGER NOT NULL,         -- last write, FILETIME ticks
  UNIQUE (parent, folded));
CREATE TABLE IF NOT EXISTS reg_values (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE (key, folded));
)sql";

sql::Schema& schema() {
  static sql::Schema s(kSchemaText);
  return s;
}

// ---------------------------------------------------------------- handles

struct OpenKey {
  std::int64_t id = 0;
  REGSAM access = 0;
  // Compared with machine_root() at each use, so a handle opened on one machine does not reach the
  // key with the same id in another's database.
  fs::path machine;  // a handle belongs to the machine it was opened on
};

// The table of handles given out, shared by the whole process. It has no lock of its own:
// machine_db_lock() must be held around each use, through a KeyCall or, in RegCloseKey, directly.
std::map<ULONG_PTR, OpenKey>& open_keys() {
  static std::map<ULONG_PTR, OpenKey> m;
  return m;
}

HKEY new_handle(std::int64_t id, REGSAM access) {
  static ULONG_PTR next = 0x10000;
  // Handles count up in steps of 8, the first being 0x10008, and are not reused, so a closed
  // handle stays invalid instead of coming to mean another key.
  next += 8;
  open_keys()[next] = OpenKey{id, access, machine_root()};
  return reinterpret_cast<HKEY>(next);
}

// Turns the requested rights into plain key rights, because begin_call compares bits: GENERIC_READ
// becomes the bits of KEY_READ, and MAXIMUM_ALLOWED becomes KEY_ALL_ACCESS. The generic bits
// themselves are removed at the end.
REGSAM normalize_access(REGSAM sam) {
  // There is one tree for 32-bit and 64-bit callers, so the flags that choose a view are dropped.
  sam &= ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  if (sam & MAXIMUM_ALLOWED) sam |= KEY_ALL_ACCESS;
  if (sam & GENERIC_READ) sam |= KEY_READ;
  if (sam & GENERIC_WRITE) sam |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) sam |= KEY_EXECUTE;
  if (sam & GENERIC_ALL) sam |= KEY_ALL_ACCESS;
  return sam & ~(MAXIMUM_ALLOWED | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// ---------------------------------------------------------------- keys

std::optional<std::int64_t> find_child(sqlite3* db, std::int64_t parent, std::u16string_view name) {
  sql::Stmt st(db, "SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2");
  st.bind(1, parent).bind_blob(2, sql::folded16(name));
  if (!st.row()) return std::nullopt;
  return st.i64(0);
}

bool key_exists(sqlite3* db, std::int64_t id) {
  sql::Stmt st(db, "SELECT 1 FROM reg_keys WHERE id = ?1");
  st.bind(1, id);
  return st.row();
}

// Sets a key's last write time. Callers run it in the transaction of the change it records, so
// that both are kept or neither is.
bool touch_key(sqlite3* db, std::int64_t id) {
  sql::Stmt st(db, "UPDATE reg_keys SET written = ?2 WHERE id = ?1");
  st.bind(1, id).bind(2, sql::filetime_now());
  return st.run();
}

// Creates `name` below `parent` (inside the caller's transaction).
std::optional<std::int64_t> create_child(sqlite3* db, std::int64_t parent, std::u16string_view name) {
  sql::Stmt st(db, "INSERT INTO reg_keys (parent, name, folded, written) VALUES (?1, ?2, ?3, ?4)");
  st.bind(1, parent).bind_blob(2, sql::le16(name)).bind_blob(3, sql::folded16(name)).bind(4, sql::filetime_now());
  if (!st.run()) return std::nullopt;
  const std::int64_t id = sql::last_rowid(db);
  // A new subkey counts as a write to its parent. Parent 0 is only the mark of a hive's root and
  // has no row to touch.
  if (parent != 0 && !touch_key(db, parent)) return std::nullopt;
  return id;
}

// Finds a key by its path of names from the top, creating what is missing.
std::optional<std::int64_t> find_or_make_path(sqlite3* db, std::initializer_list<std::u16string_view> path) {
  // 0 is the parent of the hives' roots, so the walk starts above them; a miss empties the
  // optional and ends the loop.
  std::optional<std::int64_t> result = 0;
  for (std::u16string_view name : path) {
    result = find_child(db, *result, name);
    if (!result) break;
  }
  if (result) return result;
  const bool ok = db_transaction([&] {
    std::int64_t id = 0;
    for (std::u16string_view name : path) {
      // Looked up again inside the transaction: another process may have made the key since the
      // first pass, and a blind insert would break the UNIQUE pair.
      auto child = find_child(db, id, name);
      if (!child) child = create_child(db, id, name);
      if (!child) return false;
      id = *child;
    }
    result = id;
    return true;
  });
  // result is set before the transaction ends, so it counts only when the transaction reports
  // success.
  return ok ? result : std::nullopt;
}

// The key a handle stands for, with the rights of the handle.
struct Target {
  std::int64_t id = 0;
  REGSAM access = 0;
  LSTATUS error = ERROR_SUCCESS;
};

// Predefined keys are turned into paths, made on demand, and carry KEY_ALL_ACCESS; other handles
// come from open_keys with the rights they were opened with. The caller must hold the machine's
// lock.
Target resolve(sqlite3* db, HKEY h) {
  const auto v = reinterpret_cast<ULONG_PTR>(h);
  std::optional<std::int64_t> id;
  if (h == HKEY_LOCAL_MACHINE) {
    id = find_or_make_path(db, {u"HKEY_LOCAL_MACHINE"});
  } else if (h == HKEY_USERS) {
    id = find_or_make_path(db, {u"HKEY_USERS"});
  } else if (h == HKEY_CURRENT_USER) {
    // The hive follows the machine's current user, asked at every use.
    const std::u16string user = from_utf8(current_user_name());
    // A user's hive is a child of HKEY_USERS, so the same keys can be reached through either root.
    id = find_or_make_path(db, {u"HKEY_USERS", user});
  } else if (h == HKEY_CLASSES_ROOT) {
    // HKEY_CLASSES_ROOT has no storage of its own: it is another way into Software\Classes of the
    // local machine.
    id = find_or_make_path(db, {u"HKEY_LOCAL_MACHINE", u"Software", u"Classes"});
  } else {
    auto it = open_keys().find(v);
    if (it == open_keys().end() || it->second.machine != machine_root()) return Target{0, 0, ERROR_INVALID_HANDLE};
    // A key can be deleted while handles to it are open. As ids are not used twice, such a handle
    // gets ERROR_KEY_DELETED and can never reach a key created later.
    if (!key_exists(db, it->second.id)) return Target{0, 0, ERROR_KEY_DELETED};
    return Target{it->second.id, it->second.access, ERROR_SUCCESS};
  }
  if (!id) return Target{0, 0, ERROR_CANTOPEN};
  return Target{*id, KEY_ALL_ACCESS, ERROR_SUCCESS};
}

// The common start of a call on a key: the machine's lock held, its database,
// and the key of the handle, which must carry the rights `need`.
struct KeyCall {
  // Taken when the KeyCall is made and held until the caller's copy goes out of scope. Statements
  // declared after it are finished before the lock is released.
  std::unique_lock<std::recursive_mutex> lock{machine_db_lock()};
  sqlite3* db = nullptr;
  Target t;
  LSTATUS error = ERROR_SUCCESS;
};

// Callers must test `error` before they use db or t. A `need` of 0 asks for no rights, as opening,
// creating and deleting by path do.
KeyCall begin_call(HKEY h, REGSAM need) {
  KeyCall c;
  c.db = schema().db();
  // Without a database no handle can be resolved, so this is answered before resolve.
  if (!c.db) {
    c.error = ERROR_CANTOPEN;
    return c;
  }
  c.t = resolve(c.db, h);
  c.error = c.t.error;
  // All the bits of `need` must be present: for KEY_WRITE, a handle opened with KEY_SET_VALUE
  // alone is refused.
  if (!c.error && (c.t.access & need) != need) c.error = ERROR_ACCESS_DENIED;
  return c;
}

// The names of a key path; empty components ("a\\b", a trailing '\') are skipped.
std::vector<std::u16string_view> split_path(std::u16string_view path) {
  std::vector<std::u16string_view> out;
  std::size_t i = 0;
  // The bound includes path.size(), so the last component is handled by the same loop. For `a\\b\`
  // it sees `a`, an empty piece, `b` and an empty piece at the end, and keeps `a` and `b`.
  while (i <= path.size()) {
    std::size_t j = path.find(u'\\', i);
    if (j == std::u16string_view::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// ---------------------------------------------------------------- values

struct Value {
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
};

// Empty when the key has no such value; a value that exists with no data is returned with an empty
// vector, so the two stay distinct.
std::optional<Value> read_value(sqlite3* db, std::int64_t key, std::u16string_view name) {
  sql::Stmt st(db, "SELECT type, data FROM reg_values WHERE key = ?1 AND folded = ?2");
  st.bind(1, key).bind_blob(2, sql::folded16(name));
  if (!st.row()) return std::nullopt;
  return Value{static_cast<DWORD>(st.i64(0)), st.blob(1)};
}

// Hands a value to the caller the platform's way: the type always, the size
// alone when no buffer is given, nothing but the needed size when it is too
// small.
LSTATUS deliver(const Value& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  if (lpType) *lpType = v.type;
  if (!lpcbData) return ERROR_SUCCESS;
  // The cast loses nothing, since set_value refuses data longer than a DWORD can count.
  const auto size = static_cast<DWORD>(v.data.size());
  // For a value of 10 bytes and a buffer of 4, *lpcbData becomes 10 and lpData is left untouched;
  // the type has been given already.
  if (lpData && *lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  if (lpData && size) std::memcpy(lpData, v.data.data(), size);
  *lpcbData = size;
  return ERROR_SUCCESS;
}

bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Joins the stored bytes low byte first, so neither the machine's byte order nor the alignment of
// the data matters. An odd last byte is dropped: 5 bytes give 2 characters.
std::u16string utf16_of_bytes(std::span<const std::uint8_t> b) {
  std::u16string out(b.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return out;
}

std::u16string name_of(LPCWSTR name) { return std::u16string(wview(name)); }
// A null ANSI name becomes the empty one, which for a value means the key's default value and for
// a subkey the key itself.
std::u16string name_of(LPCSTR name) { return name ? ansi_to_utf16(name) : std::u16string(); }

// ---------------------------------------------------------------- the calls, on UTF-16 names

LSTATUS open_key(HKEY hKey, const std::u16string* sub, REGSAM sam, PHKEY out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  const KeyCall c = begin_call(hKey, 0);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  std::int64_t id = t.id;
  for (std::u16string_view name : split_path(sub ? std::u16string_view(*sub) : std::u16string_view())) {
    auto child = find_child(db, id, name);
    if (!child) return ERROR_FILE_NOT_FOUND;
    id = *child;
  }
  *out = new_handle(id, normalize_access(sam));
  return ERROR_SUCCESS;
}

LSTATUS create_key(HKEY hKey, const std::u16string* sub, REGSAM sam, PHKEY out, LPDWORD disposition) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  // Unlike open_key, creating demands a path; an empty one is accepted and opens the handle's own
  // key.
  if (!sub) return ERROR_INVALID_PARAMETER;
  const auto names = split_path(*sub);
  // Each name is measured before the transaction starts, so a path with one name too long creates
  // nothing.
  for (std::u16string_view name : names)
    if (name.size() > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
  const KeyCall c = begin_call(hKey, 0);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  LSTATUS error = ERROR_SUCCESS;
  std::int64_t id = t.id;
  bool created = false;
  // The whole path is one transaction: if `A` exists and `A\B\C` is asked for, B and C are made
  // together, and a failure at C does not leave B behind.
  const bool ok = db_transaction([&] {
    for (std::u16string_view name : names) {
      auto child = find_child(db, id, name);
      if (!child) {
        // The handle's right to create is asked only when something is created.
        if (!(t.access & KEY_CREATE_SUB_KEY)) {
          error = ERROR_ACCESS_DENIED;
          return false;
        }
        child = create_child(db, id, name);
        if (!child) return false;
        created = true;
      }
      id = *child;
    }
    return true;
  });
  // `error` is set only for a refusal; a failure with no error noted came from the database and is
  // reported as ERROR_CANTWRITE.
  if (!ok) return error ? error : ERROR_CANTWRITE;
  // One new name anywhere on the path is enough for REG_CREATED_NEW_KEY.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *out = new_handle(id, normalize_access(sam));
  return ERROR_SUCCESS;
}

LSTATUS query_value(HKEY hKey, std::u16string_view name, LPDWORD lpReserved, Value& out) {
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  const KeyCall c = begin_call(hKey, KEY_QUERY_VALUE);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  auto v = read_value(db, t.id, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // The caller gets its own copy, so the lock can be released on return, before the data are
  // converted or delivered.
  out = std::move(*v);
  return ERROR_SUCCESS;
}

LSTATUS set_value(HKEY hKey, std::u16string_view name, DWORD type, std::span<const std::uint8_t> data) {
  if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
  // Sizes are reported to callers in a DWORD, so longer data could not be described.
  if (data.size() > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
  const KeyCall c = begin_call(hKey, KEY_SET_VALUE);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  const bool ok = db_transaction([&] {
    // An existing value keeps its place in the enumeration and its name's case.
    sql::Stmt up(db, "UPDATE reg_values SET type = ?3, data = ?4 WHERE key = ?1 AND folded = ?2");
    up.bind(1, t.id).bind_blob(2, sql::folded16(name)).bind(3, type).bind_blob(4, data);
    if (!up.run()) return false;
    // SQLite counts a matched row even when the new type and data equal the old, so 0 means there
    // is no such value. INSERT OR REPLACE would not do: it gives the row a new id, which moves the
    // value to the end of the enumeration.
    if (sqlite3_changes(db) == 0) {
      sql::Stmt ins(db, "INSERT INTO reg_values (key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)");
      ins.bind(1, t.id).bind_blob(2, sql::le16(name)).bind_blob(3, sql::folded16(name)).bind(4, type);
      ins.bind_blob(5, data);
      if (!ins.run()) return false;
    }
    return touch_key(db, t.id);
  });
  return ok ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Copies a name into a caller's buffer of *cch characters (terminator
// included); on success *cch becomes its length without the terminator.
LSTATUS give_name(std::u16string_view name, LPWSTR buf, LPDWORD cch) {
  if (!buf || !cch) return ERROR_INVALID_PARAMETER;
  // "Fonts" has 5 characters and needs *cch of at least 6; on success *cch becomes 5. When the
  // buffer is too small *cch is left as it was, unlike the size in deliver.
  if (*cch < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(buf, name.data(), name.size() * sizeof(WCHAR));
  buf[name.size()] = u'\0';
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

void give_filetime(std::int64_t ticks, PFILETIME ft) {
  if (!ft) return;
  // FILETIME holds the 64-bit count in two halves: ticks 0x0123456789ABCDEF give low 0x89ABCDEF
  // and high 0x01234567.
  ft->dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
}

// Keys hold no class text; a caller that asks gets an empty one.
LSTATUS give_empty_class(LPWSTR cls, LPDWORD cch) {
  if (!cls) {
    if (cch) *cch = 0;
    return ERROR_SUCCESS;
  }
  if (!cch) return ERROR_INVALID_PARAMETER;
  // Even the empty text needs room for its terminator, so a buffer with *cch of 0 gets
  // ERROR_MORE_DATA.
  return give_name(u"", cls, cch);
}

}  // namespace
}  // namespace vplat

using namespace vplat;

extern "C" {

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  VPLAT_FAIL_POINT("RegOpenKeyExW", ERROR_FILE_NOT_FOUND, ::vplat::kAnswersError);
  const std::u16string sub = name_of(lpSubKey);
  return open_key(hKey, &sub, samDesired, phkResult);
}

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  VPLAT_FAIL_POINT("RegOpenKeyExA", ERROR_FILE_NOT_FOUND, ::vplat::kAnswersError);
  const std::u16string sub = name_of(lpSubKey);
  return open_key(hKey, &sub, samDesired, phkResult);
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                               const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  VPLAT_FAIL_POINT("RegCreateKeyExW", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  // A missing path is handed on as null so that create_key can refuse it.
  if (!lpSubKey) return create_key(hKey, nullptr, samDesired, phkResult, lpdwDisposition);
  const std::u16string sub = name_of(lpSubKey);
  return create_key(hKey, &sub, samDesired, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                               const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  VPLAT_FAIL_POINT("RegCreateKeyExA", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  // Tested before name_of, which turns null into an empty string; create_key would take that as
  // the key itself instead of refusing the call.
  if (!lpSubKey) return create_key(hKey, nullptr, samDesired, phkResult, lpdwDisposition);
  const std::u16string sub = name_of(lpSubKey);
  return create_key(hKey, &sub, samDesired, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  VPLAT_FAIL_POINT("RegCloseKey", ERROR_INVALID_HANDLE, ::vplat::kAnswersError);
  // Predefined keys are not in open_keys, so closing one does nothing and succeeds, however often
  // it is done.
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT || hKey == HKEY_USERS)
    return ERROR_SUCCESS;
  std::lock_guard g(machine_db_lock());
  // The machine is not compared here, so a handle can still be closed after the current machine
  // has changed. Closing the same handle twice gives ERROR_INVALID_HANDLE.
  return open_keys().erase(reinterpret_cast<ULONG_PTR>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  VPLAT_FAIL_POINT("RegQueryValueExW", ERROR_FILE_NOT_FOUND, ::vplat::kAnswersError);
  Value v;
  if (LSTATUS e = query_value(hKey, wview(lpValueName), lpReserved, v)) return e;
  return deliver(v, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  VPLAT_FAIL_POINT("RegQueryValueExA", ERROR_FILE_NOT_FOUND, ::vplat::kAnswersError);
  Value v;
  if (LSTATUS e = query_value(hKey, name_of(lpValueName), lpReserved, v)) return e;
  // Decided by the stored type, and converted before delivery so that the size given and the
  // buffer test are in ANSI bytes: "AB" with its terminator is 6 bytes in the database and 3 for
  // this caller.
  if (is_string_type(v.type)) {
    const std::string ansi = utf16_to_ansi(utf16_of_bytes(v.data));
    v.data.assign(ansi.begin(), ansi.end());
  }
  return deliver(v, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  VPLAT_FAIL_POINT("RegSetValueExW", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  // A null pointer with a size of 0 is allowed and sets an empty value; only a null pointer that
  // claims to have bytes is refused.
  if (!lpData && cbData) return ERROR_NOACCESS;
  return set_value(hKey, wview(lpValueName), dwType, std::span<const std::uint8_t>(lpData, lpData ? cbData : 0));
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  VPLAT_FAIL_POINT("RegSetValueExA", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  if (!lpData && cbData) return ERROR_NOACCESS;
  std::span<const std::uint8_t> data(lpData, lpData ? cbData : 0);
  // Other types are raw bytes and are stored unchanged, the same as through RegSetValueExW.
  if (!is_string_type(dwType)) return set_value(hKey, name_of(lpValueName), dwType, data);
  // Strings are kept in UTF-16: the ANSI bytes as given, terminators included.
  const std::u16string wide = ansi_to_utf16(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  const std::vector<std::uint8_t> bytes = sql::le16(wide);
  return set_value(hKey, name_of(lpValueName), dwType, bytes);
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  VPLAT_FAIL_POINT("RegEnumKeyExW", ERROR_NO_MORE_ITEMS, ::vplat::kAnswersError);
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  const KeyCall c = begin_call(hKey, KEY_ENUMERATE_SUB_KEYS);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  // The index is a position in the sorted list, worked out anew at each call. A subkey deleted or
  // created between two calls shifts those after it, so a caller that deletes as it goes must not
  // simply count up.
  sql::Stmt st(db, "SELECT name, written FROM reg_keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
  st.bind(1, t.id).bind(2, dwIndex);
  if (!st.row()) return ERROR_NO_MORE_ITEMS;
  // The name comes first: if its buffer is missing or too small, the class and the time are not
  // touched, and the same index can be asked again.
  if (LSTATUS e = give_name(sql::u16_column(st, 0), lpName, lpcchName)) return e;
  if (LSTATUS e = give_empty_class(lpClass, lpcchClass)) return e;
  give_filetime(st.i64(1), lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  VPLAT_FAIL_POINT("RegEnumValueW", ERROR_NO_MORE_ITEMS, ::vplat::kAnswersError);
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  const KeyCall c = begin_call(hKey, KEY_QUERY_VALUE);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  // Ordered by id, the order in which the values were first set. A value that is deleted and set
  // again gets a higher id and so moves to the end.
  sql::Stmt st(db, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  st.bind(1, t.id).bind(2, dwIndex);
  if (!st.row()) return ERROR_NO_MORE_ITEMS;
  if (LSTATUS e = give_name(sql::u16_column(st, 0), lpValueName, lpcchValueName)) return e;
  // The name has been delivered by now, so ERROR_MORE_DATA from here concerns the data buffer, and
  // *lpcbData then tells the size it needs.
  return deliver(Value{static_cast<DWORD>(st.i64(1)), st.blob(2)}, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                                LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                PFILETIME lpftLastWriteTime) {
  VPLAT_FAIL_POINT("RegQueryInfoKeyW", ERROR_INVALID_HANDLE, ::vplat::kAnswersError);
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  const KeyCall c = begin_call(hKey, KEY_QUERY_VALUE);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  // MAX over no rows is NULL, so IFNULL gives 0 for a key without subkeys. LENGTH of a blob counts
  // bytes.
  sql::Stmt keys(db, "SELECT COUNT(*), IFNULL(MAX(LENGTH(name)), 0) FROM reg_keys WHERE parent = ?1");
  keys.bind(1, t.id);
  sql::Stmt values(db,
                   "SELECT COUNT(*), IFNULL(MAX(LENGTH(name)), 0), IFNULL(MAX(LENGTH(data)), 0) "
                   "FROM reg_values WHERE key = ?1");
  values.bind(1, t.id);
  sql::Stmt self(db, "SELECT written FROM reg_keys WHERE id = ?1");
  self.bind(1, t.id);
  if (!keys.row() || !values.row() || !self.row()) return ERROR_CANTREAD;
  // Done before any of the counts are written, so a class buffer that is refused leaves them as
  // they were.
  if (LSTATUS e = give_empty_class(lpClass, lpcchClass)) return e;
  // Name lengths are in characters without the terminator; data sizes in bytes.
  if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(keys.i64(0));
  // Names are stored as UTF-16, two bytes to a character: "Fonts" has a LENGTH of 10 and is
  // reported as 5.
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(keys.i64(1) / 2);
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = static_cast<DWORD>(values.i64(0));
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(values.i64(1) / 2);
  // Measured on the data as stored, so string values count their UTF-16 bytes.
  if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(values.i64(2));
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  give_filetime(self.i64(0), lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  VPLAT_FAIL_POINT("RegDeleteValueW", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  const KeyCall c = begin_call(hKey, KEY_SET_VALUE);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  bool found = false;
  const bool ok = db_transaction([&] {
    sql::Stmt st(db, "DELETE FROM reg_values WHERE key = ?1 AND folded = ?2");
    st.bind(1, t.id).bind_blob(2, sql::folded16(wview(lpValueName)));
    if (!st.run()) return false;
    found = sqlite3_changes(db) > 0;
    // A missing value is no failure of the transaction: it ends normally, the key's write time
    // stays, and `found` makes the call answer ERROR_FILE_NOT_FOUND.
    return !found || touch_key(db, t.id);
  });
  if (!ok) return ERROR_CANTWRITE;
  return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  VPLAT_FAIL_POINT("RegDeleteKeyW", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  // The rights of hKey play no part: a subkey is deleted by its path.
  const KeyCall c = begin_call(hKey, 0);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  // The key is found and checked inside the write transaction: a read left
  // open before it would pin an older snapshot, and SQLite refuses at once,
  // without waiting, to write from one another process has since moved past.
  LSTATUS error = ERROR_SUCCESS;
  const bool ok = db_transaction([&] {
    std::int64_t id = t.id;
    // An empty path leaves id at the handle's own key, which is then deleted if the checks below
    // allow it.
    for (std::u16string_view name : split_path(wview(lpSubKey))) {
      auto child = find_child(db, id, name);
      if (!child) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
      }
      id = *child;
    }
    std::int64_t parent = 0;
    {
      // One row answers the three questions: the key's parent, how many subkeys it has, and the id
      // of the HKEY_USERS root, which is NULL if that root has not been made yet.
      sql::Stmt info(db,
                     "SELECT parent, (SELECT COUNT(*) FROM reg_keys c WHERE c.parent = k.id), "
                     "(SELECT id FROM reg_keys WHERE parent = 0 AND folded = ?2) "
                     "FROM reg_keys k WHERE id = ?1");
      info.bind(1, id).bind_blob(2, sql::folded16(u"HKEY_USERS"));
      if (!info.row()) {
        error = ERROR_KEY_DELETED;
        return false;
      }
      parent = info.i64(0);
      // The tops of the hives (and of a user's hive) stay; keys with subkeys too.
      if (parent == 0 || (!info.is_null(2) && parent == info.i64(2)) || info.i64(1) > 0) {
        error = ERROR_ACCESS_DENIED;
        return false;
      }
    }
    // The values are deleted by hand, because SQLite follows ON DELETE CASCADE only on connections
    // where foreign keys are switched on.
    sql::Stmt vals(db, "DELETE FROM reg_values WHERE key = ?1");
    vals.bind(1, id);
    sql::Stmt key(db, "DELETE FROM reg_keys WHERE id = ?1");
    key.bind(1, id);
    // Handles still open on the key stay in open_keys; resolve answers their next use with
    // ERROR_KEY_DELETED.
    return vals.run() && key.run() && touch_key(db, parent);
  });
  if (ok) return ERROR_SUCCESS;
  return error ? error : ERROR_CANTWRITE;
}

}  // extern "C"

extern "C" LSTATUS WINAPI RegRenameKey(HKEY hKey, LPCWSTR lpSubKeyName, LPCWSTR lpNewKeyName) {
  VPLAT_FAIL_POINT("RegRenameKey", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  if (!lpNewKeyName) return ERROR_INVALID_PARAMETER;
  const std::u16string new_name = name_of(lpNewKeyName);
  // A backslash separates names in a path, so split_path could never yield a name that contains
  // one and the key could not be reached again.
  if (new_name.empty() || new_name.size() > kMaxKeyNameChars || new_name.find(u'\\') != std::u16string::npos)
    return ERROR_INVALID_PARAMETER;
  // Renaming asks for the full KEY_WRITE on hKey, while RegDeleteKeyW asks for no rights at all.
  const KeyCall c = begin_call(hKey, KEY_WRITE);
  if (c.error) return c.error;
  sqlite3* db = c.db;
  const Target& t = c.t;
  // Found, checked and renamed in one write transaction, so two processes
  // renaming onto one name cannot both succeed.
  LSTATUS error = ERROR_SUCCESS;
  const bool ok = db_transaction([&] {
    std::int64_t id = t.id;
    for (std::u16string_view name : split_path(wview(lpSubKeyName))) {
      auto child = find_child(db, id, name);
      if (!child) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
      }
      id = *child;
    }
    std::int64_t parent = 0;
    {
      sql::Stmt info(db,
                     "SELECT parent, (SELECT id FROM reg_keys WHERE parent = 0 AND folded = ?2) "
                     "FROM reg_keys WHERE id = ?1");
      info.bind(1, id).bind_blob(2, sql::folded16(u"HKEY_USERS"));
      if (!info.row()) {
        error = ERROR_KEY_DELETED;
        return false;
      }
      parent = info.i64(0);
      // The roots are looked up by name and the current user's hive by user name. Under a new name
      // they would not be found, and resolve would make empty ones in their place.
      if (parent == 0 || (!info.is_null(1) && parent == info.i64(1))) {
        error = ERROR_ACCESS_DENIED;
        return false;
      }
    }
    const auto sibling = find_child(db, parent, new_name);
    // Finding the key itself is no clash: changing "fonts" to "Fonts" folds to the same name and
    // is allowed.
    if (sibling && *sibling != id) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    // Only this row changes. Subkeys and values refer to the key by id, so they stay with it, and
    // open handles go on working under the new name.
    sql::Stmt st(db, "UPDATE reg_keys SET name = ?2, folded = ?3, written = ?4 WHERE id = ?1");
    st.bind(1, id).bind_blob(2, sql::le16(new_name)).bind_blob(3, sql::folded16(new_name));
    st.bind(4, sql::filetime_now());
    return st.run() && touch_key(db, parent);
  });
  if (ok) return ERROR_SUCCESS;
  return error ? error : ERROR_CANTWRITE;
}
