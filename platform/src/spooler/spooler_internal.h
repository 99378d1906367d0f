// Shared inside the spooler: its tables, printer handles, the records it keeps,
// and the packing of records into callers' buffers.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kernel/sql.h"
#include "vplat/spooler.h"

namespace vplat::spl {

constexpr std::u16string_view kEnvironment = u"Windows x64";
constexpr std::u16string_view kPrintProcessor = u"winprint";
constexpr std::u16string_view kRawDatatype = u"RAW";
constexpr std::u16string_view kDriverDataKey = u"PrinterDriverData";

// The spooler's tables, made on first use. Null when no machine is open. The
// caller holds machine_db_lock().
sqlite3* db();

// Sets the last error and answers FALSE, as the spooler's calls fail.
inline BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// ---------------------------------------------------------------- handles

// A spool file being written, closed with its owner. Small writes gather in
// a buffer: the kernel takes a quarter megabyte at a time for much less than
// the same bytes in the few tens of kilobytes a driver hands over.
class SpoolFile {
 public:
  SpoolFile() = default;
  explicit SpoolFile(int fd) : fd_(fd) {}
  ~SpoolFile();
  SpoolFile(SpoolFile&& o) noexcept
      : fd_(o.fd_), size_(o.size_), failed_(o.failed_), buffer_(std::move(o.buffer_)) {
    o.fd_ = -1;
  }
  SpoolFile& operator=(SpoolFile&& o) noexcept;
  bool is_open() const { return fd_ >= 0; }
  // Marks the file as spooled by this process (a lock of the host that goes
  // with the file's close or with the process); false when another holds it.
  bool hold();
  // Takes all of `data`, or what of it fits below `limit` bytes of file (a
  // full spool disk); answers the bytes taken, none once the file failed.
  std::size_t write(std::span<const std::uint8_t> data, std::uint64_t limit = UINT64_MAX);
  // Hands what the buffer holds to the file (at the end of each page, so
  // that others see whole pages); false when the file failed.
  bool flush();
  // Bytes taken so far.
  std::uint64_t size() const { return size_; }
  // Flushes and closes; false when the bytes could not be kept.
  bool close();
  // Closes without the buffered bytes, for a job that is thrown away.
  void discard();

 private:
  static constexpr std::size_t kBuffer = std::size_t{1} << 18;
  bool put(const std::uint8_t* data, std::size_t n);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool failed_ = false;
  std::vector<std::uint8_t> buffer_;
};

// What a printer handle knows: its printer (or the print server), its rights,
// its defaults, and the job it spools.
struct PrinterHandle {
  bool server = false;
  std::int64_t printer = 0;
  ACCESS_MASK access = 0;
  std::u16string datatype;            // from the defaults; empty: the printer's
  std::vector<std::uint8_t> devmode;  // from the defaults; empty: the printer's
  std::filesystem::path machine;      // the machine it was opened on
  // The machine generation under which `machine` was last found open.
  std::uint64_t machine_seen = 0;
  DWORD job = 0;
  SpoolFile spool;
  bool in_page = false;
  // The database's mark when the printer was last found there: every write
  // of a job asks for the handle again, and a found handle's mark is the
  // one of that look.
  std::uint64_t printer_seen = 0;
  // The job's spool disk limit as read under the mark `limit_seen`: a write
  // reads it again only when the database changed.
  std::uint64_t spool_limit = UINT64_MAX;
  std::uint64_t limit_seen = 0;
  // The sizes of the job's WritePrinter calls (kept beyond the handle, for
  // tests); guarded by machine_db_lock().
  std::shared_ptr<std::vector<DWORD>> write_sizes;
};

// The handle's state, or null with the error for the caller (no machine, not a
// handle, a printer handle whose printer is gone). `printer_only` refuses the
// print server's handle.
PrinterHandle* find_handle(HANDLE h, DWORD& error, bool printer_only = true);
HANDLE add_handle(PrinterHandle&& state);
bool remove_handle(HANDLE h);
// The handle of this process spooling `job` on the current machine, or null.
PrinterHandle* handle_of_job(DWORD job);

// Ends the job of a handle, keeping what was written; false when the spool
// file could not be finished.
bool end_job(sqlite3* db, PrinterHandle& h);

// Removes the unfinished jobs whose spooling process is gone (killed, or
// ended without ending its job), with their spool files, as the platform's
// spooler does when it starts. A process spooling a job holds a lock on its
// spool file, which goes with the process.
void remove_abandoned_jobs(sqlite3* db);

// ---------------------------------------------------------------- users and machine

// The current user as the spooler's tables key users.
std::vector<std::uint8_t> user_key();
// The rights of the current user on a printer.
ACCESS_MASK granted_rights(sqlite3* db, std::int64_t printer);
// "\\NAME" of this machine, as jobs carry it.
std::u16string machine_name();

// ---------------------------------------------------------------- records

struct PrinterRecord {
  std::int64_t id = 0;
  std::u16string name, share, port, driver, comment, location, sepfile, processor, datatype, parameters;
  std::vector<std::uint8_t> devmode;       // the printer's own (level 8); empty: none
  std::vector<std::uint8_t> user_devmode;  // the current user's own (level 9); empty: none
  DWORD attributes = 0, priority = 0, default_priority = 0, start_time = 0, until_time = 0, status = 0;

