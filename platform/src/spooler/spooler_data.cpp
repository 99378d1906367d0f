// Printer data: typed values under named keys of a printer, kept with the
// printer. The plain calls use the key "PrinterDriverData". These calls answer
// the error code itself.
#include <mutex>

#include "spooler/spooler_internal.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::spl {
namespace {

// The name is in its stored spelling, not the folded form used for searching, and the data is raw
// bytes that type only labels.
struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<std::uint8_t> data;
};

// Key and name are both compared folded, so any case of letters finds the value, and the result
// carries the name as first stored.
std::optional<Value> read_value(sqlite3* d, std::int64_t printer, std::u16string_view key, std::u16string_view name) {
  sql::Stmt q(d, "SELECT name, type, data FROM spl_data WHERE printer = ?1 AND key_folded = ?2 AND folded = ?3");
  q.bind(1, printer).bind_blob(2, sql::folded16(key)).bind_blob(3, sql::folded16(name));
  if (!q.row()) return std::nullopt;
  return Value{sql::u16_column(q, 0), static_cast<DWORD>(q.i64(1)), q.blob(2)};
}

// The values of a key in the order they were first set.
std::vector<Value> read_key(sqlite3* d, std::int64_t printer, std::u16string_view key) {
  // Ordering by id gives each value a steady position, which EnumPrinterDataW uses as its index.
  // An update keeps the id and so the position.
  sql::Stmt q(d, "SELECT name, type, data FROM spl_data WHERE printer = ?1 AND key_folded = ?2 ORDER BY id");
  q.bind(1, printer).bind_blob(2, sql::folded16(key));
  std::vector<Value> out;
  while (q.row()) out.push_back(Value{sql::u16_column(q, 0), static_cast<DWORD>(q.i64(1)), q.blob(2)});
  return out;
}

// A key exists while it holds values; the driver's own key always does.
bool key_exists(sqlite3* d, std::int64_t printer, std::u16string_view key) {
  // This lets an enumeration of the driver's key succeed with no values, where any other empty key
  // is reported as not found.
  if (equal_nocase(key, kDriverDataKey)) return true;
  sql::Stmt q(d, "SELECT 1 FROM spl_data WHERE printer = ?1 AND key_folded = ?2 LIMIT 1");
  q.bind(1, printer).bind_blob(2, sql::folded16(key));
  return q.row();
}

// Type and size are reported even when the buffer is too small, so a caller can ask first and then
// allocate. For a 10-byte value and nSize 4, pcbNeeded becomes 10, nothing is copied and the
// answer is ERROR_MORE_DATA. If the value is missing, none of the outputs is touched.
DWORD get_data(HANDLE h, LPCWSTR key, LPCWSTR name, LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  if (!pcbNeeded || !key || !*key || !name) return ERROR_INVALID_PARAMETER;
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(h, error);
  if (!st) return error;
  const auto v = read_value(db(), st->printer, wview(key), wview(name));
  if (!v) return ERROR_FILE_NOT_FOUND;
  const auto size = static_cast<DWORD>(v->data.size());
  if (pType) *pType = v->type;
  *pcbNeeded = size;
  // An empty value needs no buffer, so a null pData succeeds for it.
  if (size > nSize || (size && !pData)) return ERROR_MORE_DATA;
  if (size) std::memcpy(pData, v->data.data(), size);
  return ERROR_SUCCESS;
}

