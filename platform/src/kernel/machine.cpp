// The machine root: its directories, its database and its system facts.
#include "vplat/machine.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "kernel/codepage_tables.h"
#include "kernel/sql.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel/codepage.h"

namespace fs = std::filesystem;

namespace vplat {
namespace {

constexpr int kBusyTimeoutMs = 60000;

std::atomic<std::uint64_t> g_generation{1};

// Prepared statements of the open connection kept for reuse, by their text;
// a few dozen texts are all the stand-in runs, so the cache has a bound only
// against texts made on the fly.
constexpr std::size_t kMaxKeptStatements = 128;

// The header of the database's write-ahead log index: every commit of any
// process writes it anew (its change counter, frame count, salts and
// checksum), a second copy first, then the first.
constexpr std::size_t kLogHeaderSize = 48;
using LogHeader = std::array<unsigned char, kLogHeaderSize>;

struct Machine {
  fs::path root;
  sqlite3* db = nullptr;
  std::uint64_t opening = 0;  // this opening's number
  int tx_depth = 0;
  bool tx_failed = false;
  std::unordered_map<std::string, sqlite3_stmt*> statements;
  // The log header last seen, and the mark it was given.
  std::optional<LogHeader> seen_header;
  std::uint64_t mark = 0;
  // Facts read under `facts_mark`; a missing fact is kept as nullopt.
  std::unordered_map<std::string, std::optional<std::string>> facts;
  std::uint64_t facts_mark = 0;
  // The connection's main database file, asked for once: a mark is taken on
  // every spooler write.
  sqlite3_file* main_file = nullptr;
};

// Marks are never given twice, over all machines this process opens.
std::uint64_t g_last_mark = 0;
std::uint64_t g_openings = 0;

std::recursive_mutex& lock() {
  static std::recursive_mutex m;
  return m;
}

Machine& machine() {
  static Machine m;
  return m;
}

bool exec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    if (error) *error = msg ? msg : "sqlite error";
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// Drops the directory listings that path lookups keep (defined with them).
void forget_listings();

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS facts (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

}  // namespace

HostFileLock::HostFileLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
  int r = -1;
  while (fd_ >= 0 && (r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
  }
  held_ = fd_ >= 0 && r == 0;
}

HostFileLock::~HostFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool open_machine(const fs::path& root, std::string* error) {
  std::lock_guard g(lock());
  close_machine();
  std::error_code ec;
  fs::create_directories(root / "drive_c", ec);
  if (ec) {
    if (error) *error = "cannot create " + (root / "drive_c").string() + ": " + ec.message();
    return false;
  }
  fs::path canonical = fs::canonical(root, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  for (std::u16string_view dir : {kSystemDirectory, kDriverDirectory, kSpoolDirectory}) {
    // c:\windows\... -> drive_c/windows/...
    std::string rel = to_utf8(dir.substr(3));
    for (char& c : rel)
      if (c == '\\') c = '/';
    fs::create_directories(canonical / "drive_c" / rel, ec);
  }
  // Processes opening one machine at once set it up one at a time: the
  // first turns the journal to WAL and makes the tables, which SQLite may
  // refuse at once, past its busy timeout, to a second doing the same.
  const HostFileLock setup(canonical / "machine.lock");
  if (!setup.held()) {
    if (error) *error = "cannot lock " + (canonical / "machine.lock").string() + ": " + std::strerror(errno);
    return false;
  }
  sqlite3* db = nullptr;
  const fs::path db_path = canonical / "machine.db";
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (error) *error = "cannot open " + db_path.string() + ": " + (db ? sqlite3_errmsg(db) : "no memory");
    sqlite3_close(db);
    return false;
  }
  // The platform's registry and spooler never refuse a call because another
  // process is busy with them: a loaded machine may keep a writer off the CPU
  // for seconds.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", error) ||
      !exec(db, kSchema, error)) {
    sqlite3_close(db);
    return false;
  }
  machine().root = canonical;
  machine().db = db;
  machine().main_file = nullptr;
  machine().opening = ++g_openings;
  machine().seen_header.reset();
  machine().facts.clear();
  ++g_generation;
  return true;
}

bool ensure_machine() {
  std::lock_guard g(lock());
  if (machine().db) return true;
  const char* env = std::getenv(kMachineRootEnv);
  if (!env || !*env) return false;
  return open_machine(env);
}

void close_machine() {
  std::lock_guard g(lock());
  for (auto& [text, st] : machine().statements) sqlite3_finalize(st);
  machine().statements.clear();
  // A statement still borrowed (a caller on another thread) keeps the
  // connection until it is returned, which finalizes it: the connection is
  // not left open for good, and its address is not taken by the next one
  // while a statement of it is out.
  if (machine().db) sqlite3_close_v2(machine().db);
  machine() = Machine{};
  forget_listings();
  ++g_generation;
}

bool machine_is_open() {
  std::lock_guard g(lock());
  return machine().db != nullptr;
}

fs::path machine_root() {
  std::lock_guard g(lock());
  return machine().root;
}

sqlite3* machine_db() {
  std::lock_guard g(lock());
  ensure_machine();
  return machine().db;
}

std::recursive_mutex& machine_db_lock() { return lock(); }

bool db_transaction(const std::function<bool()>& body) {
  std::lock_guard g(lock());
  Machine& m = machine();
  if (!m.db && !ensure_machine()) return false;
  const bool outer = m.tx_depth == 0;
  if (outer) {
    // A read still open on the connection would pin an older snapshot, and
    // SQLite refuses a write from it at once, without the busy wait, whenever
    // another process has written since: every read ends before a write.
    for (sqlite3_stmt* st = sqlite3_next_stmt(m.db, nullptr); st; st = sqlite3_next_stmt(m.db, st))
      assert(!sqlite3_stmt_busy(st) && "a statement is still reading when a write starts");
    if (!exec(m.db, "BEGIN IMMEDIATE", nullptr)) return false;
    m.tx_failed = false;
  }
  ++m.tx_depth;
  bool ok = false;
  try {
    ok = body();
  } catch (...) {
    ok = false;
  }
  --m.tx_depth;
  if (!ok) m.tx_failed = true;
  if (outer) {
    if (m.tx_failed) {
      exec(m.db, "ROLLBACK", nullptr);
      return false;
    }
    if (!exec(m.db, "COMMIT", nullptr)) return false;
    // The store changed and the caller goes on: a place a test may kill at.
    stop_point("store_committed");
    return true;
  }
  return ok;
}

// Facts are read often (the OS version on every text call, the spool disk's
// limit on every write): kept while the database is unchanged.
std::optional<std::string> machine_fact(std::string_view key) {
  std::lock_guard g(lock());
  sqlite3* db = machine_db();
  Machine& m = machine();
  const std::uint64_t mark = db ? sql::database_mark() : 0;
  if (db && mark == m.facts_mark)
    if (auto it = m.facts.find(std::string(key)); it != m.facts.end()) return it->second;
  sql::Stmt st(db, "SELECT value FROM facts WHERE key = ?1");
  if (!st.ok()) return std::nullopt;
  std::optional<std::string> value;
  const int rc = st.bind_text(1, key).step();
  if (rc == SQLITE_ROW) value = st.text(0);
  else if (rc != SQLITE_DONE) return std::nullopt;  // not read is not known missing: not kept
  if (m.facts_mark != mark) {
    m.facts.clear();
    m.facts_mark = mark;
  }
  m.facts.emplace(std::string(key), value);
  return value;
}

bool set_machine_fact(std::string_view key, std::string_view value) {
  std::lock_guard g(lock());
  sql::Stmt st(machine_db(), "INSERT OR REPLACE INTO facts(key, value) VALUES(?1, ?2)");
  if (!st.ok()) return false;
  const bool ok = st.bind_text(1, key).bind_text(2, value).run();
  ++g_generation;
  return ok;
}

namespace sql {

namespace {

// The log index header as SQLite keeps it in the memory it shares between
// processes, read as SQLite's own readers read it: both copies, which agree
// unless a commit is writing them. False when the connection has no log
// index mapped, or it is being written.
bool read_log_header(Machine& m, LogHeader& out) {
  if (!m.main_file && sqlite3_file_control(m.db, "main", SQLITE_FCNTL_FILE_POINTER, &m.main_file) != SQLITE_OK)
    m.main_file = nullptr;
  sqlite3_file* file = m.main_file;
  if (!file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap) return false;
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || !region) return false;
  const auto* p = static_cast<const volatile unsigned char*>(region);
  LogHeader first, second;
  for (std::size_t i = 0; i < kLogHeaderSize; ++i) first[i] = p[i];
  std::atomic_thread_fence(std::memory_order_acquire);
  for (std::size_t i = 0; i < kLogHeaderSize; ++i) second[i] = p[kLogHeaderSize + i];
  constexpr std::size_t kIsInit = 12;
  if (first != second || first[kIsInit] != 1) return false;
  out = first;
  return true;
}

}  // namespace

std::uint64_t machine_opening() {
  std::lock_guard g(lock());
  return machine().opening;
}

std::uint64_t database_mark() {
  std::lock_guard g(lock());
  Machine& m = machine();
  LogHeader now;
  if (!m.db || m.tx_depth > 0 || !read_log_header(m, now)) {
    m.seen_header.reset();
    return m.mark = ++g_last_mark;
  }
  if (m.seen_header != now) {
    m.seen_header = now;
    m.mark = ++g_last_mark;
  }
  return m.mark;
}

sqlite3_stmt* borrow_statement(sqlite3* db, const char* text) {
  std::lock_guard g(lock());
  Machine& m = machine();
  if (db == m.db) {
    if (auto it = m.statements.find(text); it != m.statements.end() && it->second) {
      sqlite3_stmt* st = it->second;
      it->second = nullptr;  // in use until it comes back
      return st;
    }
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, text, -1, db == m.db ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return st;
}

void return_statement(sqlite3* db, const char* text, sqlite3_stmt* st) {
  std::lock_guard g(lock());
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  Machine& m = machine();
  // A statement of a connection closed meanwhile, a second one of a text, or
  // one beyond the bound goes.
  if (db == m.db) {
    auto it = m.statements.find(text);
    if (it != m.statements.end() && !it->second) {
      it->second = st;
      return;
    }
    if (it == m.statements.end() && m.statements.size() < kMaxKeptStatements) {
      m.statements.emplace(text, st);
      return;
    }
  }
  sqlite3_finalize(st);
}

}  // namespace sql

std::uint64_t machine_generation() { return g_generation.load(); }

std::string current_user_name() {
  auto name = machine_fact("UserName");
  return name && !name->empty() ? *name : std::string("User");
}

// ---------------------------------------------------------------- text

std::string to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string from_utf8(std::string_view s) {
  // The same decoder as MultiByteToWideChar's for UTF-8: U+FFFD for each
  // maximal ill-formed subpart.
  std::u16string out;
  out.reserve(s.size());
  internal::decode(CP_UTF8, s, false, out);
  return out;
}

namespace {
char16_t fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}
}  // namespace

