// What a catalogue sees of a disk, as text, for tests that compare an image
// with the raw image it was made from; and such a raw disk, made by mtools.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "media/disk.h"
#include "testing/testdisk.h"

namespace platform::testing {

// Everything a catalogue sees of a disk, as text: label, free space, every
// entry of every folder with the bytes of its files.
inline std::string seen(Disk& d, std::vector<std::string>* warnings = nullptr) {
  d.warn = [warnings](const std::string& w) {
    if (warnings) warnings->push_back(w);
  };
  Status st = d.ready();
  if (!st.ok) return "not ready: " + st.problem;
  std::string out;
  auto l = d.label();
  out += "label " + (l ? std::string(l->name.begin(), l->name.end()) : "-") + "\n";
  DiskFree f = d.diskfree();
  out += "free " + std::to_string(f.freeclusters) + "/" + std::to_string(f.totalclusters) + " " +
         std::to_string(f.sectorspercluster) + "x" + std::to_string(f.bytespersector) + "\n";
  std::function<void(std::vector<std::string>)> walk = [&](std::vector<std::string> dirs) {
    auto es = d.list(dirs);
    std::string at;
    for (const std::string& s : dirs) at += "\\" + s;
    if (!es) {
      out += at + " unreadable\n";
      return;
    }
    for (const Entry& e : *es) {
      std::string name = dotname(e.name);
      out += at + "\\" + name + " " + std::to_string(e.attr) + " " + std::to_string(e.date) + " " +
             std::to_string(e.time) + " " + std::to_string(e.size);
      if (!(e.attr & (kAttrDirectory | kAttrLabel))) {
        auto in = d.open(dirs, name);
        std::string bytes(e.size + 1, '\0');
        bytes.resize(in ? in->read(bytes.data(), bytes.size()) : 0);
        out += " #" + std::to_string(std::hash<std::string>()(bytes)) + "/" +
               std::to_string(bytes.size());
      }
      out += "\n";
      if ((e.attr & kAttrDirectory) && name[0] != '.') {
        dirs.push_back(name);
        walk(dirs);
        dirs.pop_back();
      }
    }
  };
  walk({});
  return out;
}

inline std::string seen(const std::string& path, std::vector<std::string>* warnings = nullptr) {
  auto d = fatdisk(path);
  return seen(*d, warnings);
}

inline std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) s += char(x);
  return s;
}

// A 360K disk with a label, folders, dates, attributes and an .ARC file.
inline std::string makedisk(const TempDir& t, const std::string& name,
                            const std::string& format = "-f 360") {
  std::string img = t / name;
  EXPECT_TRUE(t.sh("mformat -C " + format + " -v PRESERVED -i " + name + " ::"));
  EXPECT_TRUE(
      t.sh("export MTOOLS_SKIP_CHECK=1 TZ=UTC; mmd -i " + name + " ::DOCS ::EMPTY ::DOCS/DEEP"));
  EXPECT_TRUE(
      t.sh("export TZ=UTC; printf 'one\\n%.0s' $(seq 300) > ONE.TXT && "
           "head -c 3000 /dev/urandom > RAND.BIN && arc a T.ARC ONE.TXT RAND.BIN && "
           "touch -d '1989-07-04 12:34:56' ONE.TXT T.ARC && "
           "mcopy -m -i " +
           name +
           " ONE.TXT T.ARC :: && "
           "mcopy -m -i " +
           name +
           " RAND.BIN ::DOCS && "
           "mcopy -m -i " +
           name +
           " ONE.TXT ::DOCS/DEEP/LAST.TXT && "
           "mattrib -i " +
           name + " +r +h ::T.ARC"));
  return img;
}

/// The logical sector where the first folder made on the disk begins.
inline uint64_t firstfolder(const std::string& raw, uint32_t size) {
  for (uint64_t s = 1; (s + 1) * size <= raw.size(); ++s)
    if (raw.compare(s * size, 11, ".          ") == 0 && raw[s * size + 11] == 0x10) return s;
  return 0;
}

}  // namespace platform::testing
