// In-memory Files for tests: a map from typed name (upper-cased) to bytes.
#pragma once

#include <map>
#include <string>

#include "dos/files.h"

namespace platform {

/// A stream over a string, for tests that read bytes they built.
std::unique_ptr<InStream> readstring(std::string bytes);

class MemFiles : public Files {
 public:
  std::map<std::string, std::string> files;  ///< by upper-cased name

  std::unique_ptr<InStream> openread(std::string_view typed) override;
  std::unique_ptr<OutStream> create(std::string_view typed) override;
  std::unique_ptr<OutStream> createnew(std::string_view typed) override;
  std::unique_ptr<OutStream> replace(std::string_view typed) override;
  /// The printer appends to the entry "PRN:".
  std::unique_ptr<OutStream> printer() override;
  bool exists(std::string_view typed) override;
  std::string whynot(std::string_view typed) override;
  bool remove(std::string_view typed) override;
  bool rename(std::string_view from, std::string_view to) override;

  static std::string key(std::string_view typed);
};

/// An OutStream collecting bytes into a string, for tests.
class StringOut : public OutStream {
 public:
  std::string bytes;
  bool write(const void* p, size_t n) override {
    bytes.append(static_cast<const char*>(p), n);
    return true;
  }
  bool close() override { return true; }
};

}  // namespace platform
