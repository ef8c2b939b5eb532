// Random sequences of adds, replacements, removals, comments and sorts over a
// set of generated disks; after every step the Catalogue must keep all of its
// invariants and hold exactly what the disks hold.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "catalogue/dbfile.h"
#include "catalogue/diskdel.h"
#include "host/host.h"
#include "media/disk.h"
#include "scan/diskadd.h"
#include "scan/names.h"
#include "scan/remove.h"
#include "scan/testing.h"

namespace scan {
namespace {

using catalogue::cat;
using catalogue::FileRecord;
using platform::MemDisk;
using platform::MemEntry;

// One line per file as the walk must produce it: directory, name, container.
std::vector<std::string> expected(const MemDisk& d, int arcswitch) {
  std::vector<std::string> out;
  std::function<void(const std::vector<MemEntry>&, const std::string&)> walk =
      [&](const std::vector<MemEntry>& entries, const std::string& dir) {
        for (const MemEntry& e : entries) {
          if (e.attr & (platform::kAttrDirectory | platform::kAttrHidden | platform::kAttrSystem))
            continue;
          out.push_back(dir + " " + e.name);
          if (!arcswitch || e.name.size() < 4 || e.name.substr(e.name.size() - 4) != ".ARC")
            continue;
          // The generated archives are sound: walk their headers.
          size_t at = 0;
          const std::string& a = e.contents;
          while (at + 2 <= a.size() && a[at + 1] != 0) {
            std::string n(a.c_str() + at + 2);
            uint32_t packed = uint8_t(a[at + 15]) | uint8_t(a[at + 16]) << 8;
            out.push_back(dir + " " + e.name + ":" + n);
            at += 29 + packed;
          }
        }
        for (const MemEntry& e : entries)
          if ((e.attr & platform::kAttrDirectory) && !(e.attr & platform::kAttrHidden))
            walk(e.children, dir + "\\" + e.name);
      };
  walk(d.root, "");
  return out;
}

std::vector<std::string> catalogued(uint16_t v) {
  std::vector<std::string> out;
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const FileRecord& f = *cat.files[i];
    if (f.vol() != v) continue;
    std::string dir(catalogue::dirof(f).str());
    if (dir == "Root") dir = "";
    auto dosform = [](const FileRecord& r) {
      return std::string(r.name) + (r.ext[0] ? std::string(".") + r.ext : "");
    };
    if (f.member())
      out.push_back(dir + " " + dosform(*cat.files[f.subdir]) + ":" + dosform(f));
    else
      out.push_back(dir + " " + dosform(f));
  }
  return out;
}

// Every invariant the Catalogue promises; the first broken one is reported.
::testing::AssertionResult invariants() {
  auto fail = [](const std::string& what) { return ::testing::AssertionFailure() << what; };
  if (cat.nsubdirs < 1 || cat.subdirnames[0]->str() != "Root" || cat.subdirvolumes[0] != 0)
    return fail("Root is not entry 0");
  if (cat.nfiles >= config::cfg.maxfiles || cat.nsubdirs >= config::cfg.maxsubdirs ||
      cat.nvolumes > config::cfg.maxdisks)
    return fail("a count passed its limit");
  std::vector<uint16_t> files(cat.nvolumes), subdirs(cat.nvolumes);
  std::set<std::string> names;
  for (uint16_t v = 0; v < cat.nvolumes; v++) {
    if (!cat.volumes[v] || cat.volumes[v]->name.str().size() != 11) return fail("volume name");
    if (!names.emplace(cat.volumes[v]->name.str()).second) return fail("duplicate volume name");
  }
  uint16_t lastvol = 0;
  for (uint16_t m = 1; m < cat.nsubdirs; m++) {
    uint16_t v = cat.subdirvolumes[m];
    if (v >= cat.nvolumes) return fail("subdirectory volume out of range");
    if (v < lastvol) return fail("subdirectory runs out of volume order");
    lastvol = v;
    subdirs[v]++;
    std::string n(cat.subdirnames[m]->str());
    if (n.empty() || n[0] != '\\' || n.back() == '\\' || n.size() > 254) return fail("path " + n);
  }
  lastvol = 0;
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const FileRecord& f = *cat.files[i];
    if (f.vol() >= cat.nvolumes) return fail("file volume out of range");
    if (f.vol() < lastvol) return fail("file runs out of volume order");
    lastvol = f.vol();
    files[f.vol()]++;
    if (strnlen(f.name, 9) > 8 || strnlen(f.ext, 4) > 3) return fail("name field overrun");
    if (!dosname(std::string(f.name) + (f.ext[0] ? "." + std::string(f.ext) : "")))
      return fail(std::string("a name no DOS disk holds: ") + f.name);
    if (f.member()) {
      if (f.subdir >= i) return fail("member before its archive");
      const FileRecord& a = *cat.files[f.subdir];
      if (a.member() || std::strcmp(a.ext, "ARC") != 0 || a.vol() != f.vol())
        return fail("member's container is no archive of its volume");
      for (uint16_t j = f.subdir + 1; j < i; j++)
        if (!cat.files[j]->member() || cat.files[j]->subdir != f.subdir)
          return fail("members do not follow their archive directly");
    } else {
      if (f.subdir >= cat.nsubdirs) return fail("subdirectory index out of range");
      if (f.subdir != 0 && cat.subdirvolumes[f.subdir] != f.vol())
        return fail("file in another volume's subdirectory");
    }
  }
  for (uint16_t v = 0; v < cat.nvolumes; v++)
    if (cat.volumes[v]->files != files[v] || cat.volumes[v]->subdirs != subdirs[v])
      return fail("volume counts differ from its records");
  std::vector<bool> seen(cat.nfiles);
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    if (cat.order[i] >= cat.nfiles || seen[cat.order[i]]) return fail("order is no permutation");
    seen[cat.order[i]] = true;
  }
  return ::testing::AssertionSuccess();
}

