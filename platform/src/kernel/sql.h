// A small owner of prepared SQLite statements for the stand-in's own tables,
// and the text forms its tables keep names in.
//
// Names (keys, values, printers, forms) are kept as UTF-16LE blobs, so any
// name the platform accepts survives unchanged, with a second, case-folded
// column in big-endian UTF-16: compared as bytes, big-endian blobs sort in the
// platform's order of upper-cased code units.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/machine.h"

namespace vplat::sql {

// Statements are prepared once for the machine's connection and kept, one
// per text (a statement in use by another Stmt of the same text gets one of
// its own): the stand-in runs a few statements very often. Null when the text
// does not prepare. A returned statement is reset with its bindings cleared.
sqlite3_stmt* borrow_statement(sqlite3* db, const char* text);
void return_statement(sqlite3* db, const char* text, sqlite3_stmt* st);

class Stmt {
 public:
  Stmt(sqlite3* db, const char* text) : db_(db), text_(text) { st_ = db ? borrow_statement(db, text) : nullptr; }
  ~Stmt() {
    if (st_) return_statement(db_, text_, st_);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return st_ != nullptr; }

  Stmt& bind(int i, std::int64_t v) {
    if (st_) sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Stmt& bind_null(int i) {
    if (st_) sqlite3_bind_null(st_, i);
    return *this;
  }
  // An empty blob stays an empty blob (not NULL).
  Stmt& bind_blob(int i, std::span<const std::uint8_t> b) {
    if (!st_) return *this;
    if (b.empty())
      sqlite3_bind_zeroblob(st_, i, 0);
    else
      sqlite3_bind_blob64(st_, i, b.data(), b.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& bind_text(int i, std::string_view s) {
    if (st_) sqlite3_bind_text64(st_, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return st_ ? sqlite3_step(st_) : SQLITE_MISUSE; }
  bool row() { return step() == SQLITE_ROW; }
  // Runs a statement that returns no rows; true when it completed.
  bool run() { return step() == SQLITE_DONE; }
  // The rows the last statement run on the connection changed.
  int changes() const { return db_ ? sqlite3_changes(db_) : 0; }
  void reset() {
    if (st_) {
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
    }
  }

  bool is_null(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
  std::int64_t i64(int col) const { return sqlite3_column_int64(st_, col); }
  std::vector<std::uint8_t> blob(int col) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st_, col));
    const int n = sqlite3_column_bytes(st_, col);
    return p && n > 0 ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
  }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
  }

 private:
  sqlite3* db_;
  const char* text_;
  sqlite3_stmt* st_ = nullptr;
};

// A mark of the machine database as every process sees it: two equal marks
// mean that no process committed anything in between, so what was read
// under the first still holds. Taken before the read it vouches for. Inside
// a transaction of this process, or when the database cannot tell, every
// mark is a new one.
std::uint64_t database_mark();

inline bool exec(sqlite3* db, const char* text) {
  return db && sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The machine database with a part's tables made: `schema` (CREATE ... IF NOT
// EXISTS statements) runs once for each machine opened. Null when no machine is
// open or the tables cannot be made. The caller holds machine_db_lock().
class Schema {
 public:
  // `started` runs once the tables are there for a machine newly opened by
  // this process (a room's start, as a service starts).
  explicit Schema(const char* text, void (*started)(sqlite3*) = nullptr) : text_(text), started_(started) {}
  sqlite3* db() {
    sqlite3* db = machine_db();
    if (!db) return nullptr;
    // The root is compared only after a machine was opened or closed: a
    // copy and compare of the path on every call cost the spooler's writes
    // much of their time.
    const std::uint64_t generation = machine_generation();
    if (db == done_db_ && generation == done_generation_) return db;
    const std::filesystem::path root = machine_root();
    if (db != done_db_ || root != done_root_) {
      if (!exec(db, text_)) return nullptr;
      done_db_ = db;
      done_root_ = root;
      if (started_) started_(db);
    }
    done_generation_ = generation;
    return db;
  }

 private:
  const char* text_;
  void (*started_)(sqlite3*);
  sqlite3* done_db_ = nullptr;
  std::filesystem::path done_root_;
  std::uint64_t done_generation_ = 0;
};

// The time stamps the tables keep: FILETIME ticks (100 ns since 1601, UTC).
inline std::int64_t filetime_now() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 + 116444736000000000LL;
}

inline std::int64_t last_rowid(sqlite3* db) { return sqlite3_last_insert_rowid(db); }

// UTF-16 text as the little-endian bytes the tables keep.
inline std::vector<std::uint8_t> le16(std::u16string_view s) {
  std::vector<std::uint8_t> out;
  out.reserve(s.size() * 2);
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// The case-folded key of a name: upper-cased, big-endian.
inline std::vector<std::uint8_t> folded16(std::u16string_view s) {
  const std::u16string f = fold_case(s);
  std::vector<std::uint8_t> out;
  out.reserve(f.size() * 2);
  for (char16_t c : f) {
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
  }
  return out;
}

// Text of a column written by le16(); an odd trailing byte is dropped.
inline std::u16string u16_column(const Stmt& st, int col) {
  const std::vector<std::uint8_t> b = st.blob(col);
  std::u16string out(b.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return out;
}
inline std::optional<std::u16string> opt_u16_column(const Stmt& st, int col) {
  if (st.is_null(col)) return std::nullopt;
  return u16_column(st, col);
}

// Binds a text that may be absent (a null pointer of the caller) as NULL.
inline Stmt& bind_opt_u16(Stmt& st, int i, const std::optional<std::u16string>& s) {
  return s ? st.bind_blob(i, le16(*s)) : st.bind_null(i);
}

}  // namespace vplat::sql
