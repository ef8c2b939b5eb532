// Test helpers for the drives: a temporary folder, shell commands run in it
// (mformat, mcopy, mdir ...), whole files read and written, drives mapped
// without the environment and the names a search returns.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "media/disk.h"

namespace platform::testing {

class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "dvdrive.XXXXXX").string();
    if (::mkdtemp(t.data())) path = t;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }

  /// Runs a shell command in the folder; true when it exits with 0.
  bool sh(const std::string& cmd) const {
    std::string full = "cd '" + path + "' && (" + cmd + ") >/dev/null 2>&1";
    return std::system(full.c_str()) == 0;
  }
  /// Runs a shell command in the folder and returns its standard output.
  std::string out(const std::string& cmd) const {
    std::string full = "cd '" + path + "' && (" + cmd + ") 2>/dev/null";
    std::string text;
    if (std::FILE* p = ::popen(full.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
      ::pclose(p);
    }
    return text;
  }

  std::string path;  ///< the folder, removed with everything in it at the end
};

inline std::string readall(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void writeall(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

/// Drives mapped from letters to TAVO_X values.
inline std::unique_ptr<Drives> mapped(std::map<char, std::string> m) {
  return mappeddrives([m](char l) -> std::optional<std::string> {
    auto it = m.find(l);
    if (it == m.end()) return std::nullopt;
    return it->second;
  });
}

using Names = std::vector<std::string>;

/// The names a search returns, in order.
inline Names names(Drives& d, const std::string& pattern, uint16_t attr) {
  Names out;
  FindData f;
  auto s = d.findfirst(pattern, attr, f);
  if (s) do
      out.push_back(f.name);
    while (s->next(f));
  return out;
}

}  // namespace platform::testing
