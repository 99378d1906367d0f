// Drivers and printers: installing them, deleting a printer, and the printer
// and driver records handed to callers.
#include <filesystem>
#include <mutex>
#include <system_error>

#include "kernel/kernel_internal.h"
#include "spooler/spooler_internal.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace fs = std::filesystem;

namespace vplat::spl {
namespace {

// Implements the Win32 spooler calls that add drivers and printers, delete or change a printer,
// and report both kinds of record to callers, with the lasting state in SQLite tables. The calls
// that touch those tables hold machine_db_lock() from before the lookup until they return, so a
// check and the write that follows it belong together. A driver comes first: its files are placed
// in the staging directory, AddPrinterDriverW moves the needed ones and writes the driver row, and
// AddPrinterW then refuses a printer whose driver has no row. Calls that take a printer handle
// turn it into a row id and an access mask, then load the row afresh. Results go out through
// pack_into, with a fill function writing the records and their strings into the caller's buffer.
HANDLE no_handle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Where drivers' files are copied before they are added; adding moves them
// into the version directory the driver runs from.
std::u16string staging_directory() {
  // Cuts the last component off the driver directory, so a value such as C:\a\b would give C:\a.
  // The two directories are therefore parent and child, and changing kDriverDirectory moves both.
  const std::u16string_view dir = kDriverDirectory;
  return std::u16string(dir.substr(0, dir.rfind(u'\\')));
}

// The full path, in the driver directory, of a driver file named by a caller
// (only its file name counts). With `must_exist` the file must be there.
DWORD driver_file(LPCWSTR given, bool must_exist, std::u16string& out) {
  // Whatever directory the caller wrote is dropped, with either slash accepted: "C:\tmp/x.dll"
  // becomes "x.dll". This keeps the result inside the driver directory.
  std::u16string_view name = wview(given);
  const std::size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos) name = name.substr(slash + 1);
  // Refuses an empty name as well as ".", ".." and other names made only of dots and spaces,
  // because the search finds no other character in any of them. Without this, ".." would lead out
  // of the directory.
  if (name.find_first_not_of(u". ") == std::u16string_view::npos) return ERROR_INVALID_PARAMETER;
  const std::u16string path = std::u16string(kDriverDirectory) + u"\\" + std::u16string(name);
  const auto host = map_path(path);
  if (!host) return ERROR_INVALID_PARAMETER;
  std::error_code ec;
  // A required file is looked for in the driver directory first, and the staging directory is
  // tried only if it is not there. Since the file is moved, a driver that names one file in two
  // roles still works: the first call moves it and the second finds it in place.
  if (must_exist && !fs::is_regular_file(*host, ec)) {
    const auto staged = map_path(staging_directory() + u"\\" + std::u16string(name));
    if (!staged || !fs::is_regular_file(*staged, ec)) return ERROR_FILE_NOT_FOUND;
    fs::rename(*staged, *host, ec);
    if (ec) return ERROR_ACCESS_DENIED;
  }
  // The output is the platform path, not the host path used for the checks, and it is set only on
  // success. ERROR_SUCCESS is zero, which is what lets callers write "if (DWORD e =
  // driver_file(...))".
  out = path;
  return ERROR_SUCCESS;
}

// Zero means the level is not supported. Levels 8 and 9 are left out on purpose, since
// EnumPrintersW uses this as its level check and GetPrinterW adds those two itself.
std::size_t printer_record_size(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    default: return 0;
  }
}

