// Damaged media: an image made by mformat, then broken one way at a time. The
// walk must always end, nothing may crash, and the user must be told.
#include <gtest/gtest.h>

#include <functional>

#include "media/fat.h"
#include "testing/memsource.h"
#include "testing/testdisk.h"

namespace platform {
namespace {

using testing::TempDir;

struct Outcome {
  bool mounted = false;
  std::string problem;                ///< why it did not mount
  std::vector<std::string> warnings;  ///< what the user was told
  std::vector<std::string> seen;      ///< every path listed
  std::string all() const {
    std::string s = problem;
    for (const std::string& w : warnings) s += "\n" + w;
    return s;
  }
};

void walk(Volume& v, std::vector<std::string> dirs, Outcome& o) {
  auto entries = v.list(dirs);
  if (!entries) return;
  for (const Entry& e : *entries) {
    std::string path;
    for (const std::string& d : dirs) path.append(1, '\\').append(d);
    path.append(1, '\\').append(dotname(e.name));
    o.seen.push_back(path);
    if (e.name[0] == '.' || (e.attr & kAttrLabel)) continue;
    if (e.attr & kAttrDirectory) {
      auto sub = dirs;
      sub.push_back(dotname(e.name));
      ASSERT_LT(sub.size(), 40u) << "the walk does not end";
      walk(v, sub, o);
    } else if (auto in = v.open(dirs, dotname(e.name))) {
      char buf[700];
      while (in->read(buf, sizeof buf) > 0) {
      }
      in->skip(10);
    }
  }
}

Outcome examine(const std::string& bytes) {
  Outcome o;
  Status st;
  auto v =
      Volume::mount(memsource(bytes), st, [&](const std::string& w) { o.warnings.push_back(w); });
  o.problem = st.problem;
  if (!v) return o;
  o.mounted = true;
  v->diskfree();
  v->label();
  walk(*v, {}, o);
  return o;
}

// The pristine image and where its parts lie.
struct Image {
  std::string bytes;
  uint32_t big = 0, a = 0, b = 0, c = 0;  // first clusters of BIG.BIN, \A, \A\B, \C
  uint64_t bentry = 0, centry = 0, bigentry = 0, rootend = 0;