DWORD set_data(HANDLE h, LPCWSTR key, LPCWSTR name, DWORD type, LPBYTE pData, DWORD cbData) {
  // A null pData is allowed with a count of 0 and stores an empty value.
  if (!key || !*key || !name || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(h, error);
  if (!st) return error;
  // Changing a printer's data is administering it.
  if (!(st->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  sqlite3* d = db();
  const std::span<const std::uint8_t> data(pData, pData ? cbData : 0);
  const bool ok = db_transaction([&] {
    // A value set again keeps its place and the case of its name.
    sql::Stmt up(d, "UPDATE spl_data SET type = ?4, data = ?5 WHERE printer = ?1 AND key_folded = ?2 AND folded = ?3");
    up.bind(1, st->printer).bind_blob(2, sql::folded16(wview(key))).bind_blob(3, sql::folded16(wview(name)));
    up.bind(4, type).bind_blob(5, data);
    if (!up.run()) return false;
    // SQLite counts the rows an UPDATE matched, even if the new content equals the old, so setting
    // the same value twice does not fall through to the insert. The count belongs to the latest
    // change on the connection and must be read before another statement runs.
    if (sqlite3_changes(d) > 0) return true;
    sql::Stmt ins(d,
                  "INSERT INTO spl_data (printer, key_folded, name, folded, type, data) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // The key is stored only folded, so its original spelling is lost; the name is stored both
    // ways.
    ins.bind(1, st->printer).bind_blob(2, sql::folded16(wview(key))).bind_blob(3, sql::le16(wview(name)));
    ins.bind_blob(4, sql::folded16(wview(name))).bind(5, type).bind_blob(6, data);
    return ins.run();
  });
  // Any failure in the transaction gives this one code, whatever its cause in the database.
  return ok ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD delete_data(HANDLE h, LPCWSTR key, LPCWSTR name) {
  if (!key || !*key || !name) return ERROR_INVALID_PARAMETER;
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(h, error);
  if (!st) return error;
  if (!(st->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  sqlite3* d = db();
  // Kept apart from the transaction's result, so that deleting a missing value is told from a
  // database failure: the first answers ERROR_FILE_NOT_FOUND, the second ERROR_NOT_ENOUGH_MEMORY.
  bool found = false;
  const bool ok = db_transaction([&] {
    sql::Stmt q(d, "DELETE FROM spl_data WHERE printer = ?1 AND key_folded = ?2 AND folded = ?3");
    q.bind(1, st->printer).bind_blob(2, sql::folded16(wview(key))).bind_blob(3, sql::folded16(wview(name)));
    if (!q.run()) return false;
    found = sqlite3_changes(d) > 0;
    return true;
  });
  if (!ok) return ERROR_NOT_ENOUGH_MEMORY;
  return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Counts bytes with the ending NUL: "Paper" gives (5 + 1) * 2 = 12.
DWORD name_bytes(const Value& v) { return static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR)); }

}  // namespace
}  // namespace vplat::spl

using namespace vplat;
using namespace vplat::spl;

extern "C" {

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded) {
  // A value that is not there is an answer, not a failure: the call fails
  // as the spooler does when it cannot serve the read.
  VPLAT_FAIL_POINT("GetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, ::vplat::kAnswersError);
  // The constant is handed on as a bare pointer, so it must remain a view of a whole
  // NUL-terminated literal.
  return get_data(hPrinter, kDriverDataKey.data(), pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                               DWORD nSize, LPDWORD pcbNeeded) {
  VPLAT_FAIL_POINT("GetPrinterDataExW", ERROR_NOT_ENOUGH_MEMORY, ::vplat::kAnswersError);
  return get_data(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  VPLAT_FAIL_POINT("SetPrinterDataW", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  return set_data(hPrinter, kDriverDataKey.data(), pValueName, Type, pData, cbData);
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                               DWORD cbData) {
  VPLAT_FAIL_POINT("SetPrinterDataExW", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  // A key needs no creating: storing its first value is enough for key_exists() to find it.
  return set_data(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  VPLAT_FAIL_POINT("DeletePrinterDataW", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  return delete_data(hPrinter, kDriverDataKey.data(), pValueName);
}

DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  VPLAT_FAIL_POINT("DeletePrinterDataExW", ERROR_ACCESS_DENIED, ::vplat::kAnswersError);
  // Deleting the last value of a key ends the key as well, except for the driver's own.
  return delete_data(hPrinter, pKeyName, pValueName);
}

DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                              LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData, LPDWORD pcbData) {
  VPLAT_FAIL_POINT("EnumPrinterDataW", ERROR_FILE_NOT_FOUND, ::vplat::kAnswersError);
  if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(hPrinter, error);
  if (!st) return error;
  const std::vector<Value> values = read_key(db(), st->printer, kDriverDataKey);
  // This comes before the size query, so a key without values answers ERROR_NO_MORE_ITEMS even
  // when only sizes are asked for. The index is a position in the current list: after value 0 is
  // deleted, the former value 1 is at 0, and a caller that deletes while counting up skips it.
  if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
  if (cbValueName == 0 && cbData == 0) {
    // Sizes for one allocation that fits every value of the key.
    DWORD max_name = 0, max_data = 0;
    // The two maxima are independent and may come from different values. Names of 4 and 12 bytes
    // with data of 100 and 2 bytes give 12 and 100.
    for (const Value& v : values) {
      max_name = std::max(max_name, name_bytes(v));
      max_data = std::max(max_data, static_cast<DWORD>(v.data.size()));
    }
    *pcbValueName = max_name;
    *pcbData = max_data;
    return ERROR_MORE_DATA;
  }
  const Value& v = values[dwIndex];
  const DWORD need_name = name_bytes(v);
  const auto need_data = static_cast<DWORD>(v.data.size());
  *pcbValueName = need_name;
  *pcbData = need_data;
  // Both parts must fit or neither is copied. The sizes are already set, so the caller can enlarge
  // its buffers and repeat the same index.
  if (need_name > cbValueName || need_data > cbData) return ERROR_MORE_DATA;
  if (!pValueName || (need_data && !pData)) return ERROR_INVALID_PARAMETER;
  // need_name includes the NUL, which c_str() guarantees to be there.
  std::memcpy(pValueName, v.name.c_str(), need_name);
  if (need_data) std::memcpy(pData, v.data.data(), need_data);
  if (pType) *pType = v.type;
  return ERROR_SUCCESS;
}

DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  VPLAT_FAIL_POINT("EnumPrinterDataExW", ERROR_FILE_NOT_FOUND, ::vplat::kAnswersError);
  if (!pcbEnumValues || !pnEnumValues || !pKeyName || !*pKeyName) return ERROR_INVALID_PARAMETER;
  *pcbEnumValues = 0;
  *pnEnumValues = 0;
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(hPrinter, error);
  if (!st) return error;
  sqlite3* d = db();
  if (!key_exists(d, st->printer, wview(pKeyName))) return ERROR_FILE_NOT_FOUND;
  const std::vector<Value> values = read_key(d, st->printer, wview(pKeyName));
  // The fixed entries stand side by side from the start, entry i at i *
  // sizeof(PRINTER_ENUM_VALUESW), and their pointers lead to the names and data packed besides
  // them.
  auto fill = [&](Packer& p) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      PRINTER_ENUM_VALUESW e{};
      e.pValueName = p.str(values[i].name);
      e.cbValueName = name_bytes(values[i]);
      e.dwType = values[i].type;
      e.pData = p.bytes(values[i].data, 8);
      e.cbData = static_cast<DWORD>(values[i].data.size());
      p.put(i * sizeof(PRINTER_ENUM_VALUESW), e);
    }
  };
  // The value count is set only after packing succeeds, so a caller with too small a buffer sees 0
  // entries. With no values there is nothing to pack, and a refusal from pack_into() still counts
  // as success.
  if (!pack_into(pEnumValues, cbEnumValues, pcbEnumValues, values.size() * sizeof(PRINTER_ENUM_VALUESW), fill, &error))
    return values.empty() ? ERROR_SUCCESS : ERROR_MORE_DATA;
  *pnEnumValues = static_cast<DWORD>(values.size());
  return ERROR_SUCCESS;
}

}  // extern "C"