std::u16string fold_case(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = fold(c);
  return out;
}

bool equal_nocase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// ---------------------------------------------------------------- paths

namespace {

// The names of the directories that lookups looked through, kept so that a
// path named in another case is found without listing its directories again.
// Other processes of the machine create, rename and delete names, so a kept
// listing is used only while its directory still has the change time it was
// listed at. File systems stamp changes with a clock that moves in ticks: a
// listing is kept only when its directory had last changed in an earlier tick
// than the listing began, so that any later change gets another time.
class DirectoryListings {
 public:
  // The name in `dir` that `name` (folded: `folded`) means: the name itself
  // when it is there, else the first that equals it without regard to case.
  std::optional<std::string> find(const fs::path& dir, const std::string& name, const std::u16string& folded) {
    struct timespec began {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    std::lock_guard g(m_);
    auto it = kept_.find(dir.native());
    if (it == kept_.end() || !same_change(it->second.st, st)) {
      Listing fresh;
      if (!list(dir, fresh)) {
        if (it != kept_.end()) kept_.erase(it);
        return std::nullopt;
      }
      fresh.st = st;
      if (!(earlier(st.st_mtim, began) && earlier(st.st_ctim, began))) return fresh.lookup(name, folded);
      if (it == kept_.end()) {
        if (kept_.size() >= kMaxDirectories) kept_.clear();
        it = kept_.emplace(dir.native(), std::move(fresh)).first;
      } else {
        it->second = std::move(fresh);
      }
    }
    return it->second.lookup(name, folded);
  }

  void clear() {
    std::lock_guard g(m_);
    kept_.clear();
  }

 private:
  // A bound against machines of very many directories.
  static constexpr std::size_t kMaxDirectories = 512;

  struct Listing {
    struct stat st {};
    std::unordered_set<std::string> names;
    std::unordered_map<std::u16string, std::string> by_folded;  // the first name of each folded name

    std::optional<std::string> lookup(const std::string& name, const std::u16string& folded) const {
      if (names.count(name)) return name;
      if (auto f = by_folded.find(folded); f != by_folded.end()) return f->second;
      return std::nullopt;
    }
  };

  static bool list(const fs::path& dir, Listing& out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      out.by_folded.emplace(fold_case(from_utf8(name)), name);
      out.names.insert(name);
    }
    ::closedir(d);
    return true;
  }