// Writes one record at the given byte offset: zero for a single printer, a multiple of the record
// size in a list. In each case the strings are packed first, because the structure put at the
// offset must already hold their pointers. The job count is passed in because it is not part of
// the printer's row.
void fill_printer(Packer& p, std::size_t offset, DWORD level, const PrinterRecord& r, DWORD jobs) {
  switch (level) {
    case 1: {
      PRINTER_INFO_1W i{};
      i.Flags = PRINTER_ENUM_ICON8;
      // Joins three fields with commas, for example "Office,Laser,Floor 2". AddPrinterW refuses
      // commas in printer names, so the name ends at the first comma.
      i.pDescription = p.str(r.name + u"," + r.driver + u"," + r.location);
      i.pName = p.str(r.name);
      i.pComment = p.str(r.comment);
      p.put(offset, i);
      break;
    }
    case 2: {
      PRINTER_INFO_2W i{};
      i.pServerName = nullptr;  // a local printer
      i.pPrinterName = p.str(r.name);
      i.pShareName = p.str(r.share);
      i.pPortName = p.str(r.port);
      i.pDriverName = p.str(r.driver);
      i.pComment = p.str(r.comment);
      i.pLocation = p.str(r.location);
      // Level 2 reports what user_defaults() gives for the record, while levels 8 and 9 below hand
      // out the printer's own DEVMODE and the user's one separately.
      i.pDevMode = p.devmode(r.user_defaults());
      i.pSepFile = p.str(r.sepfile);
      i.pPrintProcessor = p.str(r.processor);
      i.pDatatype = p.str(r.datatype);
      i.pParameters = p.str(r.parameters);
      i.pSecurityDescriptor = nullptr;
      i.Attributes = r.attributes;
      i.Priority = r.priority;
      i.DefaultPriority = r.default_priority;
      i.StartTime = r.start_time;
      i.UntilTime = r.until_time;
      i.Status = r.status;
      i.cJobs = jobs;
      i.AveragePPM = 0;
      p.put(offset, i);
      break;
    }
    case 4: {
      PRINTER_INFO_4W i{};
      i.pPrinterName = p.str(r.name);
      i.pServerName = nullptr;
      i.Attributes = r.attributes;
      p.put(offset, i);
      break;
    }
    case 5: {
      PRINTER_INFO_5W i{};
      i.pPrinterName = p.str(r.name);
      i.pPortName = p.str(r.port);
      i.Attributes = r.attributes;
      // Both timeouts are constants in milliseconds, 15 and 45 seconds, and do not come from the
      // printer's row.
      i.DeviceNotSelectedTimeout = 15000;
      i.TransmissionRetryTimeout = 45000;
      p.put(offset, i);
      break;
    }
    case 8: {
      PRINTER_INFO_8W i{p.devmode(r.devmode)};
      p.put(offset, i);
      break;
    }
    case 9: {
      PRINTER_INFO_9W i{p.devmode(r.user_devmode)};
      p.put(offset, i);
      break;
    }
    default: break;
  }
}

// Zero means an unsupported level, as with printer_record_size.
std::size_t driver_record_size(DWORD level) {
  switch (level) {
    case 1: return sizeof(DRIVER_INFO_1W);
    case 2: return sizeof(DRIVER_INFO_2W);
    case 3: return sizeof(DRIVER_INFO_3W);
    default: return 0;
  }
}

// Builds levels 2 and 3 from one structure, because level 2 consists of the first six members of
// level 3. There is always a single record, so it goes at offset zero.
void fill_driver(Packer& p, DWORD level, const DriverRecord& r) {
  if (level == 1) {
    DRIVER_INFO_1W i{};
    i.pName = p.str(r.name);
    p.put(0, i);
    return;
  }
  DRIVER_INFO_3W i{};
  i.cVersion = r.version;
  i.pName = p.str(r.name);
  i.pEnvironment = p.str(r.environment);
  i.pDriverPath = p.str(r.driver_path);
  i.pDataFile = p.str(r.data_file);
  i.pConfigFile = p.str(r.config_file);
  // Leaves before the remaining strings are packed, so a level 2 caller does not need buffer space
  // for text that its structure cannot point to.
  if (level == 2) {
    DRIVER_INFO_2W two{i.cVersion, i.pName, i.pEnvironment, i.pDriverPath, i.pDataFile, i.pConfigFile};
    p.put(0, two);
    return;
  }
  // Optional strings that are empty are reported as null pointers rather than as pointers to empty
  // text.
  i.pHelpFile = r.help_file.empty() ? nullptr : p.str(r.help_file);
  i.pDependentFiles = p.multi(r.dependent_files);
  i.pMonitorName = r.monitor.empty() ? nullptr : p.str(r.monitor);
  i.pDefaultDataType = r.default_datatype.empty() ? nullptr : p.str(r.default_datatype);
  p.put(0, i);
}

