#include "shelf/store.h"

#include "dos/system.h"
#include "host/hostpaths.h"

namespace shelf {

extern const char kSchema[];  // schema.sql, made into a string by the build

namespace {

constexpr int64_t kApplicationId = 1146506067;  // "DVKS"
// Readers wait this long for the writer's commit rather than fail.
constexpr int kBusyMillis = 30000;

std::optional<std::string> nonempty(const char* var) {
  auto v = platform::envvar(var);
  if (v && v->empty()) return std::nullopt;
  return v;
}

// One integer a PRAGMA answers; none with the connection's error.
std::optional<int64_t> pragma(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return std::nullopt;
  std::optional<int64_t> v;
  if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return v;
}

}  // namespace

std::string shelfpath(const std::optional<std::string>& option, std::string& problem) {
  if (option) return *option;
  if (auto v = nonempty("DORNAVIK_SHELF")) return *v;
  // XDG wants an absolute path; a relative one is ignored as unset.
  if (auto v = nonempty("XDG_DATA_HOME"); v && (*v)[0] == '/') return *v + "/dornavik/shelf.db";
  if (auto home = nonempty("HOME")) return *home + "/.local/share/dornavik/shelf.db";
  problem = "no shelf: HOME is not set (name one with --shelf FILE or DORNAVIK_SHELF)";
  return {};
}

std::unique_ptr<Store> Store::open(const std::string& path, Access access, std::string& problem,
                                   bool* missing) {
  if (missing) *missing = false;
  platform::PathInfo info = platform::pathinfo(path);
  if (info.kind == platform::PathKind::unreadable) {
    problem = "shelf " + path + " cannot be opened: " + info.problem;
    return nullptr;
  }
  bool exists = info.kind != platform::PathKind::missing;
  if (info.kind == platform::PathKind::folder) {
    problem = "shelf " + path + " is a folder";
    return nullptr;
  }
  int flags = SQLITE_OPEN_NOMUTEX;
  if (!exists) {
    if (access == Access::read) {
      if (missing) *missing = true;
      problem = "no shelf at " + path;
      return nullptr;
    }
    std::string why;
    if (!platform::makeparents(path, why)) {
      problem = "shelf " + path + " cannot be made: " + why;
      return nullptr;
    }
    flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  } else {
    flags |= access == Access::read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    problem = "shelf " + path + " cannot be opened: " + (db ? sqlite3_errmsg(db) : "no memory");
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<Store> store(new Store(db, path));
  sqlite3_busy_timeout(db, kBusyMillis);
  sqlite3_extended_result_codes(db, 1);
  auto fail = [&](const std::string& why) {
    problem = "shelf " + path + " " + why;
    return nullptr;
  };
  // The first read of the file tells whether SQLite can use it at all.
  auto app = pragma(db, "PRAGMA application_id");
  if (!app) {
    int code = sqlite3_errcode(db) & 0xFF;
    if (code == SQLITE_NOTADB) return fail("is not an SQLite file");
    return fail(std::string("cannot be read: ") + sqlite3_errmsg(db));
  }
  auto version = pragma(db, "PRAGMA user_version");
  auto tables = pragma(db, "SELECT count(*) FROM sqlite_master");
  if (!version || !tables) return fail(std::string("cannot be read: ") + sqlite3_errmsg(db));
  bool fresh = *app == 0 && *version == 0 && *tables == 0;
  if (!fresh && *app != kApplicationId) return fail("is an SQLite file but not a shelf");
  if (*version > kLayoutVersion)
    return fail("was written by a later dornavik-shelf (layout " + std::to_string(*version) + ")");
  // Judged by the mode too: root could otherwise write a shelf marked read-only.
  bool nowrite = exists && !info.writable;
  if (access == Access::write && (nowrite || sqlite3_db_readonly(db, "main") == 1))
    return fail("is read-only");
  if (!store->exec("PRAGMA foreign_keys = ON")) return fail("cannot be used: " + store->error());
  if (access == Access::read) {
    if (fresh) return fail("is an empty SQLite file, not a shelf yet");
    return store;
  }
  // WAL: readers (the add workers, a find at the same time) never wait for
  // the writer; NORMAL sync keeps the file sound when the process is killed.
  if (!store->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL"))
    return fail("cannot be written: " + store->error());
  if (fresh) {
    std::string sql = std::string("BEGIN IMMEDIATE;\n") + kSchema + "\nCOMMIT;";
    if (!store->exec(sql.c_str())) {
      store->exec("ROLLBACK");
      return fail("cannot be written: " + store->error());
    }
  }
  return store;
}

Store::~Store() {
  sqlite3_close_v2(db_);
}

bool Store::exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Store::error() const {
  return sqlite3_errmsg(db_);
}

Statement::Statement(Store& store, const char* sql) {
  if (sqlite3_prepare_v2(store.db(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int i, int64_t v) {
  sqlite3_bind_int64(stmt_, i, v);
  return *this;
}

Statement& Statement::bind(int i, std::string_view text) {
  sqlite3_bind_text(stmt_, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindblob(int i, const void* p, size_t n) {
  sqlite3_bind_blob(stmt_, i, p, int(n), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindnull(int i) {
  sqlite3_bind_null(stmt_, i);
  return *this;
}

Statement& Statement::bind(int i, const std::optional<std::string>& text) {
  return text ? bind(i, std::string_view(*text)) : bindnull(i);
}

Statement& Statement::bind(int i, const std::optional<int64_t>& v) {
  return v ? bind(i, *v) : bindnull(i);
}

int Statement::step() {
  return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
}

bool Statement::run() {
  int r;
  while ((r = step()) == SQLITE_ROW) {
  }
  return r == SQLITE_DONE;
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::null(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

int64_t Statement::integer(int col) const {
  return sqlite3_column_int64(stmt_, col);
}

std::string Statement::text(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt_, col)))
           : std::string();
}

std::string Statement::blob(int col) const {
  const void* p = sqlite3_column_blob(stmt_, col);
  return p ? std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt_, col)))
           : std::string();
}

Transaction::Transaction(Store& store) : store_(store) {
  open_ = store_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (open_) store_.exec("ROLLBACK");
}

bool Transaction::commit() {
  if (!open_) return false;
  open_ = false;
  if (store_.exec("COMMIT")) return true;
  store_.exec("ROLLBACK");
  return false;
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace shelf
