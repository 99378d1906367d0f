// The spooler's tables, its printer handles and their rights, and the records
// the other spooler parts read.
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "kernel/kernel_internal.h"
#include "spooler/spooler_internal.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::spl {
namespace {

// The folded columns hold the form that lookups compare, while name keeps the spelling as it was
// given. AUTOINCREMENT keeps SQLite from giving a deleted printer's id to a later one, and open
// handles rely on that because they remember only the id. Rows tied to a printer go with it
// through ON DELETE CASCADE, which SQLite honours only while foreign keys are enforced on the
// connection. IF NOT EXISTS leaves a table that is already there as it is, so a column added here
// does not reach it.
constexpr const char* kSchemaText = R"sql(
CREATE TABLE IF NOT EXISTS spl_drivers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name BLOB NOT NULL,
  folded BLOB NOT NULL UNIQUE,
  environment BLOB NOT NULL,
  version INTEGER NOT NULL,
  driver_path BLOB NOT NULL,
  data_file BLOB NOT NULL,
  config_file BLOB NOT NULL,
  help_file BLOB NOT NULL,
  dependent_files BLOB NOT NULL,    -- names each ended by a NUL
  monitor BLOB NOT NULL,
  default_datatype BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS spl_printers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name BLOB NOT NULL,
  folded BLOB NOT NULL UNIQUE,
  share BLOB NOT NULL,
  port BLOB NOT NULL,
  driver BLOB NOT NULL,
  comment BLOB NOT NULL,
  location BLOB NOT NULL,
  devmode BLOB,
  sepfile BLOB NOT NULL,
  processor BLOB NOT NULL,
  datatype BLOB NOT NULL,
  parameters BLOB NOT NULL,
  attributes INTEGER NOT NULL,
  priority INTEGER NOT NULL,
  default_priority INTEGER NOT NULL,
  start_time INTEGER NOT NULL,
  until_time INTEGER NOT NULL,
  status INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS spl_access (
  printer INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
  user BLOB NOT NULL,
  rights INTEGER NOT NULL,
  PRIMARY KEY (printer, user));
CREATE TABLE IF NOT EXISTS spl_user_devmodes (
  printer INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
  user BLOB NOT NULL,
  devmode BLOB NOT NULL,
  PRIMARY KEY (printer, user));
CREATE TABLE IF NOT EXISTS spl_data (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
  key_folded BLOB NOT NULL,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE (printer, key_folded, folded));
CREATE TABLE IF NOT EXISTS spl_forms (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name BLOB NOT NULL,
  folded BLOB NOT NULL UNIQUE,
  flags INTEGER NOT NULL,
  cx INTEGER NOT NULL, cy INTEGER NOT NULL,
  area_left INTEGER NOT NULL, area_top INTEGER NOT NULL, area_right INTEGER NOT NULL, area_bottom INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS spl_jobs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
  document BLOB NOT NULL,
  user BLOB NOT NULL,
  machine BLOB NOT NULL,
  datatype BLOB NOT NULL,
  devmode BLOB,
  finished INTEGER NOT NULL,
  pages INTEGER NOT NULL,
  size INTEGER NOT NULL,
  submitted INTEGER NOT NULL,       -- FILETIME ticks, UTC
  spool_file BLOB NOT NULL);        -- its Windows path
)sql";

// Each state lives in its own allocation, so a PrinterHandle pointer stays valid while other
// handles come and go, until its own entry is erased. The map has no lock of its own; the API
// calls reach it under machine_db_lock().
std::map<ULONG_PTR, std::unique_ptr<PrinterHandle>>& handles() {
  static std::map<ULONG_PTR, std::unique_ptr<PrinterHandle>> m;
  return m;
}