  // The DEVMODE the current user's documents start from: the user's own,
  // else the printer's.
  const std::vector<std::uint8_t>& user_defaults() const { return user_devmode.empty() ? devmode : user_devmode; }
};

struct DriverRecord {
  DWORD version = 3;
  std::u16string name, environment, driver_path, data_file, config_file, help_file, monitor, default_datatype;
  std::vector<std::u16string> dependent_files;
};

std::optional<PrinterRecord> load_printer(sqlite3* db, std::int64_t id);
std::optional<std::int64_t> printer_id(sqlite3* db, std::u16string_view name);
std::optional<DriverRecord> load_driver(sqlite3* db, std::u16string_view name);
DWORD job_count(sqlite3* db, std::int64_t printer);

// A caller's DEVMODE as the bytes it covers (public part and driver part);
// nullopt when its sizes cannot be a DEVMODE.
std::optional<std::vector<std::uint8_t>> devmode_bytes(const DEVMODEW* dm);

// ---------------------------------------------------------------- packing

// Lays records out the platform's way: the fixed records at the start of the
// buffer, their strings and blobs behind them. Without a buffer it only counts,
// so one fill function sizes and then writes.
class Packer {
 public:
  Packer(LPBYTE buf, std::size_t fixed) : buf_(buf), used_(fixed) {}

  std::size_t size() const { return used_; }
  bool writing() const { return buf_ != nullptr; }

  LPWSTR str(std::u16string_view s) {
    LPBYTE p = place(s.size() * 2 + 2, 2);
    if (p) {
      std::memcpy(p, s.data(), s.size() * 2);
      std::memset(p + s.size() * 2, 0, 2);
    }
    return reinterpret_cast<LPWSTR>(p);
  }
  // Names separated by NULs, ended by an empty name; null when there are none.
  LPWSTR multi(const std::vector<std::u16string>& list) {
    if (list.empty()) return nullptr;
    std::u16string joined;
    for (const auto& s : list) {
      joined += s;
      joined += u'\0';
    }
    return str(joined);
  }
  LPBYTE bytes(std::span<const std::uint8_t> b, std::size_t align) {
    LPBYTE p = place(b.size(), align);
    if (p && !b.empty()) std::memcpy(p, b.data(), b.size());
    return p;
  }
  LPDEVMODEW devmode(std::span<const std::uint8_t> dm) {
    return dm.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(bytes(dm, 8));
  }
  // Writes a fixed record at its offset.
  template <typename T>
  void put(std::size_t offset, const T& rec) {
    if (buf_) std::memcpy(buf_ + offset, &rec, sizeof rec);
  }

 private:
  LPBYTE place(std::size_t n, std::size_t align) {
    used_ = (used_ + align - 1) / align * align;
    LPBYTE p = buf_ ? buf_ + used_ : nullptr;
    used_ += n;
    return p;
  }

  LPBYTE buf_;
  std::size_t used_;
};

// Sizes the records of `fill`, then writes them when `buf` holds `cb` bytes
// enough; otherwise ERROR_INSUFFICIENT_BUFFER with the size in *needed.
template <typename Fill>
bool pack_into(LPBYTE buf, DWORD cb, LPDWORD needed, std::size_t fixed, Fill&& fill, DWORD* error) {
  Packer count(nullptr, fixed);
  fill(count);
  const std::size_t size = count.size();
  *needed = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
  if (!buf || size > cb) {
    *error = ERROR_INSUFFICIENT_BUFFER;
    return false;
  }
  Packer write(buf, fixed);
  fill(write);
  return true;
}

}  // namespace vplat::spl
