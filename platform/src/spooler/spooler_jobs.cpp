// Spool jobs: a job started on a printer handle collects the bytes written to
// it in a spool file of the machine's spool directory; the spooler keeps its
// record (document, owner, pages, size) until the printer goes. A job whose
// process went before ending it is removed when the spooler starts.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "spooler/spooler_internal.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace fs = std::filesystem;

namespace vplat::spl {
namespace {

// The sizes of every WritePrinter call per job, for tests of how a driver
// cuts its output; guarded by machine_db_lock(). The job's handle holds its
// list, so that a write adds to it without a look-up.
std::map<DWORD, std::shared_ptr<std::vector<DWORD>>>& write_sizes() {
  static auto* sizes = new std::map<DWORD, std::shared_ptr<std::vector<DWORD>>>;
  return *sizes;
}
// A new job starts its record afresh (job ids start again on a new machine).
std::shared_ptr<std::vector<DWORD>> new_write_sizes(DWORD job) {
  auto& list = write_sizes()[job];
  list = std::make_shared<std::vector<DWORD>>();
  return list;
}

// The largest spool file the spool disk holds (fact "SpoolFileLimit", in
// bytes; missing: no limit): a write beyond it is cut short, as on a full disk.
std::uint64_t spool_file_limit() {
  const auto v = machine_fact("SpoolFileLimit");
  if (!v || v->empty()) return UINT64_MAX;
  return std::strtoull(v->c_str(), nullptr, 10);
}

// The limit for a write through a handle just found: read again only when
// the database changed since the handle's last read (a write is made for
// every kilobyte a driver replays, a fact read costs much more).
std::uint64_t spool_file_limit(PrinterHandle& h) {
  if (h.limit_seen != h.printer_seen) {
    h.spool_limit = spool_file_limit();
    h.limit_seen = h.printer_seen;
  }
  return h.spool_limit;
}


// FILETIME ticks (UTC) as the calendar time the platform reports.
SYSTEMTIME system_time_of(std::int64_t ticks) {
  using namespace std::chrono;
  const std::int64_t unix_ticks = ticks - 116444736000000000LL;
  const sys_time<milliseconds> t{milliseconds(unix_ticks / 10000)};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{t - day};
  SYSTEMTIME s{};
  s.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
  s.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
  s.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
  s.wDayOfWeek = static_cast<WORD>(weekday(day).c_encoding());
  s.wHour = static_cast<WORD>(hms.hours().count());
  s.wMinute = static_cast<WORD>(hms.minutes().count());
  s.wSecond = static_cast<WORD>(hms.seconds().count());
  s.wMilliseconds = static_cast<WORD>(hms.subseconds().count());
  return s;
}

// The name of a job's spool file in the spool directory.
std::string spool_name_of(std::int64_t job) {
  char name[32];
  std::snprintf(name, sizeof name, "%05lld.SPL", static_cast<long long>(job));
  return name;
}

std::u16string spool_path_of(std::int64_t job) {
  return std::u16string(kSpoolDirectory) + u"\\" + from_utf8(spool_name_of(job));
}

struct JobRecord {
  DWORD id = 0;
  std::int64_t printer = 0;
  std::u16string document, user, machine, datatype, spool_file;
  std::vector<std::uint8_t> devmode;
  bool finished = false;
  DWORD pages = 0;
  std::uint64_t size = 0;
  std::int64_t submitted = 0;
  DWORD position = 0;
};

std::optional<JobRecord> load_job(sqlite3* d, std::int64_t id) {
  sql::Stmt q(d,
              "SELECT printer, document, user, machine, datatype, devmode, finished, pages, size, submitted, "
              "spool_file, (SELECT COUNT(*) FROM spl_jobs o WHERE o.printer = j.printer AND o.id <= j.id) "
              "FROM spl_jobs j WHERE id = ?1");
  q.bind(1, id);
  if (!q.row()) return std::nullopt;
  JobRecord r;
  r.id = static_cast<DWORD>(id);
  r.printer = q.i64(0);
  r.document = sql::u16_column(q, 1);
  r.user = sql::u16_column(q, 2);
  r.machine = sql::u16_column(q, 3);
  r.datatype = sql::u16_column(q, 4);
  r.devmode = q.blob(5);
  r.finished = q.i64(6) != 0;
  r.pages = static_cast<DWORD>(q.i64(7));
  r.size = static_cast<std::uint64_t>(q.i64(8));
  r.submitted = q.i64(9);
  r.spool_file = sql::u16_column(q, 10);
  r.position = static_cast<DWORD>(q.i64(11));
  if (!r.finished) {
    // Still spooling: its size is what its writer took so far, which in
    // another process is what the spool file holds.
    std::error_code ec;
    if (const PrinterHandle* writer = handle_of_job(r.id)) {
      r.size = writer->spool.size();
    } else if (auto host = map_path(r.spool_file)) {
      const auto n = fs::file_size(*host, ec);
      if (!ec) r.size = n;
    }
  }
  return r;
}

DWORD clamp32(std::uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(v); }

// The common checks of the page and write calls: a printer handle with a job.
PrinterHandle* job_handle(HANDLE h, DWORD& error) {
  PrinterHandle* st = find_handle(h, error);
  if (st && !st->job) {
    error = ERROR_SPL_NO_STARTDOC;
    return nullptr;
  }
  return st;
}

// True when a live process spools into the file at `host`: it holds the lock.
// Only a file that is gone, or a lock taken, says the job is abandoned: a
// look that fails otherwise keeps the job.
bool spooled_by_live_process(const fs::path& host) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// Removes a job: its row first, so that a job is never left naming a file
// that is gone, then its file, only when the row went. `unfinished_only`
// leaves a job its process finished meanwhile.
bool remove_job(sqlite3* d, std::int64_t id, std::u16string_view spool_file, bool unfinished_only) {
  bool gone = false;
  const bool ok = db_transaction([&] {
    sql::Stmt q(d, unfinished_only ? "DELETE FROM spl_jobs WHERE id = ?1 AND finished = 0"
                                   : "DELETE FROM spl_jobs WHERE id = ?1");
    q.bind(1, id);
    if (!q.run()) return false;
    gone = q.changes() > 0;
    return true;
  });
  if (!ok) return false;
  std::error_code ec;
  if (auto host = map_path(spool_file); gone && host) {
    stop_point("spool_file_removing");
    fs::remove(*host, ec);
  }
  return true;
}

// Removes the spool files whose jobs went while the files stayed (a process
// killed between the two): files of the spool directory named by an id
// the spooler has given out, that no job holds. A job still being started
// has an id given out after those, and keeps its file.
void remove_orphaned_spool_files(sqlite3* d) {
  std::int64_t given = 0;
  {
    sql::Stmt q(d, "SELECT seq FROM sqlite_sequence WHERE name = 'spl_jobs'");
    if (!q.row()) return;
    given = q.i64(0);
  }
  const auto dir = map_path(kSpoolDirectory);
  if (!dir) return;
  std::error_code ec;
  for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits > 18 || digits == std::string::npos) continue;
    const std::int64_t id = std::stoll(name.substr(0, digits));
    if (id > given || name != spool_name_of(id)) continue;
    sql::Stmt q(d, "SELECT 1 FROM spl_jobs WHERE id = ?1");
    q.bind(1, id);
    if (q.step() != SQLITE_DONE) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace

void remove_abandoned_jobs(sqlite3* d) {
  std::vector<std::pair<std::int64_t, std::u16string>> gone;
  {
    sql::Stmt q(d, "SELECT id, spool_file FROM spl_jobs WHERE finished = 0");
    while (q.row()) {
      const std::u16string file = sql::u16_column(q, 1);
      const auto host = map_path(file);
      if (!host || !spooled_by_live_process(*host)) gone.emplace_back(q.i64(0), file);
    }
  }
  for (const auto& [id, file] : gone) remove_job(d, id, file, true);
  remove_orphaned_spool_files(d);
}

bool end_job(sqlite3* d, PrinterHandle& h) {
  // Finished while its file is still held: a spooler starting meanwhile in
  // another process must not take the job for abandoned. A job whose bytes
  // did not all reach the disk is never finished, but thrown away.
  if (!h.spool.flush()) {
    h.spool.discard();
    if (const auto j = load_job(d, h.job)) remove_job(d, j->id, j->spool_file, false);
    h.job = 0;
    h.in_page = false;
    return false;
  }
  const std::uint64_t size = h.spool.size();
  const bool ok = db_transaction([&] {
    sql::Stmt q(d, "UPDATE spl_jobs SET finished = 1, size = ?2 WHERE id = ?1");
    q.bind(1, h.job).bind(2, static_cast<std::int64_t>(size));
    return q.run();
  });
  const bool kept = h.spool.close();
  h.job = 0;
  h.in_page = false;
  return kept && ok;
}

}  // namespace vplat::spl

using namespace vplat;
using namespace vplat::spl;

extern "C" {

DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  VPLAT_FAIL_POINT("StartDocPrinterW", ERROR_ACCESS_DENIED, 0);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(hPrinter, error);
  if (!st) return fail(error);
  if (!(st->access & PRINTER_ACCESS_USE)) return fail(ERROR_ACCESS_DENIED);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  if (!pDocInfo) return fail(ERROR_INVALID_PARAMETER);
  if (st->job) return fail(ERROR_INVALID_PRINTER_STATE);
  DOC_INFO_1W doc{};
  std::memcpy(&doc, pDocInfo, sizeof doc);
  // Output goes to the printer's queue; printing to a file is not offered.
  if (doc.pOutputFile && *doc.pOutputFile) return fail(ERROR_NOT_SUPPORTED);
  sqlite3* d = spl::db();
  const auto printer = load_printer(d, st->printer);
  if (!printer) return fail(ERROR_PRINTER_DELETED);
  std::u16string datatype = doc.pDatatype && *doc.pDatatype ? std::u16string(wview(doc.pDatatype))
                            : !st->datatype.empty()         ? st->datatype
                                                            : printer->datatype;
  if (!equal_nocase(datatype, kRawDatatype)) return fail(ERROR_INVALID_DATATYPE);
  const std::vector<std::uint8_t>& devmode = st->devmode.empty() ? printer->user_defaults() : st->devmode;

  std::int64_t id = 0;
  std::u16string spool_file;
  SpoolFile file;
  const bool ok = db_transaction([&] {
    sql::Stmt q(d,
                "INSERT INTO spl_jobs (printer, document, user, machine, datatype, devmode, finished, pages, size, "
                "submitted, spool_file) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, 0, ?7, x'')");
    q.bind(1, st->printer).bind_blob(2, sql::le16(wview(doc.pDocName)));
    q.bind_blob(3, sql::le16(from_utf8(current_user_name()))).bind_blob(4, sql::le16(machine_name()));
    q.bind_blob(5, sql::le16(datatype));
    if (devmode.empty())
      q.bind_null(6);
    else
      q.bind_blob(6, devmode);
    q.bind(7, sql::filetime_now());
    if (!q.run()) return false;
    id = sql::last_rowid(d);
    spool_file = spool_path_of(id);
    sql::Stmt path(d, "UPDATE spl_jobs SET spool_file = ?2 WHERE id = ?1");
    path.bind(1, id).bind_blob(2, sql::le16(spool_file));
    if (!path.run()) return false;
    const auto host = map_path(spool_file);
    if (!host) return false;
    std::error_code ec;
    fs::create_directories(host->parent_path(), ec);
    file = SpoolFile(::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // Held before the job is seen: a spooler starting meanwhile in another
    // process finds it alive.
    if (!file.hold()) return false;
    stop_point("spool_file_made");
    return true;
  });
  if (!ok) {
    if (file.is_open()) {
      file.close();
      std::error_code ec;
      if (auto host = map_path(spool_file)) fs::remove(*host, ec);
    }
    return fail(ERROR_NO_SPOOL_SPACE);
  }
  st->job = static_cast<DWORD>(id);
  st->write_sizes = new_write_sizes(st->job);
  st->spool = std::move(file);
  st->in_page = false;
  return st->job;
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  VPLAT_FAIL_POINT("StartPagePrinter", ERROR_PRINT_CANCELLED, FALSE);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = job_handle(hPrinter, error);
  if (!st) return fail(error);
  sqlite3* d = spl::db();
  const bool ok = db_transaction([&] {
    sql::Stmt q(d, "UPDATE spl_jobs SET pages = pages + 1 WHERE id = ?1");
    q.bind(1, st->job);
    return q.run();
  });
  if (!ok) return fail(ERROR_GEN_FAILURE);
  st->in_page = true;
  return TRUE;
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  VPLAT_FAIL_POINT("WritePrinter", ERROR_PRINT_CANCELLED, FALSE);
  if (!pcWritten) return fail(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  if (!pBuf && cbBuf) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = job_handle(hPrinter, error);
  if (!st) return fail(error);
  if (st->write_sizes) st->write_sizes->push_back(cbBuf);
  const std::size_t done = st->spool.write(
      std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(pBuf), cbBuf), spool_file_limit(*st));
  *pcWritten = static_cast<DWORD>(done);
  return done == cbBuf ? TRUE : fail(ERROR_DISK_FULL);
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  VPLAT_FAIL_POINT("EndPagePrinter", ERROR_PRINT_CANCELLED, FALSE);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = job_handle(hPrinter, error);
  if (!st) return fail(error);
  st->in_page = false;
  return st->spool.flush() ? TRUE : fail(ERROR_DISK_FULL);
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  VPLAT_FAIL_POINT("EndDocPrinter", ERROR_PRINT_CANCELLED, FALSE);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = job_handle(hPrinter, error);
  if (!st) return fail(error);
  return end_job(spl::db(), *st) ? TRUE : fail(ERROR_DISK_FULL);
}

BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  VPLAT_FAIL_POINT("AbortPrinter", ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = job_handle(hPrinter, error);
  if (!st) return fail(error);
  sqlite3* d = spl::db();
  st->spool.discard();
  const auto j = load_job(d, st->job);
  const bool ok = !j || remove_job(d, j->id, j->spool_file, false);
  st->job = 0;
  st->in_page = false;
  return ok ? TRUE : fail(ERROR_GEN_FAILURE);
}

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  VPLAT_FAIL_POINT("GetJobW", ERROR_INVALID_HANDLE, FALSE);
  if (!pcbNeeded) return fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(hPrinter, error);
  if (!st) return fail(error);
  if (Level != 1 && Level != 2) return fail(ERROR_INVALID_LEVEL);
  sqlite3* d = spl::db();
  const auto job = load_job(d, JobId);
  if (!job || job->printer != st->printer) return fail(ERROR_INVALID_PARAMETER);
  const auto printer = load_printer(d, st->printer);
  if (!printer) return fail(ERROR_PRINTER_DELETED);
  const DWORD status = job->finished ? 0 : JOB_STATUS_SPOOLING;
  auto fill = [&](Packer& p) {
    if (Level == 1) {
      JOB_INFO_1W i{};
      i.JobId = job->id;
      i.pPrinterName = p.str(printer->name);
      i.pMachineName = p.str(job->machine);
      i.pUserName = p.str(job->user);
      i.pDocument = p.str(job->document);
      i.pDatatype = p.str(job->datatype);
      i.pStatus = nullptr;
      i.Status = status;
      i.Priority = DEF_PRIORITY;
      i.Position = job->position;
      i.TotalPages = job->pages;
      i.PagesPrinted = 0;
      i.Submitted = system_time_of(job->submitted);
      p.put(0, i);
      return;
    }
    JOB_INFO_2W i{};
    i.JobId = job->id;
    i.pPrinterName = p.str(printer->name);
    i.pMachineName = p.str(job->machine);
    i.pUserName = p.str(job->user);
    i.pDocument = p.str(job->document);
    i.pNotifyName = p.str(job->user);
    i.pDatatype = p.str(job->datatype);
    i.pPrintProcessor = p.str(printer->processor);
    i.pParameters = p.str(u"");
    i.pDriverName = p.str(printer->driver);
    i.pDevMode = p.devmode(job->devmode);
    i.pStatus = nullptr;
    i.pSecurityDescriptor = nullptr;
    i.Status = status;
    i.Priority = DEF_PRIORITY;
    i.Position = job->position;
    i.StartTime = printer->start_time;
    i.UntilTime = printer->until_time;
    i.TotalPages = job->pages;
    i.Size = clamp32(job->size);
    i.Submitted = system_time_of(job->submitted);
    i.Time = 0;
    i.PagesPrinted = 0;
    p.put(0, i);
  };
  const std::size_t fixed = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  return pack_into(pJob, cbBuf, pcbNeeded, fixed, fill, &error) ? TRUE : fail(error);
}

}  // extern "C"

