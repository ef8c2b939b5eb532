// What the archivers' own listers say about each entry, for the tests:
// zipinfo -v for ZIP, lsar -L for LZH. Folder entries end in "/".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace scan {

/// One entry as a lister shows it.
struct Listed {
  std::string path;
  uint64_t size = 0, packed = 0;
  std::string when = {};    ///< "YYYY-MM-DD HH:MM:SS" (DOS fields; LZH level 2: local time)
  std::string method = {};  ///< "stored", "deflated" or "other"
  uint64_t offset = 0;      ///< ZIP: the local header; LZH: the data
  uint32_t crc = 0;
  bool encrypted = false;
  bool operator==(const Listed& o) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Listed& l) {
  return os << l.path << " size " << l.size << " packed " << l.packed << " " << l.when << " "
            << l.method << " at " << l.offset << " crc " << std::hex << l.crc << std::dec
            << (l.encrypted ? " encrypted" : "");
}

inline std::string stamp(uint16_t date, uint16_t time) {
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9), date >> 5 & 15,
                date & 31, time >> 11, time >> 5 & 63, (time & 31) * 2);
  return s;
}

inline std::string evensecond(std::string when) {
  int s = std::stoi(when.substr(17, 2)) & ~1;
  return when.replace(17, 2, std::string{char('0' + s / 10), char('0' + s % 10)});
}

// The value after key on line l, if l holds key.
inline std::optional<std::string> field(const std::string& l, const char* key) {
  auto at = l.find(key);
  if (at == std::string::npos) return std::nullopt;
  auto from = l.find_first_not_of(' ', at + std::strlen(key));
  return from == std::string::npos ? std::string() : l.substr(from);
}

/// zipinfo -v: each central entry's fields.
inline std::vector<Listed> zipinfo(const std::string& text) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<Listed> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (l.rfind("Central directory entry #", 0) == 0) {
      // The name is the last line before the offset (notes may come first).
      std::string name;
      while (std::getline(in, l) && l.find("offset of local header") == std::string::npos)
        if (l.size() > 2) name = l.substr(2);
      out.emplace_back();
      out.back().path = name;
      out.back().offset = std::stoull(*field(l, "start of archive:"));
      continue;
    }
    if (out.empty()) continue;
    Listed& e = out.back();
    if (auto v = field(l, "(DOS date/time):")) {
      std::istringstream w(*v);
      std::string year, month, day, hms;
      w >> year >> month >> day >> hms;
      int m = 1;
      while (m <= 12 && month != kMonths[m - 1]) m++;
      char s[32];
      std::snprintf(s, sizeof s, "%s-%02d-%02d %s", year.c_str(), m, std::stoi(day), hms.c_str());
      e.when = s;
    } else if (auto u = field(l, "  uncompressed size:")) {
      e.size = std::stoull(*u);
    } else if (auto c = field(l, "  compressed size:")) {
      e.packed = std::stoull(*c);
    } else if (auto m = field(l, "compression method:")) {
      e.method = *m == "none (stored)"          ? "stored"
                 : m->rfind("deflated", 0) == 0 ? "deflated"
                                                : "other";
    } else if (auto k = field(l, "32-bit CRC value (hex):")) {
      e.crc = uint32_t(std::stoul(*k, nullptr, 16));
    } else if (auto s = field(l, "file security status:")) {
      e.encrypted = *s != "not encrypted";
    }
  }
  return out;
}

// "3 bytes", or "13.9 KB (13893 bytes)".
inline uint64_t bytes(const std::string& v) {
  auto open = v.find('(');
  return std::stoull(open == std::string::npos ? v : v.substr(open + 1));
}

/// lsar -L of an LZH: Unix times (level 2) shown in local time as the reader packs them.
inline std::vector<Listed> lsar(const std::string& text) {
  std::vector<Listed> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (auto v = field(l, "  Name:")) {
      out.emplace_back();
      out.back().path = *v;
    }
    if (out.empty()) continue;
    Listed& e = out.back();
    if (auto v = field(l, "  Size:")) e.size = bytes(*v);
    if (auto v = field(l, "  Compressed size:")) e.packed = bytes(*v);
    if (auto v = field(l, "  Start of data:")) e.offset = std::stoull(*v);
    if (auto v = field(l, "  LHACRC16:")) e.crc = uint32_t(std::stoul(*v, nullptr, 16));
    if (auto v = field(l, "  Last modified:")) e.when = evensecond(v->substr(0, 19));
    if (auto v = field(l, "  Compression type:")) {
      e.method = *v == "-lh0-" || *v == "-lz4-" ? "stored" : "other";
      if (*v == "-lhd-") e.path += "/";
    }
    // A level 2 header holds a Unix time, which lsar shows in UTC.
    if (auto v = field(l, "  LHAHeaderLevel:"); v && *v == "2") {
      std::tm tm{};
      strptime(e.when.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
      std::time_t t = timegm(&tm);
      localtime_r(&t, &tm);
      char local[32];
      std::strftime(local, sizeof local, "%Y-%m-%d %H:%M:%S", &tm);
      e.when = local;
    }
  }
  return out;
}

}  // namespace scan
