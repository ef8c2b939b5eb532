// The shelf file: where it lies, opening it (made with its layout the first
// time it is written) and thin RAII wrappers over SQLite's connection,
// statements and transactions. A Store is one connection and belongs to one
// thread at a time; docs/shelf-format.md describes the tables.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace shelf {

/// The version of the layout this program writes (PRAGMA user_version).
constexpr int kLayoutVersion = 1;

/// The shelf's file: option when given, else $DORNAVIK_SHELF, else
/// $XDG_DATA_HOME/dornavik/shelf.db, else ~/.local/share/dornavik/shelf.db.
/// Empty when none can be named (no HOME either); problem then says why.
std::string shelfpath(const std::optional<std::string>& option, std::string& problem);

enum class Access {
  read,   ///< the shelf must exist; nothing is ever written
  write,  ///< made, folders and all, when missing
};

class Store {
 public:
  /// Opens the shelf at path. None when it cannot be used, with problem a
  /// line naming the file (not an SQLite file, not a shelf, a later layout,
  /// read-only when written, missing when read: then missing is set). Nothing
  /// is changed in a file that is refused.
  static std::unique_ptr<Store> open(const std::string& path, Access access, std::string& problem,
                                     bool* missing = nullptr);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  sqlite3* db() const { return db_; }
  const std::string& path() const { return path_; }
  /// Runs statements without parameters or rows; false on failure (see error()).
  bool exec(const char* sql);
  /// SQLite's message for the last failure on this connection.
  std::string error() const;

 private:
  Store(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  sqlite3* db_;
  std::string path_;
};

/// One prepared statement, finalized when it goes. Parameters count from 1,
/// columns from 0; every outside value goes in through bind().
class Statement {
 public:
  Statement(Store& store, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  /// False when the SQL did not compile (a fault of the program).
  bool ok() const { return stmt_ != nullptr; }
  Statement& bind(int i, int64_t v);
  Statement& bind(int i, std::string_view text);
  Statement& bind(int i, const std::string& text) { return bind(i, std::string_view(text)); }
  Statement& bind(int i, const char* text) { return bind(i, std::string_view(text)); }
  Statement& bindblob(int i, const void* p, size_t n);
  Statement& bindnull(int i);
  /// A value or NULL.
  Statement& bind(int i, const std::optional<std::string>& text);
  Statement& bind(int i, const std::optional<int64_t>& v);

  /// SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  /// Steps to the end; true when it got there without an error.
  bool run();
  /// Ready to run again, bindings cleared.
  void reset();

  bool null(int col) const;
  int64_t integer(int col) const;
  std::string text(int col) const;
  std::string blob(int col) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

/// BEGIN IMMEDIATE on construction; rolled back when it goes uncommitted.
class Transaction {
 public:
  explicit Transaction(Store& store);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  /// False when it could not be started.
  bool ok() const { return open_; }
  bool commit();

 private:
  Store& store_;
  bool open_ = false;
};

/// Lower-case hex of raw bytes ("" for none).
std::string hex(std::string_view bytes);

}  // namespace shelf