  static bool same_change(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
  }

  static bool earlier(const struct timespec& t, const struct timespec& than) {
    return t.tv_sec < than.tv_sec || (t.tv_sec == than.tv_sec && t.tv_nsec < than.tv_nsec);
  }

  std::mutex m_;
  std::unordered_map<std::string, Listing> kept_;
};

DirectoryListings& listings() {
  static auto* l = new DirectoryListings;
  return *l;
}

void forget_listings() { listings().clear(); }

}  // namespace

std::optional<fs::path> map_path(std::u16string_view win) {
  const fs::path root = machine_root();
  if (root.empty() || win.empty()) return std::nullopt;
  if (win.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  if (win[0] == u'/') return std::nullopt;  // a host path, never the machine's
  char16_t drive = u'c';
  std::u16string_view rest = win;
  if (win.size() >= 2 && win[1] == u':') {
    const char16_t d = win[0];
    if (!((d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z'))) return std::nullopt;
    drive = static_cast<char16_t>(d | 0x20);
    rest = win.substr(2);
  } else if (win.size() >= 2 && (win[0] == u'\\') && (win[1] == u'\\' || win[1] == u'/')) {
    return std::nullopt;  // UNC and device paths
  }
  if (rest.find(u':') != std::u16string_view::npos) return std::nullopt;

  std::vector<std::u16string> parts;
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && rest[j] != u'\\' && rest[j] != u'/') ++j;
    std::u16string_view comp = rest.substr(i, j - i);
    if (comp.empty() || comp == u".") {
      // separators repeat and "." stays
    } else if (comp == u"..") {
      if (parts.empty()) return std::nullopt;  // above the drive's root
      parts.pop_back();
    } else {
      // The platform drops trailing dots and blanks of a name; a name of only
      // dots is refused rather than guessed at.
      std::size_t end = comp.size();
      while (end > 0 && (comp[end - 1] == u'.' || comp[end - 1] == u' ')) --end;
      if (end == 0) return std::nullopt;
      parts.emplace_back(comp.substr(0, end));
    }
    i = j + 1;
  }

  fs::path host = root / (std::string("drive_") + static_cast<char>(drive));
  std::vector<std::string> names;
  names.reserve(parts.size());
  for (const auto& comp : parts) {
    names.push_back(to_utf8(comp));
    if (names.back().find('\0') != std::string::npos) return std::nullopt;
  }
  // Most callers name a path as it is stored: one stat answers them.
  fs::path literal = host;
  for (const auto& name : names) literal /= name;
  struct stat st {};
  if (names.empty() || ::stat(literal.c_str(), &st) == 0) return literal;

  bool exists = true;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (exists) {
      if (auto entry = listings().find(host, names[k], fold_case(parts[k]))) {
        host /= *entry;
        continue;
      }
      exists = false;
    }
    host /= names[k];
  }
  return host;
}

std::optional<std::u16string> windows_path_of(const fs::path& host_path) {
  const fs::path root = machine_root();
  if (root.empty()) return std::nullopt;
  const fs::path norm = host_path.lexically_normal();
  const fs::path rel = norm.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  auto it = rel.begin();
  const std::string first = it->string();
  if (first.size() != 7 || first.rfind("drive_", 0) != 0) return std::nullopt;
  std::u16string out;
  out += static_cast<char16_t>(first[6]);
  out += u":";
  ++it;
  if (it == rel.end()) return out + u"\\";
  for (; it != rel.end(); ++it) {
    if (it->empty()) continue;
    out += u"\\";
    out += from_utf8(it->string());
  }
  return out;
}

}  // namespace vplat