// Everything the database file holds, as text, for the round trip.
std::string dump() {
  std::string s;
  char line[200];
  for (uint16_t v = 0; v < cat.nvolumes; v++) {
    const catalogue::VolumeRecord& r = *cat.volumes[v];
    std::snprintf(line, sizeof line, "V %s %u %u %u %u %u %c\n", r.name.c_str(), r.total, r.free,
                  r.files, r.subdirs, r.indexed, r.bootable);
    s += line;
  }
  for (uint16_t m = 0; m < cat.nsubdirs; m++)
    s += "S " + std::string(cat.subdirnames[m]->str()) + " " +
         std::to_string(cat.subdirvolumes[m]) + "\n";
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const FileRecord& f = *cat.files[i];
    std::snprintf(line, sizeof line, "F %s.%s %u %u %u %u %u", f.name, f.ext, f.date, f.time,
                  f.size, f.volume, f.subdir);
    s += line;
    s += " [" + std::string(f.comment ? f.comment->str() : "-") + "][" +
         std::string(f.category ? f.category->str() : "-") + "]\n";
  }
  return s;
}

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  MemDisk disk(const std::string& label) {
    MemDisk d = scan::disk(label, {});
    d.freeclusters = uint16_t(pick(354));
    d.root = entries(0);
    return d;
  }
  std::mt19937& rng() { return rng_; }

 private:
  std::string name() {
    // A small alphabet, so that re-read disks share names and archives.
    static const char* const names[] = {"READ", "GAME", "DATA", "COMMAND", "X", "LONGNAME"};
    static const char* const exts[] = {"", "TXT", "COM", "ARC", "EXE"};
    std::string n = names[pick(6)];
    if (pick(3) == 0) n += char('0' + pick(3));
    n.resize(std::min<size_t>(n.size(), 8));
    std::string e = exts[pick(5)];
    return e.empty() ? n : n + "." + e;
  }
  std::string archive() {
    std::string a;
    int n = pick(4);
    for (int i = 0; i < n; i++) {
      std::string m = name();
      if (m.ends_with(".ARC")) m.replace(m.size() - 3, 3, "DAT");
      a += arcmember(m, std::string(size_t(pick(5)), 'z'), uint32_t(pick(99)),
                     uint16_t(0x2821 + pick(3)));
    }
    return a + kArcEnd;
  }
  std::vector<MemEntry> entries(int depth) {
    std::vector<MemEntry> out;
    std::set<std::string> used;
    int n = pick(7);
    for (int i = 0; i < n; i++) {
      std::string nm = name();
      if (!used.insert(nm).second) continue;
      std::string contents = nm.ends_with(".ARC") ? archive() : std::string(size_t(pick(3)), 'q');
      uint8_t attr = pick(10) == 0 ? platform::kAttrHidden : platform::kAttrArchive;
      out.push_back(platform::memfile(nm, contents, uint16_t(0x2821 + pick(3)), 0, attr));
    }
    if (depth < 3)
      for (int i = pick(3); i > 0; i--) {
        std::string nm = "DIR" + std::to_string(pick(4));
        if (used.insert(nm).second) out.push_back(platform::memdir(nm, entries(depth + 1)));
      }
    return out;
  }
  std::mt19937 rng_;
};