// Generic rights as the printer's own; no request at all means "use".
ACCESS_MASK printer_rights_of(ACCESS_MASK desired, ACCESS_MASK granted) {
  if (desired == 0) return PRINTER_ACCESS_USE;
  // MAXIMUM_ALLOWED turns into whatever the user holds, so by itself it can't make the check in
  // OpenPrinterW fail.
  if (desired & MAXIMUM_ALLOWED) desired |= granted;
  if (desired & GENERIC_READ) desired |= PRINTER_READ;
  if (desired & GENERIC_WRITE) desired |= PRINTER_WRITE;
  if (desired & GENERIC_EXECUTE) desired |= PRINTER_EXECUTE;
  if (desired & GENERIC_ALL) desired |= PRINTER_ALL_ACCESS;
  // The generic bits must go once they are translated: OpenPrinterW refuses any bit outside the
  // granted mask, and a GENERIC_READ left in would be refused even to a user who holds all of
  // PRINTER_READ.
  return desired & ~(MAXIMUM_ALLOWED | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

}  // namespace

// The schema object is built on the first call and shared from then on. Callers test the result
// for null and answer RPC_S_SERVER_UNAVAILABLE or a plain failure.
sqlite3* db() {
  static sql::Schema schema(kSchemaText, remove_abandoned_jobs);
  return schema.db();
}

// ---------------------------------------------------------------- spool files

SpoolFile::~SpoolFile() { close(); }

// The file held so far is closed first, which also writes out its buffer. The source gives up its
// descriptor by taking -1; otherwise its destructor would close the file that now belongs here.
SpoolFile& SpoolFile::operator=(SpoolFile&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    size_ = o.size_;
    failed_ = o.failed_;
    buffer_ = std::move(o.buffer_);
    o.fd_ = -1;
  }
  return *this;
}

// LOCK_NB makes this answer at once instead of waiting for another holder. The lock belongs to the
// open file, so it lasts until the descriptor is closed and needs no release of its own.
bool SpoolFile::hold() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

bool SpoolFile::put(const std::uint8_t* data, std::size_t n) {
  // A disk that fails under the spool file, for tests.
  if (injected_failure("SpoolFileWrite", ERROR_DISK_FULL)) return false;
  // write() may take only part of the data, so the loop moves on by what was taken. A signal just
  // repeats the call, while a result of 0 counts as failure so that the loop can't spin forever.
  // After a failure, part of the data may already be in the file.
  while (n > 0) {
    const ssize_t k = ::write(fd_, data, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    data += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// Answers how many bytes were accepted, which may be fewer than offered. With size_ 900, a limit
// of 1000 and 250 bytes of data, room is 100 and only the first 100 bytes are taken. An answer of
// 0 can mean a failure, no data or a limit already reached.
std::size_t SpoolFile::write(std::span<const std::uint8_t> data, std::uint64_t limit) {
  if (fd_ < 0 || failed_) return 0;
  const std::uint64_t room = size_ < limit ? limit - size_ : 0;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), room));
  if (want == 0) return 0;
  // Buffered bytes have to reach the file before anything that doesn't fit behind them. This also
  // keeps the order right for the direct write below, which goes past the buffer.
  if (buffer_.size() + want > kBuffer && !flush()) return 0;
  if (want >= kBuffer) {
    // Large enough to go as it is, without the copy.
    if (!put(data.data(), want)) {
      failed_ = true;
      return 0;
    }
  } else {
    if (buffer_.capacity() < kBuffer) buffer_.reserve(kBuffer);
    buffer_.insert(buffer_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(want));
  }
  // Bytes still in the buffer count too, so the limit holds for all that was accepted and not only
  // for what is on disk.
  size_ += want;
  return want;
}

