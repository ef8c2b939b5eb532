// An error-injecting Files for tests: wraps any Files and fails on demand when a
// file is created, at the n-th write, when close() flushes, at the rename that
// finishes a replacement, or at a plain rename or remove. Counts what it saw.
#pragma once

#include "dos/files.h"

namespace platform {

class FaultyFiles : public Files {
 public:
  explicit FaultyFiles(Files& inner) : inner_(inner) {}

  bool failcreate = false;  ///< create(), createnew(), replace() and printer() give nullptr
  int failwrite = 0;  ///< the n-th write (from 1, over all streams) and all later fail; 0: none
  bool failflush = false;   ///< close() fails before its data is on disk
  bool failcommit = false;  ///< close() of a replacement fails at the final rename
  bool failrename = false;  ///< rename() fails
  bool failremove = false;  ///< remove() fails

  int writes = 0;     ///< write calls seen
  int closes = 0;     ///< close calls seen
  int retries = 0;    ///< close calls after a failed close on the same stream
  int committed = 0;  ///< replacements that reached their target

  std::unique_ptr<InStream> openread(std::string_view typed) override {
    return inner_.openread(typed);
  }
  std::unique_ptr<OutStream> create(std::string_view typed) override;
  std::unique_ptr<OutStream> createnew(std::string_view typed) override;
  std::unique_ptr<OutStream> replace(std::string_view typed) override;
  std::unique_ptr<OutStream> printer() override;
  bool exists(std::string_view typed) override { return inner_.exists(typed); }
  std::string whynot(std::string_view typed) override { return inner_.whynot(typed); }
  bool remove(std::string_view typed) override { return !failremove && inner_.remove(typed); }
  bool rename(std::string_view from, std::string_view to) override {
    return !failrename && inner_.rename(from, to);
  }

 private:
  std::unique_ptr<OutStream> wrap(std::unique_ptr<OutStream> s, bool replacement);
  Files& inner_;
};

}  // namespace platform