// Expects to run inside the caller's transaction. The spool files go first because their paths are
// known only from the rows deleted afterwards. An error in removing a file is ignored, so a file
// that is already gone does not stop the deletion; the result reflects only the DELETE statement.
bool remove_jobs_of(sqlite3* d, std::int64_t printer) {
  sql::Stmt q(d, "SELECT spool_file FROM spl_jobs WHERE printer = ?1");
  q.bind(1, printer);
  while (q.row()) {
    std::error_code ec;
    if (auto host = map_path(sql::u16_column(q, 0))) fs::remove(*host, ec);
  }
  sql::Stmt del(d, "DELETE FROM spl_jobs WHERE printer = ?1");
  del.bind(1, printer);
  return del.run();
}

}  // namespace
}  // namespace vplat::spl

using namespace vplat;
using namespace vplat::spl;

extern "C" {

BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  VPLAT_FAIL_POINT("AddPrinterDriverW", ERROR_ACCESS_DENIED, FALSE);
  if (pName && *pName) return fail(ERROR_INVALID_NAME);  // only this machine's spooler
  if (Level != 2 && Level != 3) return fail(ERROR_INVALID_LEVEL);
  if (!pDriverInfo) return fail(ERROR_INVALID_PARAMETER);
  // The structure is zeroed and only as many bytes are copied as the level defines, since a level
  // 2 caller's buffer may end there. The level 3 members then stay null.
  DRIVER_INFO_3W in{};
  std::memcpy(&in, pDriverInfo, Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
  std::lock_guard g(machine_db_lock());
  sqlite3* d = spl::db();
  if (!d) return fail(RPC_S_SERVER_UNAVAILABLE);
  if (!internal::user_is_admin()) return fail(ERROR_ACCESS_DENIED);
  if (!in.pName || !*in.pName || !in.pDriverPath || !in.pDataFile || !in.pConfigFile)
    return fail(ERROR_INVALID_PARAMETER);
  // A null or empty environment means the one supported here. The comparison ignores case, and the
  // record stores kEnvironment itself rather than the caller's spelling.
  if (in.pEnvironment && *in.pEnvironment && !equal_nocase(wview(in.pEnvironment), kEnvironment))
    return fail(ERROR_INVALID_ENVIRONMENT);

  DriverRecord r;
  r.version = in.cVersion;
  r.name = wview(in.pName);
  r.environment = kEnvironment;
  // The files the spooler loads must be installed; the others are only named.
  if (DWORD e = driver_file(in.pDriverPath, true, r.driver_path)) return fail(e);
  // These moves take place before the database transaction and are not undone if a later step
  // fails. A repeated call then finds the files already in the driver directory.
  if (DWORD e = driver_file(in.pDataFile, true, r.data_file)) return fail(e);
  if (DWORD e = driver_file(in.pConfigFile, true, r.config_file)) return fail(e);
  std::u16string dependents;
  if (Level == 3) {
    if (in.pHelpFile && *in.pHelpFile)
      if (DWORD e = driver_file(in.pHelpFile, false, r.help_file)) return fail(e);
    // Walks a list of null-terminated names closed by an empty one. For "a.dll", "b.dll" and the
    // closing null, s advances by 6 characters twice and then stops on the empty string. Each full
    // path is stored with its own null after it, which keeps the entries separable.
    for (LPCWSTR s = in.pDependentFiles; s && *s; s += wlen(s) + 1) {
      std::u16string path;
      if (DWORD e = driver_file(s, false, path)) return fail(e);
      dependents += path;
      dependents += u'\0';
    }
    r.monitor = wview(in.pMonitorName);
    r.default_datatype = wview(in.pDefaultDataType);
  }
  // Adding a driver that exists updates it.
  const bool ok = db_transaction([&] {
    sql::Stmt q(d,
                "INSERT OR REPLACE INTO spl_drivers (name, folded, environment, version, driver_path, data_file, "
                "config_file, help_file, dependent_files, monitor, default_datatype) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    // Text is bound as blobs, so the nulls between the dependent paths are kept as data. The name
    // is stored twice, as given and in folded form.
    q.bind_blob(1, sql::le16(r.name)).bind_blob(2, sql::folded16(r.name)).bind_blob(3, sql::le16(r.environment));
    q.bind(4, r.version).bind_blob(5, sql::le16(r.driver_path)).bind_blob(6, sql::le16(r.data_file));
    q.bind_blob(7, sql::le16(r.config_file)).bind_blob(8, sql::le16(r.help_file));
    q.bind_blob(9, sql::le16(dependents)).bind_blob(10, sql::le16(r.monitor));
    q.bind_blob(11, sql::le16(r.default_datatype));
    return q.run();
  });
  return ok ? TRUE : fail(ERROR_GEN_FAILURE);
}

HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  VPLAT_FAIL_POINT("AddPrinterW", ERROR_ACCESS_DENIED, nullptr);
  if (pName && *pName) return no_handle(ERROR_INVALID_NAME);
  if (Level != 2) return no_handle(ERROR_INVALID_LEVEL);
  if (!pPrinter) return no_handle(ERROR_INVALID_PARAMETER);
  // Copies the caller's structure into a local one, so the bytes need not be aligned for it. The
  // strings are still the caller's and are copied into the record below.
  PRINTER_INFO_2W in{};
  std::memcpy(&in, pPrinter, sizeof in);
  std::lock_guard g(machine_db_lock());
  sqlite3* d = spl::db();
  if (!d) return no_handle(RPC_S_SERVER_UNAVAILABLE);
  if (!internal::user_is_admin()) return no_handle(ERROR_ACCESS_DENIED);

  PrinterRecord r;
  r.name = wview(in.pPrinterName);
  // A comma would blur the fields of the level 1 description, and a backslash is what separates a
  // server from a printer in a Windows printer name.
  if (r.name.empty() || r.name.find_first_of(u"\\,") != std::u16string::npos)
    return no_handle(ERROR_INVALID_PRINTER_NAME);
  // The lock taken above is held until the insert is done, so the answer still stands when the row
  // is written.
  if (printer_id(d, r.name)) return no_handle(ERROR_PRINTER_ALREADY_EXISTS);
  const auto driver = load_driver(d, wview(in.pDriverName));
  if (!driver) return no_handle(ERROR_UNKNOWN_PRINTER_DRIVER);
  // Keeps the name from the driver record that was found, not the caller's text, as
  // GetPrinterDriverW later uses it to load the driver again.
  r.driver = driver->name;
  r.port = wview(in.pPortName);
  if (r.port.empty()) return no_handle(ERROR_UNKNOWN_PORT);
  // An absent or empty processor, and likewise a datatype below, gets the default. Any other value
  // must equal that default apart from case, so just one of each is accepted.
  r.processor = in.pPrintProcessor && *in.pPrintProcessor ? std::u16string(wview(in.pPrintProcessor))
                                                          : std::u16string(kPrintProcessor);
  if (!equal_nocase(r.processor, kPrintProcessor)) return no_handle(ERROR_UNKNOWN_PRINTPROCESSOR);
  r.datatype = in.pDatatype && *in.pDatatype ? std::u16string(wview(in.pDatatype)) : std::u16string(kRawDatatype);
  if (!equal_nocase(r.datatype, kRawDatatype)) return no_handle(ERROR_INVALID_DATATYPE);
  // No value means the DEVMODE was refused and the call fails. An empty byte array is a valid
  // outcome meaning no defaults, and is stored as NULL below.
  auto dm = devmode_bytes(in.pDevMode);
  if (!dm) return no_handle(ERROR_INVALID_PARAMETER);
  r.devmode = std::move(*dm);
  r.share = wview(in.pShareName);
  r.comment = wview(in.pComment);
  r.location = wview(in.pLocation);
  r.sepfile = wview(in.pSepFile);
  r.parameters = wview(in.pParameters);
  // Every printer this spooler adds is a local one.
  r.attributes = (in.Attributes | PRINTER_ATTRIBUTE_LOCAL) & ~PRINTER_ATTRIBUTE_NETWORK;
  // Zero counts as "not given" and becomes DEF_PRIORITY, whereas 40 stays 40. The default priority
  // on the next line is stored as passed, zero included.
  r.priority = in.Priority ? in.Priority : DEF_PRIORITY;
  r.default_priority = in.DefaultPriority;
  r.start_time = in.StartTime;
  r.until_time = in.UntilTime;

  std::int64_t id = 0;
  const bool ok = db_transaction([&] {
    sql::Stmt q(d,
                "INSERT INTO spl_printers (name, folded, share, port, driver, comment, location, devmode, sepfile, "
                "processor, datatype, parameters, attributes, priority, default_priority, start_time, until_time, "
                "status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, 0)");
    q.bind_blob(1, sql::le16(r.name)).bind_blob(2, sql::folded16(r.name)).bind_blob(3, sql::le16(r.share));
    q.bind_blob(4, sql::le16(r.port)).bind_blob(5, sql::le16(r.driver)).bind_blob(6, sql::le16(r.comment));
    q.bind_blob(7, sql::le16(r.location));
    if (r.devmode.empty())
      q.bind_null(8);
    else
      q.bind_blob(8, r.devmode);
    q.bind_blob(9, sql::le16(r.sepfile)).bind_blob(10, sql::le16(r.processor)).bind_blob(11, sql::le16(r.datatype));
    q.bind_blob(12, sql::le16(r.parameters)).bind(13, r.attributes).bind(14, r.priority);
    q.bind(15, r.default_priority).bind(16, r.start_time).bind(17, r.until_time);
    if (!q.run()) return false;
    // Has to be read straight after the insert on the same connection, because another insert
    // would replace the value. The new handle refers to the printer by this id.
    id = sql::last_rowid(d);
    return true;
  });
  if (!ok) return no_handle(ERROR_GEN_FAILURE);
  // The caller gets an open handle with full access, having passed the administrator check above.
  // DeletePrinter and SetPrinterW test this stored mask and do not repeat that check.
  PrinterHandle st;
  st.printer = id;
  st.access = PRINTER_ALL_ACCESS;
  st.machine = machine_root();
  return add_handle(std::move(st));
}

// Deletes the printer's row and jobs but leaves the handle itself in place. A later GetPrinterW on
// it then finds no row and answers ERROR_PRINTER_DELETED.
BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  VPLAT_FAIL_POINT("DeletePrinter", ERROR_ACCESS_DENIED, FALSE);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(hPrinter, error);
  if (!st) return fail(error);
  if (!(st->access & DELETE)) return fail(ERROR_ACCESS_DENIED);
  sqlite3* d = spl::db();
  // The document being written through this handle is dropped and its job number cleared first, so
  // the handle does not go on referring to a job whose row is about to be deleted.
  st->spool.discard();
  st->job = 0;
  // The printer goes with its data, rights and queue, spool files included.
  const bool ok = db_transaction([&] {
    // Jobs go before the printer, and a failure here ends the transaction callback with false, so
    // the printer's row is not touched.
    if (!remove_jobs_of(d, st->printer)) return false;
    sql::Stmt q(d, "DELETE FROM spl_printers WHERE id = ?1");
    q.bind(1, st->printer);
    return q.run();
  });
  return ok ? TRUE : fail(ERROR_GEN_FAILURE);
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  VPLAT_FAIL_POINT("GetPrinterW", ERROR_INVALID_HANDLE, FALSE);
  if (!pcbNeeded) return fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  // The two levels of defaults are a printer's alone, never listed.
  const std::size_t fixed = Level == 8   ? sizeof(PRINTER_INFO_8W)
                            : Level == 9 ? sizeof(PRINTER_INFO_9W)
                                         : printer_record_size(Level);
  // The needed size was set to zero above, so a caller that fails here or at the handle lookup
  // does not read a stale number.
  if (!fixed) return fail(ERROR_INVALID_LEVEL);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(hPrinter, error);
  if (!st) return fail(error);
  sqlite3* d = spl::db();
  // The row is read on each call, so changes made through other handles show up. A handle can
  // outlive its printer, which is why a missing row gets its own error.
  const auto r = load_printer(d, st->printer);
  if (!r) return fail(ERROR_PRINTER_DELETED);
  const DWORD jobs = job_count(d, r->id);
  auto fill = [&](Packer& p) { fill_printer(p, 0, Level, *r, jobs); };
  return pack_into(pPrinter, cbBuf, pcbNeeded, fixed, fill, &error) ? TRUE : fail(error);
}

