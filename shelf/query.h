// The query side's reading of the shelf: the files and members a selection
// takes, one Record at a time in the order they were added, and the
// helpers every query command shares (opening the shelf for it, texts as
// UTF-8, writing to standard output or a file).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "dos/files.h"
#include "shelf/commands.h"
#include "shelf/filters.h"
#include "shelf/records.h"
#include "shelf/store.h"

namespace shelf {

/// Opens the shelf for a command, printing why not; none then (status 2).
std::unique_ptr<Store> openshelf(const Invocation& inv, Access access);

/// Registers the SQL functions the selections use, dosmatch() and
/// diskmatch(), on the store's connection.
void addfunctions(Store& store);

/// A statement over the files the filters select: head the SELECT and its
/// columns over f (the file), a (a member's archive), r (its dir) and d (its
/// disk), tail what follows the WHERE clause. None with message on failure.
std::unique_ptr<Statement> selection(Store& store, const Filters& f, const std::string& head,
                                     const std::string& tail, std::string& message);

/// Calls each with every file and member the filters select, in the order
/// they were added; stops early when each answers false. False when the
/// query failed, with message set.
bool select(Store& store, const Filters& f, const std::function<bool(const Record&)>& each,
            std::string& message);

/// Where a command's output goes: standard output, or a file that replaces
/// FILE only once it is whole (written beside it, flushed to disk and
/// renamed over it, keeping its permission bits).
class Output {
 public:
  /// Empty name: standard output.
  bool open(const std::string& name, std::string& message);
  /// Hands over the text gathered in buf when it has grown, or always.
  bool write(std::string& buf, bool always = false);
  /// Writes what is left and puts the file in place; false when any write failed.
  bool close(std::string& message);
  ~Output();

 private:
  std::FILE* file_ = nullptr;                         ///< standard output
  std::unique_ptr<platform::OutStream> replacement_;  ///< or the file
  std::string name_;
  bool failed_ = false;
};

}  // namespace shelf