class Property : public ScanTest {
 protected:
  // One random sequence: adds of the disks pick() hands out (through add(),
  // which puts the disk in drive A and runs the A option), removals, notes and
  // sorts, checking everything after every step; then the round trip.
  void sequence(uint32_t seed, int steps, const std::function<const MemDisk&(Generator&)>& pick,
                const std::function<void(const MemDisk&, const std::string& keys)>& add) {
    start(3000, 300, 600);
    config::cfg.arc = seed % 4 != 0;
    const uint32_t empty = platform::coreleft();
    Generator gen(seed);
    std::map<std::string, std::vector<std::string>> want;  // by volume name
    for (int step = 0; step < steps; step++) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      int op = gen.pick(10);
      if (op < 5 || cat.nvolumes == 0) {
        const MemDisk& d = pick(gen);
        std::string name = *d.label;
        bool known = false;
        for (uint16_t v = 0; v < cat.nvolumes; v++) known |= cat.volumes[v]->name.str() == name;
        // Files that kept their directory, name and archive keep their notes.
        std::set<std::string> noted;
        for (uint16_t v = 0; v < cat.nvolumes; v++) {
          if (cat.volumes[v]->name.str() != name) continue;
          auto lines = catalogued(v);
          for (uint16_t i = 0, k = 0; i < cat.nfiles; i++)
            if (cat.files[i]->vol() == v && cat.files[i]->comment)
              noted.insert(lines[k++]);
            else if (cat.files[i]->vol() == v)
              k++;
        }
        want[name] = expected(d, config::cfg.arc);
        add(d, known ? " yx" : " x");
        ASSERT_TRUE(con.drained());
        ASSERT_EQ(cat.volumes[cat.nvolumes - 1]->name.str(), name) << con.out;
        auto lines = catalogued(uint16_t(cat.nvolumes - 1));
        for (uint16_t i = cat.nfiles - uint16_t(lines.size()), k = 0; i < cat.nfiles; i++, k++)
          if (noted.count(lines[k])) {
            EXPECT_TRUE(cat.files[i]->comment) << lines[k];
          }
      } else if (op < 7) {
        uint16_t v = uint16_t(gen.pick(cat.nvolumes));
        std::string name(cat.volumes[v]->name.str());
        if (gen.pick(2)) {
          ASSERT_EQ(catalogue::diskdel(con, name, "deleted"), 1);
        } else {
          con.type("E" + name + "\n\r");
          scan::removedisks(dos);
        }
        want.erase(name);
      } else if (op < 9 && cat.nfiles > 0) {
        FileRecord& f = *cat.files[gen.pick(cat.nfiles)];
        f.comment = platform::CoreText::make("comment " + std::to_string(step));
        if (gen.pick(2)) f.category = platform::CoreText::make("Games");
      } else {
        std::shuffle(cat.order.begin(), cat.order.begin() + cat.nfiles, gen.rng());
      }
      con.take();
      ASSERT_TRUE(invariants());
      ASSERT_EQ(want.size(), cat.nvolumes);
      for (uint16_t v = 0; v < cat.nvolumes; v++)
        ASSERT_EQ(catalogued(v), want[std::string(cat.volumes[v]->name.str())])
            << cat.volumes[v]->name.str();
    }
    std::string before = dump();
    con.type("P.DIR\n");
    catalogue::putqel(dos, config::cfg.bak);
    ASSERT_TRUE(con.take().ends_with("Written to disk\n"));
    con.type("P.DIR\n");
    catalogue::getqel(dos, config::maxima());
    con.take();
    EXPECT_EQ(cat.unsaved, 0);
    ASSERT_TRUE(invariants());
    EXPECT_EQ(dump(), before) << "seed " << seed;
    // Whatever removal leaves behind would keep the top of the heap up.
    while (cat.nvolumes > 0) catalogue::diskdel(con, cat.volumes[0]->name.str(), "deleted");
    EXPECT_EQ(cat.nfiles, 0);
    EXPECT_EQ(cat.nsubdirs, 1);
    catalogue::freecat(con);
    catalogue::makeroot();
    EXPECT_EQ(platform::coreleft(), empty) << "core was not all given back";
  }
};