// Changes only default DEVMODEs: level 8 sets the printer's and needs administer access, level 9
// sets the current user's and needs use access. The DEVMODE is checked before the lock is taken.
BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  VPLAT_FAIL_POINT("SetPrinterW", ERROR_ACCESS_DENIED, FALSE);
  if (Level != 8 && Level != 9) return fail(ERROR_INVALID_LEVEL);
  if (!pPrinter || Command != 0) return fail(ERROR_INVALID_PARAMETER);
  // Both levels carry only a DEVMODE.
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(pPrinter)->pDevMode;
  auto bytes = devmode_bytes(dm);
  if (!bytes) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(hPrinter, error);
  if (!st) return fail(error);
  sqlite3* d = spl::db();
  if (Level == 9) {
    // The user's own defaults, which only that user's documents start from;
    // none given: the printer's again.
    if (!(st->access & PRINTER_ACCESS_USE)) return fail(ERROR_ACCESS_DENIED);
    sql::Stmt q(d, bytes->empty() ? "DELETE FROM spl_user_devmodes WHERE printer = ?1 AND user = ?2"
                                  : "INSERT OR REPLACE INTO spl_user_devmodes (printer, user, devmode) "
                                    "VALUES (?1, ?2, ?3)");
    // The third parameter exists only in the INSERT text, so it is bound only when there are bytes
    // to store.
    q.bind(1, st->printer).bind_blob(2, user_key());
    if (!bytes->empty()) q.bind_blob(3, *bytes);
    return q.run() ? TRUE : fail(ERROR_GEN_FAILURE);
  }
  if (!(st->access & PRINTER_ACCESS_ADMINISTER)) return fail(ERROR_ACCESS_DENIED);
  sql::Stmt q(d, "UPDATE spl_printers SET devmode = ?1 WHERE id = ?2");
  // An empty DEVMODE clears the printer's defaults by writing NULL, the same form AddPrinterW uses
  // for a printer added without one.
  if (bytes->empty())
    q.bind_null(1);
  else
    q.bind_blob(1, *bytes);
  q.bind(2, st->printer);
  return q.run() ? TRUE : fail(ERROR_GEN_FAILURE);
}

