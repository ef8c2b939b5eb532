// Test fixture for selection, sorting and the listings: a small Catalogue built
// record by record, the default Config, a scripted console and in-memory files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "catalogue/dbtest.h"
#include "config/config.h"
#include "reports/select.h"

namespace reports {

/// The selection dialog's menu, as printed.
constexpr char kSelect[] =
    "\nAvailable selection options (* and ? wildcards allowed in names):\n"
    "   1 - file name and extension   5 - date range\n"
    "   2 - subdirectory name         6 - size range\n"
    "   3 - disk name                 7 - comment\n"
    "   4 - category                  8 - exclude configured exceptions\n"
    "Enter list of desired options, 0 for all files, ENTER to abort:\n";

inline uint16_t packdate(int year, int month, int day) {
  return uint16_t((year - 1980) << 9 | month << 5 | day);
}
inline uint16_t packtime(int hour, int minute, int second) {
  return uint16_t(hour << 11 | minute << 5 | second / 2);
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::setdefaults();
    catalogue::resetcat(200, 20, 40);
    sel = SelectionSpec{};
  }
  void TearDown() override {
    catalogue::resetcat(200, 20, 40);
    sel = SelectionSpec{};
  }

  /// Appends a file with its date, time and size; returns its index.
  uint16_t file(const char* name, const char* ext, uint16_t volume, uint16_t subdir,
                uint16_t date = packdate(1986, 3, 14), uint16_t time = packtime(12, 30, 14),
                uint32_t size = 1000, const char* comment = nullptr,
                const char* category = nullptr) {
    uint16_t i = catalogue::addfile(name, ext, volume, subdir, comment, category);
    auto& f = *catalogue::cat.files[i];
    f.date = date;
    f.time = time;
    f.size = size;
    return i;
  }
  /// Appends a member of the .ARC file at index arc.
  uint16_t member(const char* name, const char* ext, uint16_t arc) {
    const auto& a = *catalogue::cat.files[arc];
    return file(name, ext, a.volume | catalogue::kMemberFlag, arc, a.date, a.time, 100);
  }

  /// "NAME.EXT" of every file that passes the selection, in order.
  static std::string passing() {
    std::string s;
    for (uint16_t n = 0; n < catalogue::cat.nfiles; n++) {
      uint16_t i = catalogue::cat.order[n];
      if (selfile(i)) continue;
      const auto& f = *catalogue::cat.files[i];
      if (!s.empty()) s += ' ';
      s += std::string(f.name) + (f.ext[0] ? "." : "") + f.ext;
    }
    return s;
  }

  platform::ScriptConsole con;
};

}  // namespace reports