// A failure sticks: once failed_ is set, later writes take nothing and later flushes answer false.
// The buffer is emptied even when the write fails, since its bytes can't be placed correctly any
// more. Without an open file the answer only tells whether an earlier write failed.
bool SpoolFile::flush() {
  if (fd_ < 0 || failed_) return !failed_;
  if (!buffer_.empty() && !put(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool SpoolFile::close() {
  if (fd_ < 0) return !failed_;
  const bool flushed = flush();
  // The descriptor is closed whether or not the flush worked, because ::close stands first in the
  // condition. Swapping the two would leak it after a failed flush.
  const bool ok = ::close(fd_) == 0 && flushed;
  fd_ = -1;
  buffer_ = {};
  return ok;
}

// Emptying the buffer first leaves close() nothing to flush. Blocks written earlier stay in the
// file, which is not removed here.
void SpoolFile::discard() {
  buffer_.clear();
  close();
}

// ---------------------------------------------------------------- handles

PrinterHandle* find_handle(HANDLE h, DWORD& error, bool printer_only) {
  // The checks run from cheap to costly: the handle's entry, its machine, its kind, and last
  // whether its printer still exists. On failure the result is null and error says why; on success
  // error is left as it was.
  auto it = handles().find(reinterpret_cast<ULONG_PTR>(h));
  if (it == handles().end()) {
    error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  PrinterHandle& st = *it->second;
  // The machine can have changed only when one was opened or closed.
  const std::uint64_t generation = machine_generation();
  // The roots are compared only when the generation has moved. A handle from another machine is
  // refused but stays in the table, and machine_seen is not updated, so the next call compares
  // again.
  if (st.machine_seen != generation) {
    if (st.machine != machine_root()) {
      error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    st.machine_seen = generation;
  }
  if (st.server) {
    if (printer_only) {
      error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    return &st;
  }
  sqlite3* d = db();
  if (!d) {
    error = RPC_S_SERVER_UNAVAILABLE;
    return nullptr;
  }
  const std::uint64_t mark = sql::database_mark();
  // An unchanged mark lets repeated calls on a handle skip the query. The mark is read before the
  // query and stored only when the printer was found, so a deleted printer is looked up again and
  // refused each time.
  if (st.printer_seen == mark) return &st;
  sql::Stmt q(d, "SELECT 1 FROM spl_printers WHERE id = ?1");
  q.bind(1, st.printer);
  if (!q.row()) {
    error = ERROR_PRINTER_DELETED;
    return nullptr;
  }
  st.printer_seen = mark;
  return &st;
}

// The first handle is 0x50008, the next 0x50010. Values keep counting up instead of being reused,
// so a closed handle is not mistaken for a newer one. The counter is as unguarded as the map and
// needs the caller's lock.
HANDLE add_handle(PrinterHandle&& state) {
  static ULONG_PTR next = 0x50000;
  next += 8;
  handles()[next] = std::make_unique<PrinterHandle>(std::move(state));
  return reinterpret_cast<HANDLE>(next);
}

// Walks all handles and takes only those of the current machine, since another machine's database
// can use the same job numbers. A job of 0 on a handle means it has none, so this is to be asked
// for real job ids.
PrinterHandle* handle_of_job(DWORD job) {
  for (const auto& [key, st] : handles())
    if (st->job == job && st->machine == machine_root()) return st.get();
  return nullptr;
}

// Erasing destroys the state, so pointers from find_handle() or handle_of_job() must not be used
// afterwards. Neither the machine nor the printer is checked here, which lets a handle be closed
// after its printer was deleted.
bool remove_handle(HANDLE h) { return handles().erase(reinterpret_cast<ULONG_PTR>(h)) > 0; }

// ---------------------------------------------------------------- users

std::vector<std::uint8_t> user_key() { return sql::folded16(from_utf8(current_user_name())); }

// A stored row decides alone, even for an administrator: a row with 0 grants nothing. Only without
// a row do the defaults apply, full access for administrators and PRINTER_READ for others.
ACCESS_MASK granted_rights(sqlite3* d, std::int64_t printer) {
  sql::Stmt q(d, "SELECT rights FROM spl_access WHERE printer = ?1 AND user = ?2");
  q.bind(1, printer).bind_blob(2, user_key());
  if (q.row()) return static_cast<ACCESS_MASK>(q.i64(0));
  return internal::user_is_admin() ? PRINTER_ALL_ACCESS : PRINTER_READ;
}

std::u16string machine_name() { return u"\\\\" + internal::computer_name(); }

// ---------------------------------------------------------------- records

std::optional<std::int64_t> printer_id(sqlite3* d, std::u16string_view name) {
  sql::Stmt q(d, "SELECT id FROM spl_printers WHERE folded = ?1");
  q.bind_blob(1, sql::folded16(name));
  if (!q.row()) return std::nullopt;
  return q.i64(0);
}

std::optional<PrinterRecord> load_printer(sqlite3* d, std::int64_t id) {
  // The numbers below are positions in this column list, so a column added or moved here shifts
  // every index after it.
  sql::Stmt q(d,
              "SELECT name, share, port, driver, comment, location, devmode, sepfile, processor, datatype, "
              "parameters, attributes, priority, default_priority, start_time, until_time, status "
              "FROM spl_printers WHERE id = ?1");
  q.bind(1, id);
  if (!q.row()) return std::nullopt;
  PrinterRecord r;
  r.id = id;
  r.name = sql::u16_column(q, 0);
  r.share = sql::u16_column(q, 1);
  r.port = sql::u16_column(q, 2);
  r.driver = sql::u16_column(q, 3);
  r.comment = sql::u16_column(q, 4);
  r.location = sql::u16_column(q, 5);
  r.devmode = q.blob(6);
  r.sepfile = sql::u16_column(q, 7);
  r.processor = sql::u16_column(q, 8);
  r.datatype = sql::u16_column(q, 9);
  r.parameters = sql::u16_column(q, 10);
  r.attributes = static_cast<DWORD>(q.i64(11));
  r.priority = static_cast<DWORD>(q.i64(12));
  r.default_priority = static_cast<DWORD>(q.i64(13));
  r.start_time = static_cast<DWORD>(q.i64(14));
  r.until_time = static_cast<DWORD>(q.i64(15));
  r.status = static_cast<DWORD>(q.i64(16));
  // The user's own devmode is kept apart from the printer's, so a reader can tell which of them
  // exists. Without a row, user_devmode keeps its initial state.
  sql::Stmt own(d, "SELECT devmode FROM spl_user_devmodes WHERE printer = ?1 AND user = ?2");
  own.bind(1, id).bind_blob(2, user_key());
  if (own.row()) r.user_devmode = own.blob(0);
  return r;
}

std::optional<DriverRecord> load_driver(sqlite3* d, std::u16string_view name) {
  sql::Stmt q(d,
              "SELECT name, environment, version, driver_path, data_file, config_file, help_file, "
              "dependent_files, monitor, default_datatype FROM spl_drivers WHERE folded = ?1");
  q.bind_blob(1, sql::folded16(name));
  if (!q.row()) return std::nullopt;
  DriverRecord r;
  r.name = sql::u16_column(q, 0);
  r.environment = sql::u16_column(q, 1);
  r.version = static_cast<DWORD>(q.i64(2));
  r.driver_path = sql::u16_column(q, 3);
  r.data_file = sql::u16_column(q, 4);
  r.config_file = sql::u16_column(q, 5);
  r.help_file = sql::u16_column(q, 6);
  const std::u16string deps = sql::u16_column(q, 7);
  // For "a.dll", NUL, "b.dll", NUL the names end at 5 and 11, and i goes 0, 6, 12 and stops. A
  // last name without its NUL is still taken, because min() turns "not found" into the end of the
  // text; empty names are skipped.
  for (std::size_t i = 0; i < deps.size();) {
    const std::size_t end = std::min(deps.find(u'\0', i), deps.size());
    if (end > i) r.dependent_files.push_back(deps.substr(i, end - i));
    i = end + 1;
  }
  r.monitor = sql::u16_column(q, 8);
  r.default_datatype = sql::u16_column(q, 9);
  return r;
}

// Counts every job row of the printer, finished or not.
DWORD job_count(sqlite3* d, std::int64_t printer) {
  sql::Stmt q(d, "SELECT COUNT(*) FROM spl_jobs WHERE printer = ?1");
  q.bind(1, printer);
  return q.row() ? static_cast<DWORD>(q.i64(0)) : 0;
}

// No devmode gives empty bytes, while a malformed one gives nullopt, so callers must keep the two
// apart. The sizes are copied out byte by byte, which works for a structure at any alignment.
std::optional<std::vector<std::uint8_t>> devmode_bytes(const DEVMODEW* dm) {
  if (!dm) return std::vector<std::uint8_t>{};
  WORD size = 0, extra = 0;
  std::memcpy(&size, reinterpret_cast<const BYTE*>(dm) + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, reinterpret_cast<const BYTE*>(dm) + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // The public part reaches at least up to dmFields and is never larger than
  // the platform's; the driver's part follows it.
  if (size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || size > sizeof(DEVMODEW)) return std::nullopt;
  const auto* p = reinterpret_cast<const std::uint8_t*>(dm);
  // With dmSize 220 and dmDriverExtra 100 this copies 320 bytes. Only dmSize is bounded above, so
  // the caller's memory must really hold the driver part it announces.
  return std::vector<std::uint8_t>(p, p + size + extra);
}

}  // namespace vplat::spl

using namespace vplat;
using namespace vplat::spl;

extern "C" {

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  VPLAT_FAIL_POINT("OpenPrinterW", ERROR_INVALID_PRINTER_NAME, FALSE);
  if (!phPrinter) return fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  std::lock_guard g(machine_db_lock());
  sqlite3* d = spl::db();
  if (!d) return fail(RPC_S_SERVER_UNAVAILABLE);
  PrinterHandle st;
  st.machine = machine_root();
  const ACCESS_MASK desired = pDefault ? pDefault->DesiredAccess : 0;
  // A null or empty name opens the server itself. Its rights are not translated as a printer's
  // are: the mask is stored as requested, generic bits included, and a request for nothing becomes
  // SERVER_ACCESS_ENUMERATE.
  if (!pPrinterName || !*pPrinterName) {
    // The local print server: administering it (forms) is for administrators.
    constexpr ACCESS_MASK kAdminBits = SERVER_ACCESS_ADMINISTER | PRINTER_ACCESS_ADMINISTER | GENERIC_WRITE |
                                       GENERIC_ALL | WRITE_DAC | WRITE_OWNER | DELETE;
    if ((desired & kAdminBits) && !internal::user_is_admin()) return fail(ERROR_ACCESS_DENIED);
    st.server = true;
    st.access = desired ? desired : SERVER_ACCESS_ENUMERATE;
  } else {
    const auto id = printer_id(d, wview(pPrinterName));
    if (!id) return fail(ERROR_INVALID_PRINTER_NAME);
    const ACCESS_MASK granted = granted_rights(d, *id);
    const ACCESS_MASK wanted = printer_rights_of(desired, granted);
    // Every requested right must be granted; nothing is silently dropped. A user with PRINTER_READ
    // who asks for PRINTER_ACCESS_ADMINISTER has that bit left over and is refused. SYNCHRONIZE
    // passes without being granted.
    if (wanted & ~(granted | SYNCHRONIZE)) return fail(ERROR_ACCESS_DENIED);
    st.printer = *id;
    // The rights are fixed at opening. Calls such as set_data() test this mask, so a later change
    // in spl_access affects only handles opened after it.
    st.access = wanted;
    if (pDefault && pDefault->pDatatype) {
      // Only the raw datatype is accepted, in any case of letters, and the caller's spelling is
      // kept.
      if (!equal_nocase(wview(pDefault->pDatatype), kRawDatatype)) return fail(ERROR_INVALID_DATATYPE);
      st.datatype = wview(pDefault->pDatatype);
    }
    if (pDefault && pDefault->pDevMode) {
      auto dm = devmode_bytes(pDefault->pDevMode);
      if (!dm) return fail(ERROR_INVALID_PARAMETER);
      st.devmode = std::move(*dm);
    }
  }
  *phPrinter = add_handle(std::move(st));
  return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  VPLAT_FAIL_POINT("ClosePrinter", ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  // A job still open is ended, not thrown away: what was written is kept.
  if (PrinterHandle* st = find_handle(hPrinter, error); st && st->job) {
    if (sqlite3* d = spl::db()) end_job(d, *st);
  }
  if (!remove_handle(hPrinter)) return fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

}  // extern "C"

namespace vplat {
namespace {

// Runs one statement on the rights of `user` on `printer` ("?1" the printer,
// "?2" the user, "?3" the rights); false when the printer is unknown.
bool change_access(std::u16string_view printer, std::string_view user, const char* statement, ACCESS_MASK rights) {
  std::lock_guard g(machine_db_lock());
  sqlite3* d = spl::db();
  const auto id = d ? printer_id(d, printer) : std::nullopt;
  if (!id) return false;
  return db_transaction([&] {
    sql::Stmt q(d, statement);
    // The user name is folded just as user_key() does it. If the two differed, granted_rights()
    // would not find the row.
    q.bind(1, *id).bind_blob(2, sql::folded16(from_utf8(user))).bind(3, rights);
    return q.run();
  });
}

}  // namespace

// The primary key covers printer and user, so a second call replaces the whole mask and does not
// add to it.
bool set_printer_access(std::u16string_view printer, std::string_view user, ACCESS_MASK rights) {
  return change_access(printer, user, "INSERT OR REPLACE INTO spl_access (printer, user, rights) VALUES (?1, ?2, ?3)",
                       rights);
}

// Without a row the user is back on the defaults of granted_rights(), which is not the same as
// storing rights of 0.
bool clear_printer_access(std::u16string_view printer, std::string_view user) {
  return change_access(printer, user, "DELETE FROM spl_access WHERE printer = ?1 AND user = ?2", 0);
}

}  // namespace vplat