// Collects the records first and packs them afterwards, since the total size depends on how many
// printers were loaded. Flags that ask for neither local nor named printers give an empty list and
// success, not an error.
BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
  VPLAT_FAIL_POINT("EnumPrintersW", RPC_S_SERVER_UNAVAILABLE, FALSE);
  if (!pcbNeeded || !pcReturned) return fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  *pcReturned = 0;
  const std::size_t size = printer_record_size(Level);
  if (!size) return fail(ERROR_INVALID_LEVEL);
  std::lock_guard g(machine_db_lock());
  sqlite3* d = spl::db();
  if (!d) return fail(RPC_S_SERVER_UNAVAILABLE);
  // Only this machine's own printers exist; a server name must be this machine's.
  if (Name && *Name && !equal_nocase(wview(Name), machine_name())) return fail(ERROR_INVALID_NAME);
  std::vector<PrinterRecord> list;
  std::vector<DWORD> jobs;
  if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
    sql::Stmt q(d, "SELECT id FROM spl_printers ORDER BY id");
    while (q.row())
      if (auto r = load_printer(d, q.i64(0))) {
        // The count is pushed before the record is moved from, and both are pushed together, so
        // jobs[i] always belongs to list[i].
        jobs.push_back(job_count(d, r->id));
        list.push_back(std::move(*r));
      }
  }
  // The fixed-size records form an array at the start of the buffer, as callers index it: with
  // three printers they sit at 0, size and 2 * size.
  auto fill = [&](Packer& p) {
    for (std::size_t i = 0; i < list.size(); ++i) fill_printer(p, i * size, Level, list[i], jobs[i]);
  };
  DWORD error = 0;
  // The returned count stays zero if packing fails, so the caller does not read records from a
  // buffer that was not filled.
  if (!pack_into(pPrinterEnum, cbBuf, pcbNeeded, size * list.size(), fill, &error)) {
    if (list.empty()) return TRUE;  // nothing to give needs no buffer
    return fail(error);
  }
  *pcReturned = static_cast<DWORD>(list.size());
  return TRUE;
}