namespace vplat {

std::vector<SpoolJob> spool_jobs(std::u16string_view printer) {
  std::lock_guard g(machine_db_lock());
  std::vector<SpoolJob> out;
  sqlite3* d = spl::db();
  if (!d) return out;
  const auto id = printer_id(d, printer);
  if (!id) return out;
  const auto record = load_printer(d, *id);
  sql::Stmt q(d, "SELECT id FROM spl_jobs WHERE printer = ?1 ORDER BY id");
  q.bind(1, *id);
  while (q.row()) {
    const auto j = load_job(d, q.i64(0));
    if (!j) continue;
    out.push_back(SpoolJob{j->id, record->name, j->document, j->user, j->datatype, j->finished, j->pages, j->size});
  }
  return out;
}

std::vector<DWORD> write_printer_sizes(DWORD job_id) {
  std::lock_guard g(machine_db_lock());
  auto it = write_sizes().find(job_id);
  return it == write_sizes().end() ? std::vector<DWORD>{} : *it->second;
}

bool job_printed(DWORD job_id) {
  stop_point("job_printed");
  std::lock_guard g(machine_db_lock());
  sqlite3* d = spl::db();
  if (!d) return false;
  const auto j = load_job(d, job_id);
  if (!j || !j->finished) return false;
  const auto printer = load_printer(d, j->printer);
  if (printer && (printer->attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS)) return true;
  return remove_job(d, j->id, j->spool_file, false);
}

DWORD remove_unsent_job(DWORD job_id) {
  std::lock_guard g(machine_db_lock());
  sqlite3* d = spl::db();
  if (!d) return ERROR_GEN_FAILURE;
  std::u16string spool_file;
  {
    // Gone is an answer only when the read says so.
    sql::Stmt q(d, "SELECT finished, spool_file FROM spl_jobs WHERE id = ?1");
    q.bind(1, job_id);
    const int step = q.step();
    if (step == SQLITE_DONE) return ERROR_SUCCESS;
    if (step != SQLITE_ROW) return ERROR_GEN_FAILURE;
    if (q.i64(0) == 0) return ERROR_BUSY;
    spool_file = sql::u16_column(q, 1);
  }
  return remove_job(d, job_id, spool_file, false) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

bool flush_spool_job(DWORD job_id) {
  std::lock_guard g(machine_db_lock());
  PrinterHandle* writer = handle_of_job(job_id);
  return writer && writer->spool.flush();
}

std::optional<std::filesystem::path> spool_file_of_job(DWORD job_id) {
  stop_point("spool_file_of_job");
  std::lock_guard g(machine_db_lock());
  sqlite3* d = spl::db();
  if (!d) return std::nullopt;
  const auto j = load_job(d, job_id);
  if (!j || !j->finished) return std::nullopt;
  return map_path(j->spool_file);
}

}  // namespace vplat