const char* const kLabels[] = {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON"};

TEST_F(Property, RandomSequencesOverInMemoryDisks) {
  for (uint32_t seed = 1; seed <= 12; seed++) {
    MemDisk current;
    sequence(
        seed, 60,
        [&](Generator& gen) -> const MemDisk& {
          current = gen.disk(kLabels[gen.pick(5)]);
          return current;
        },
        [&](const MemDisk& d, const std::string& keys) {
          insert({d});
          con.type(keys);
          diskadd(dos);
        });
  }
}

// The same over FAT images that mtools wrote from generated disks, read
// through the real drives.
class RealImages : public Property {
 protected:
  void SetUp() override {
    Property::SetUp();
    if (std::system("command -v mformat >/dev/null && command -v mattrib >/dev/null") != 0)
      FAIL() << "mtools is not installed (tools/test installs it)";
    std::random_device unique;
    do {
      dir = std::filesystem::temp_directory_path() /
            ("dornavik-prop-" + std::to_string(unique()) + std::to_string(unique()));
    } while (!std::filesystem::create_directory(dir));
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
    Property::TearDown();
  }
  static std::string quote(const std::string& s) { return "'" + s + "'"; }
  // Writes d as a 360K image, entries in the order d holds them.
  std::string image(const MemDisk& d, int n) {
    std::string img = (dir / ("d" + std::to_string(n) + ".img")).string();
    std::string script = "mformat -C -f 360 -v " + quote(d.label->substr(0, d.label->find(' '))) +
                         " -i " + quote(img) + " ::";
    std::function<void(const std::vector<MemEntry>&, const std::string&)> put =
        [&](const std::vector<MemEntry>& entries, const std::string& at) {
          for (const MemEntry& e : entries) {
            std::string target = "::" + at + e.name;
            if (e.attr & platform::kAttrDirectory) {
              script += " && mmd -i " + quote(img) + " " + quote(target);
              put(e.children, at + e.name + "/");
              continue;
            }
            std::filesystem::path host = dir / ("f" + std::to_string(written++));
            std::ofstream(host, std::ios::binary) << e.contents;
            char date[40];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (e.date >> 9),
                          e.date >> 5 & 15, e.date & 31, e.time >> 11, e.time >> 5 & 63,
                          (e.time & 31) * 2);
            script += " && touch -d '" + std::string(date) + "' " + quote(host.string()) +
                      " && mcopy -m -i " + quote(img) + " " + quote(host.string()) + " " +
                      quote(target);
            if (e.attr & platform::kAttrHidden)
              script += " && mattrib -i " + quote(img) + " +h " + quote(target);
          }
        };
    put(d.root, "");
    std::string cmd = "(export TZ=UTC MTOOLS_SKIP_CHECK=1; " + script + ") >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return img;
  }
  std::filesystem::path dir;
  int written = 0;
};

TEST_F(RealImages, RandomSequencesOverFatImages) {
  for (uint32_t seed = 1; seed <= 3; seed++) {
    Generator maker(seed * 1000);
    std::vector<MemDisk> pool;
    std::vector<std::string> images;
    for (int n = 0; n < 6; n++) {  // labels repeat, so some adds replace
      pool.push_back(maker.disk(kLabels[n % 4]));
      images.push_back(image(pool.back(), int(seed) * 10 + n));
    }
    size_t chosen = 0;
    sequence(
        seed, 30,
        [&](Generator& gen) -> const MemDisk& { return pool[chosen = size_t(gen.pick(6))]; },
        [&](const MemDisk&, const std::string& keys) {
          std::string img = images[chosen];
          auto drives = platform::mappeddrives([img](char letter) -> std::optional<std::string> {
            if (letter == 'A') return img;
            return std::nullopt;
          });
          platform::Dos real{con, files, *drives};
          con.type(keys);
          diskadd(real);
        });
  }
}

}  // namespace
}  // namespace scan