// Goes from the handle to the printer's row and from its driver name to the driver record. A
// printer that has been deleted and a driver that is missing both end in
// ERROR_UNKNOWN_PRINTER_DRIVER.
BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded) {
  VPLAT_FAIL_POINT("GetPrinterDriverW", ERROR_INVALID_HANDLE, FALSE);
  if (!pcbNeeded) return fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  const std::size_t fixed = driver_record_size(Level);
  if (!fixed) return fail(ERROR_INVALID_LEVEL);
  if (pEnvironment && *pEnvironment && !equal_nocase(wview(pEnvironment), kEnvironment))
    return fail(ERROR_INVALID_ENVIRONMENT);
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  PrinterHandle* st = find_handle(hPrinter, error);
  if (!st) return fail(error);
  sqlite3* d = spl::db();
  const auto printer = load_printer(d, st->printer);
  const auto driver = printer ? load_driver(d, printer->driver) : std::nullopt;
  if (!driver) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  auto fill = [&](Packer& p) { fill_driver(p, Level, *driver); };
  return pack_into(pDriverInfo, cbBuf, pcbNeeded, fixed, fill, &error) ? TRUE : fail(error);
}

// Gives the staging directory, not the one drivers run from: an installer copies its files there,
// and AddPrinterDriverW then moves the required ones. It needs neither lock nor database, as the
// path comes from a constant.
BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded) {
  VPLAT_FAIL_POINT("GetPrinterDriverDirectoryW", ERROR_UNKNOWN_PRINTER_DRIVER, FALSE);
  if (!pcbNeeded) return fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  if (pName && *pName) return fail(ERROR_INVALID_NAME);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  if (pEnvironment && *pEnvironment && !equal_nocase(wview(pEnvironment), kEnvironment))
    return fail(ERROR_INVALID_ENVIRONMENT);
  const std::u16string dir = staging_directory();
  // The size is in bytes and includes the final null: a path of 10 characters needs (10 + 1) * 2 =
  // 22. It is reported before the buffer is checked, so a first call with no buffer learns how
  // much to allocate.
  const DWORD size = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
  *pcbNeeded = size;
  if (!pDriverDirectory || cbBuf < size) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(pDriverDirectory, dir.c_str(), size);
  return TRUE;
}

}  // extern "C"