  void set8(uint64_t off, uint8_t v) { bytes[off] = char(v); }
  void set16(uint64_t off, uint16_t v) {
    set8(off, uint8_t(v));
    set8(off + 1, uint8_t(v >> 8));
  }
  // A FAT12 entry of this 1.44M image, in both FATs.
  void setfat(uint32_t cl, uint32_t v) {
    for (uint64_t fat : {512u, 512u + 9 * 512}) {
      uint64_t off = fat + cl + cl / 2;
      uint16_t w = uint16_t(uint8_t(bytes[off]) | uint8_t(bytes[off + 1]) << 8);
      w = cl & 1 ? uint16_t((w & 0x000F) | v << 4) : uint16_t((w & 0xF000) | v);
      set16(off, w);
    }
  }
  uint32_t fat(uint32_t cl) const {
    uint64_t off = 512 + cl + cl / 2;
    uint16_t w = uint16_t(uint8_t(bytes[off]) | uint8_t(bytes[off + 1]) << 8);
    return cl & 1 ? w >> 4 : w & 0xFFF;
  }
};

const Image& pristine() {
  static Image img = [] {
    Image m;
    TempDir t;
    EXPECT_TRUE(
        t.sh("mformat -C -f 1440 -v DAMAGED -i d.img :: && mmd -i d.img ::/A ::/A/B ::/C && "
             "head -c 3000 /dev/zero > big && mcopy -i d.img big ::/BIG.BIN && "
             "echo hi > f && for i in $(seq 1 30); do mcopy -i d.img f ::/A/F$i.TXT; done && "
             "mcopy -i d.img f ::/A/B/G.TXT && mcopy -i d.img f ::/C/H.TXT"));
    m.bytes = testing::readall(t / "d.img");
    Status st;
    auto v = Volume::mount(memsource(m.bytes), st, nullptr);
    EXPECT_TRUE(v);
    auto root = v->list({});
    for (const Entry& e : *root) {
      std::string n = dotname(e.name);
      if (n == "BIG.BIN") m.big = e.cluster, m.bigentry = e.offset;
      if (n == "A") m.a = e.cluster;
      if (n == "C") m.c = e.cluster, m.centry = e.offset;
      m.rootend = e.offset + 32;
    }
    auto a = v->list({"A"});
    for (const Entry& e : *a)
      if (dotname(e.name) == "B") m.b = e.cluster, m.bentry = e.offset;
    return m;
  }();
  return img;
}

TEST(FatDamage, PristineImageReadsClean) {
  Outcome o = examine(pristine().bytes);
  ASSERT_TRUE(o.mounted);
  EXPECT_TRUE(o.warnings.empty()) << o.all();
  EXPECT_EQ(o.seen.size(), 4u + 33 + 3 + 3);        // root, \A, \A\B, \C
  EXPECT_NE(pristine().fat(pristine().a), 0xFFFu);  // \A spans clusters
}

TEST(FatDamage, EveryBreakageEndsWithAMessage) {
  static const struct {
    const char* name;
    std::function<void(Image&)> patch;
    bool mounts;
    const char* told;  // part of the problem or of a warning
  } cases[] = {
      {"bytes per sector 0", [](Image& m) { m.set16(11, 0); }, false, "bytes per sector is 0"},
      {"bytes per sector 513", [](Image& m) { m.set16(11, 513); }, false,
       "bytes per sector is 513"},
      {"sectors per cluster 0", [](Image& m) { m.set8(13, 0); }, false, "sectors per cluster is 0"},
      {"sectors per cluster 3", [](Image& m) { m.set8(13, 3); }, false, "sectors per cluster is 3"},
      // A PC wrote this boot sector (55AAh): 0 reserved sectors is damage, not an Atari disk.
      {"reserved sectors 0", [](Image& m) { m.set16(14, 0); }, false, "no reserved sectors"},
      // Without 55AAh, the FATs at sector 1 and the size agreeing: as TOS reads it.
      {"reserved sectors 0, no 55AAh", [](Image& m) { m.set16(14, 0), m.set16(510, 0); }, true, ""},
      {"reserved sectors 0, no FAT at sector 1", [](Image& m) { m.set16(14, 0), m.set16(513, 0); },
       false, "no reserved sectors"},
      {"reserved sectors 0, a sector short",
       [](Image& m) { m.set16(14, 0), m.set16(510, 0), m.bytes.resize(m.bytes.size() - 512); },
       false, "no reserved sectors"},
      {"FATs 0", [](Image& m) { m.set8(16, 0); }, false, "number of FATs is 0"},
      {"root entries 0", [](Image& m) { m.set16(17, 0); }, false, "root directory has no room"},
      {"sectors 0", [](Image& m) { m.set16(19, 0); }, false, "number of sectors is 0"},
      {"sectors per FAT 0", [](Image& m) { m.set16(22, 0); }, false, "sectors per FAT is 0"},
      {"FATs fill the disk", [](Image& m) { m.set8(16, 255), m.set16(22, 20); }, false, "need"},
      {"huge sector count",
       [](Image& m) {
         m.set16(19, 0), m.bytes[32] = '\xFF', m.bytes[33] = '\xFF', m.bytes[34] = '\xFF',
                         m.bytes[35] = '\x7F';
       },
       true, "covers only"},
      {"more clusters than the FAT holds", [](Image& m) { m.set16(22, 1); }, true, "covers only"},
      {"file chain cycle", [](Image& m) { m.setfat(m.big + 1, m.big); }, true,
       "\\BIG.BIN: its cluster chain loops"},
      {"directory chain cycle", [](Image& m) { m.setfat(m.fat(m.a), m.a); }, true,
       "\\A: its cluster chain loops"},
      {"subdirectory at the root", [](Image& m) { m.set16(m.bentry + 26, 0); }, true,
       "\\A\\B: this directory is its own parent"},
      {"subdirectory at its parent", [](Image& m) { m.set16(m.bentry + 26, uint16_t(m.a)); }, true,
       "\\A\\B: this directory is its own parent"},
      {"subdirectory past the end", [](Image& m) { m.set16(m.bentry + 26, 4000); }, true,
       "not on the disk"},
      {"subdirectory at cluster 1", [](Image& m) { m.set16(m.bentry + 26, 1); }, true,
       "not on the disk"},
      {"directories cross-linked", [](Image& m) { m.set16(m.centry + 26, uint16_t(m.b)); }, true,
       "shares its clusters"},
      {"chain to cluster 0", [](Image& m) { m.setfat(m.big, 0); }, true, "reaches a free cluster"},
      {"chain to cluster 1", [](Image& m) { m.setfat(m.big, 1); }, true, "points at cluster 1"},
      {"chain to a free cluster", [](Image& m) { m.setfat(m.big, 2000); }, true,
       "reaches a free cluster"},
      {"chain past the end", [](Image& m) { m.setfat(m.big, 0xF00); }, true, "runs past the end"},
      {"chain to a bad cluster", [](Image& m) { m.setfat(m.big, 0xFF7); }, true, "bad cluster"},
      {"file starts at cluster 0", [](Image& m) { m.set16(m.bigentry + 26, 0); }, true,
       "points at cluster 0"},
      {"directory chain past the end", [](Image& m) { m.setfat(m.a, 0xF00); }, true,
       "\\A: its cluster chain runs past"},
      {"cut inside the FAT", [](Image& m) { m.bytes.resize(512 + 100); }, true,
       "cut short inside the FAT"},
      {"cut inside the root", [](Image& m) { m.bytes.resize(19 * 512 + 100); }, true,
       "cut short inside the root"},
      {"cut inside a directory",
       [](Image& m) { m.bytes.resize(33 * 512 + (m.fat(m.a) - 2) * 512 + 200); }, true,
       "cut short inside \\A"},
      {"boot sector only", [](Image& m) { m.bytes.resize(512); }, true, "cut short"},
      {"half a boot sector", [](Image& m) { m.bytes.resize(40); }, false, "too short"},
      {"empty", [](Image& m) { m.bytes.clear(); }, false, "is empty"},
      {"all zero boot sector",
       [](Image& m) { std::fill(m.bytes.begin(), m.bytes.begin() + 512, '\0'); }, false,
       "not a FAT disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image m = pristine();
    c.patch(m);
    Outcome o = examine(m.bytes);
    EXPECT_EQ(o.mounted, c.mounts) << o.all();
    EXPECT_NE(o.all().find(c.told), std::string::npos) << o.all();
  }
}

TEST(FatDamage, LongNameRunsStayInvisible) {
  Image m = pristine();
  size_t before = examine(m.bytes).seen.size();
  // An orphaned run at the end of the root, then an out-of-order one before BIG.BIN.
  std::string lfn(32, '\0');
  lfn[0] = 0x41;
  lfn[11] = 0x0F;
  lfn[1] = 'x';
  m.bytes.replace(m.rootend, 32, lfn);
  Outcome o = examine(m.bytes);
  EXPECT_EQ(o.seen.size(), before) << o.all();
  EXPECT_TRUE(o.warnings.empty()) << o.all();

  // A run in the wrong order (part 1 before the last part 2) in front of BIG.BIN.
  std::string run = lfn;
  run[0] = 0x01;
  run += lfn;
  run[32] = 0x42;
  m = pristine();
  m.bytes.insert(m.bigentry, run);
  m.bytes.erase(m.rootend + run.size(), run.size());  // the root keeps its size
  o = examine(m.bytes);
  EXPECT_EQ(o.seen, examine(pristine().bytes).seen) << o.all();
  EXPECT_TRUE(o.warnings.empty()) << o.all();
}

TEST(FatDamage, DeletedAndEndEntriesAsDosSawThem) {
  Image m = pristine();
  m.set8(m.bigentry, 0xE5);
  Outcome o = examine(m.bytes);
  EXPECT_EQ(std::count(o.seen.begin(), o.seen.end(), "\\BIG.BIN"), 0);
  EXPECT_EQ(std::count(o.seen.begin(), o.seen.end(), "\\C"), 1);
  m.set8(m.centry, 0x00);  // the end: what follows is never listed
  o = examine(m.bytes);
  EXPECT_EQ(std::count(o.seen.begin(), o.seen.end(), "\\C"), 0);
  EXPECT_EQ(std::count(o.seen.begin(), o.seen.end(), "\\A"), 1);
  m = pristine();
  m.set8(m.bigentry, 0x05);  // a name beginning with E5h
  o = examine(m.bytes);
  EXPECT_EQ(std::count(o.seen.begin(), o.seen.end(), "\\\xE5IG.BIN"), 1);
}

TEST(FatDamage, Dos1DiskReadByItsMediaByte) {
  static const struct {
    const char* format;
    const char* size;
  } cases[] = {{"-f 160", "160K"}, {"-f 180", "180K"}, {"-f 320", "320K"}, {"-f 360", "360K"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir t;
    ASSERT_TRUE(
        t.sh(std::string("mformat -C ") + c.format +
             " -i d.img :: && echo x > f && mmd -i d.img ::/D && mcopy -i d.img f ::/D/F.TXT"));
    std::string bytes = testing::readall(t / "d.img");
    Outcome good = examine(bytes);
    std::fill(bytes.begin() + 11, bytes.begin() + 36, '\0');  // no BPB, as on DOS 1
    Outcome o = examine(bytes);
    ASSERT_TRUE(o.mounted) << o.all();
    EXPECT_EQ(o.seen, good.seen);
    EXPECT_NE(o.all().find(std::string("read as a ") + c.size), std::string::npos) << o.all();
    bytes.resize(bytes.size() - 512);  // not the size of such a disk: not guessed
    EXPECT_FALSE(examine(bytes).mounted);
  }
}

}  // namespace
}  // namespace platform
