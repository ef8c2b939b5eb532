// The drives against mtools: images made by mformat, mkfs.fat and mcopy must
// list the same names, sizes, dates, times and attributes as mdir and mattrib
// show, the same free space, and labels written here must satisfy mlabel and
// fsck.fat.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "host/host.h"
#include "media/disk.h"
#include "media/fat.h"
#include "testing/memsource.h"
#include "testing/testdisk.h"

namespace platform {
namespace {

using testing::TempDir;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct Listed {
  std::string dir, name, ext, longname;
  bool isdir = false;
  uint32_t size = 0;
  std::string date;  // YYYY-MM-DD
  std::string time;  // H:MM
  bool operator==(const Listed& o) const {
    // mdir shows names in the lower case that Windows NT flags ask for; DOS did not.
    return dir == o.dir && upper(name) == upper(o.name) && upper(ext) == upper(o.ext) &&
           isdir == o.isdir && size == o.size && date == o.date && time == o.time;
  }
};

std::ostream& operator<<(std::ostream& os, const Listed& l) {
  return os << l.dir << "\\" << l.name << "." << l.ext << (l.isdir ? " <DIR> " : " ") << l.size
            << " " << l.date << " " << l.time;
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The text after the first occurrence of key, up to the end of its line.
std::optional<std::string> after(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  if (at == std::string::npos) return std::nullopt;
  at += key.size();
  return text.substr(at, text.find('\n', at) - at);
}

// Entries of "mdir -a -/" in the order shown.
std::vector<Listed> parsemdir(const std::string& text) {
  std::vector<Listed> out;
  std::istringstream in(text);
  std::string l, dir;
  while (std::getline(in, l)) {
    if (l.rfind("Directory for ::", 0) == 0) {
      dir = l.substr(16) == "/" ? "" : l.substr(16);
      for (char& c : dir)
        if (c == '/') c = '\\';
      continue;
    }
    if (l.size() < 13 || l[8] != ' ') continue;
    auto w = words(l.substr(12));
    if (w.size() < 3 || !(w[0] == "<DIR>" || digits(w[0])) || w[1].size() != 10 || w[1][4] != '-' ||
        w[2].find(':') == std::string::npos)
      continue;
    Listed e;
    e.dir = dir;
    e.name = trim(l.substr(0, 8));
    e.ext = trim(l.substr(9, 3));
    e.isdir = w[0] == "<DIR>";
    e.size = e.isdir ? 0 : uint32_t(std::stoul(w[0]));
    e.date = w[1];
    e.time = w[2];
    e.longname = trim(l.substr(l.find(w[2], 12) + w[2].size()));  // the time has the only ":"
    e.longname.erase(0, e.longname.find_first_not_of(' '));
    out.push_back(e);
  }
  return out;
}

Listed fromfind(const std::string& dir, const FindData& d) {
  Listed e;
  e.dir = dir;
  std::string n = d.name;
  size_t dot = n.find('.');
  if (n == "." || n == ".." || dot == std::string::npos) {
    e.name = n;
  } else {
    e.name = n.substr(0, dot);
    e.ext = n.substr(dot + 1);
  }
  e.isdir = d.attribute & kAttrDirectory;
  e.size = e.isdir ? 0 : d.size;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", (d.date >> 9) + 1980, (d.date >> 5) & 15,
                d.date & 31);
  e.date = buf;
  std::snprintf(buf, sizeof buf, "%d:%02d", d.time >> 11, (d.time >> 5) & 63);
  e.time = buf;
  return e;
}

// Every entry the way "mdir -a -/" walks: a directory, then its subdirectories.
void walk(Drives& drives, const std::string& dir, std::vector<Listed>& out,
          std::map<std::string, uint8_t>& attrs) {
  FindData d;
  auto s = drives.findfirst("A:" + dir + "\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory, d);
  std::vector<std::string> subdirs;
  if (s) do {
      out.push_back(fromfind(dir, d));
      attrs[dir + "\\" + d.name] = d.attribute;
      if ((d.attribute & kAttrDirectory) && d.name[0] != '.') subdirs.push_back(d.name);
    } while (s->next(d));
  for (const std::string& sub : subdirs) walk(drives, dir + "\\" + sub, out, attrs);
}

std::unique_ptr<Drives> drivea(const std::string& path) {
  return mappeddrives([path](char l) -> std::optional<std::string> {
    if (l == 'A') return path;
    return std::nullopt;
  });
}

// The files every image gets; dates span 1980 to 2099.
const char* kFill =
    "mmd -i d.img ::/GAMES ::/GAMES/ARCADE ::/UTIL ::/UTIL/DEEP ::/UTIL/DEEP/DEEPER ::/SECRET && "
    "echo hello > r && touch -d '1980-01-01 00:00:02' r && mcopy -m -i d.img r ::/README.TXT && "
    "echo x > n && touch -d '2099-12-31 23:59:58' n && mcopy -m -i d.img n ::/GAMES/NOEXT && "
    "head -c 30000 /dev/urandom > b && touch -d '1999-06-15 12:34:56' b && "
    "mcopy -m -i d.img b ::/UTIL/BIG.BIN && mcopy -m -i d.img b ::/UTIL/DEEP/DEEPER/COPY.BIN && "
    ": > e && touch -d '2000-02-29 08:00:00' e && mcopy -m -i d.img e ::/EMPTY.TXT && "
    "touch -d '1987-03-04 05:06:08' r && for f in IO.SYS MSDOS.SYS RO.TXT 'GAMES/A long name.txt' "
    "GAMES/ARCADE/lower.c; do mcopy -m -i d.img r \"::/$f\" || exit 1; done && "
    "mattrib -i d.img +h +s ::/IO.SYS ::/MSDOS.SYS && mattrib -i d.img +r ::/RO.TXT && "
    "mattrib -i d.img +h ::/SECRET && mattrib -i d.img -a ::/README.TXT";

struct ImageCase {
  const char* name;
  const char* make;  // makes d.img
  bool label;
};

const ImageCase kImages[] = {
    {"360K", "mformat -C -f 360 -i d.img ::", true},
    {"720K", "mformat -C -f 720 -i d.img ::", false},
    {"1.2M", "mformat -C -f 1200 -v DISK12 -i d.img ::", true},
    {"1.44M", "mformat -C -f 1440 -i d.img ::", false},
    {"FAT16 8M", "mkfs.fat -F 16 -s 2 -C d.img 8192", true},
    {"FAT32 40M", "mkfs.fat -F 32 -s 1 -C d.img 40000", true},
};

TEST(FatMtools, ListingsLabelsAndFreeSpaceAgree) {
  for (const ImageCase& c : kImages) {
    SCOPED_TRACE(c.name);
    TempDir t;
    ASSERT_TRUE(t.sh(c.make));
    ASSERT_TRUE(t.sh(kFill));
    if (c.label) {
      ASSERT_TRUE(t.sh("mlabel -i d.img ::'MY DISK'"));
    }
    std::string mdir = t.out("mdir -a -/ -i d.img ::");
    auto drives = drivea(t / "d.img");
    std::vector<std::string> warnings;
    drives->warn = [&](const std::string& w) { warnings.push_back(w); };

    std::vector<Listed> ours;
    std::map<std::string, uint8_t> attrs;
    walk(*drives, "", ours, attrs);
    std::vector<Listed> theirs = parsemdir(mdir);
    ASSERT_GT(theirs.size(), 15u) << mdir;
    EXPECT_EQ(ours, theirs);

    // Attributes as mattrib shows them, by long path.
    std::map<std::string, std::string> longpath{{"", ""}};
    for (const Listed& l : theirs) {
      std::string shortp = upper(l.dir + "\\" + l.name + (l.ext.empty() ? "" : "." + l.ext));
      longpath[shortp] = longpath[l.dir] + "/" +
                         (l.longname.empty() ? shortp.substr(l.dir.size() + 1) : l.longname);
    }
    std::string mattrib = t.out("mattrib -/ -i d.img ::");
    for (const auto& [path, attr] : attrs) {
      if (attr & kAttrDirectory) continue;
      std::string want;
      for (auto [bit, letter] : {std::pair{kAttrArchive, 'A'},
                                 {kAttrSystem, 'S'},
                                 {kAttrHidden, 'H'},
                                 {kAttrReadOnly, 'R'}})
        if (attr & bit) want += letter;
      std::istringstream in(mattrib);
      std::string l, got = "?";
      while (std::getline(in, l)) {
        size_t at = l.find("::");
        if (at == std::string::npos || upper(l.substr(at + 2)) != upper(longpath[path])) continue;
        got.clear();
        for (char ch : l.substr(0, at))
          if (ch != ' ') got += ch;
      }
      EXPECT_EQ(got, want) << path;
    }

    // Seconds are not shown by mdir: check them against what touch set.
    FindData d;
    ASSERT_TRUE(drives->findfirst("A:\\README.TXT", 0, d));
    EXPECT_EQ(d.time, 1);  // 00:00:02
    EXPECT_EQ(d.date, 1 << 5 | 1);
    ASSERT_TRUE(drives->findfirst("a:/games/noext", 0, d));
    EXPECT_EQ(d.time, 23 << 11 | 59 << 5 | 29);
    EXPECT_EQ(d.date, 119 << 9 | 12 << 5 | 31);

    auto label = drives->getlabel(1);
    if (auto shown = after(mdir, "Volume in drive : is ")) {
      ASSERT_TRUE(label);
      EXPECT_EQ(*label, *shown);
    } else {
      EXPECT_FALSE(label);
    }

    size_t freeat = mdir.find(" bytes free");
    ASSERT_NE(freeat, std::string::npos);
    std::string number;
    for (size_t i = mdir.rfind('\n', freeat) + 1; i < freeat; ++i)
      if (mdir[i] != ' ') number += mdir[i];
    DiskFree f = drives->diskfree(1);
    // Large volumes report bigger clusters to fit 16 bits: up to one of them is lost.
    uint64_t freebytes = uint64_t(f.freeclusters) * f.sectorspercluster * f.bytespersector;
    EXPECT_GE(std::stoull(number), freebytes);
    EXPECT_LT(std::stoull(number) - freebytes, uint64_t(f.sectorspercluster) * f.bytespersector);
    auto sector = after(t.out("minfo -i d.img ::"), "sector size: ");
    ASSERT_TRUE(sector);
    EXPECT_EQ(f.bytespersector, std::stoul(*sector));
    EXPECT_TRUE(warnings.empty()) << warnings[0];

    // Files read back byte for byte.
    auto in = drives->open("A:\\UTIL\\DEEP\\DEEPER\\COPY.BIN");
    ASSERT_TRUE(in);
    std::string got(40000, '\0');
    got.resize(in->read(got.data(), got.size()));
    EXPECT_EQ(got, testing::readall(t / "b"));
  }
}

// FAT16 at its largest: 64K clusters of up to 64K bytes, more bytes than 32 bits
// hold, still reported as they are, since each count fits function 36h's 16 bits.
TEST(FatMtools, FreeSpaceOfLargeFat16) {
  static const struct {
    const char* make;
    uint16_t spc;
  } cases[] = {
      {"mkfs.fat -F 16 -C d.img 2000000", 64},
      {"mkfs.fat -F 16 -s 128 -C d.img 4000000", 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    TempDir t;
    ASSERT_TRUE(t.sh(c.make));
    ASSERT_TRUE(t.sh("head -c 300000 /dev/zero > f && mcopy -i d.img f ::/F.BIN"));
    DiskFree f = drivea(t / "d.img")->diskfree(1);
    EXPECT_EQ(f.sectorspercluster, c.spc);
    EXPECT_EQ(f.bytespersector, 512);
    // fsck.fat -n ends with "d.img: 1 files, USED/TOTAL clusters".
    auto counts = words(t.out("fsck.fat -n d.img | tail -1"));
    ASSERT_EQ(counts.size(), 5u);
    size_t slash = counts[3].find('/');
    unsigned long used = std::stoul(counts[3].substr(0, slash)),
                  total = std::stoul(counts[3].substr(slash + 1));
    EXPECT_EQ(f.totalclusters, total);
    EXPECT_EQ(f.freeclusters, total - used);
    std::string mdir = t.out("mdir -i d.img ::");
    std::string number;
    for (size_t i = mdir.rfind('\n', mdir.find(" bytes free")) + 1; mdir[i] != 'b'; ++i)
      if (mdir[i] >= '0' && mdir[i] <= '9') number += mdir[i];
    EXPECT_EQ(std::stoull(number), uint64_t(f.freeclusters) * f.sectorspercluster * 512);
  }
}

// An image cut short inside a FAT of several pieces: the free clusters are
// those of the entries that can be read whole, up to the first that cannot.
TEST(FatMtools, FreeSpaceOfAFatCutShort) {
  static const struct {
    const char* make;
    uint32_t cut;  // FAT bytes left
  } cases[] = {
      {"mkfs.fat -F 16 -s 1 -C d.img 30000", 1000},
      {"mkfs.fat -F 16 -s 1 -C d.img 30000", 65536},   // at the end of the first piece
      {"mkfs.fat -F 16 -s 1 -C d.img 30000", 100001},  // inside an entry of the second
      {"mkfs.fat -F 32 -s 1 -C d.img 40000", 65539},
      {"mkfs.fat -F 32 -s 1 -C d.img 40000", 200000},
      {"mformat -C -f 1440 -i d.img ::", 1001},
      {"mformat -C -f 1440 -i d.img ::", 9},  // two pairs in fewer bytes than a word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.make) + " cut at " + std::to_string(c.cut));
    TempDir t;
    ASSERT_TRUE(t.sh(c.make));
    // Files spread over the disk, so that the free clusters are not one run.
    ASSERT_TRUE(
        t.sh("head -c 70000 /dev/zero > f && for i in 1 2 3 4 5 6; do mcopy -i d.img f "
             "::/F$i.BIN || exit 1; done && mdel -i d.img ::/F2.BIN ::/F5.BIN"));
    std::string whole = testing::readall(t / "d.img");
    Status st;
    auto full = Volume::mount(memsource(whole), st, nullptr);
    ASSERT_TRUE(full);
    const Bpb b = full->bpb();
    ASSERT_LT(c.cut, b.fatbytes);
    auto v = Volume::mount(memsource(whole.substr(0, b.fatstart + c.cut)), st, nullptr);
    ASSERT_TRUE(v);
    const uint8_t* fat = reinterpret_cast<const uint8_t*>(whole.data()) + b.fatstart;
    uint64_t free = 0, total = b.clusters, spc = b.sectorspercluster;
    for (uint32_t k = 2; k < b.clusters + 2; ++k) {
      uint64_t off = b.fatbits == 12 ? k + k / 2 : uint64_t(k) * (b.fatbits / 8);
      if (off + (b.fatbits == 32 ? 4 : 2) > c.cut) break;
      uint32_t e = b.fatbits == 12   ? (get16(fat + off) >> (k & 1 ? 4 : 0)) & 0xFFF
                   : b.fatbits == 16 ? get16(fat + off)
                                     : get32(fat + off) & 0x0FFFFFFF;
      free += e == 0;
    }
    for (; total > 0xFFFF; total /= 2, spc *= 2) free /= 2;
    DiskFree d = v->diskfree();
    EXPECT_EQ(d.freeclusters, free);
    EXPECT_EQ(d.sectorspercluster, spc);
    EXPECT_EQ(full->diskfree().totalclusters, d.totalclusters);
  }
}

TEST(FatMtools, WrittenLabelsSatisfyMlabelAndFsck) {
  static const struct {
    const char* make;
    const char* old;  // label before, none when nullptr
    const char* now;  // the 11 bytes written
    const char* shown;
  } cases[] = {
      {"mformat -C -f 1440 -i d.img ::", nullptr, "NEWLABEL   ", "NEWLABEL   "},
      {"mformat -C -f 360 -v OLD -i d.img ::", "OLD        ", "RENAMED    ", "RENAMED    "},
      {"mkfs.fat -F 16 -s 2 -C d.img 8192", nullptr, "FAT16 DISK ", "FAT16 DISK "},
      {"mkfs.fat -F 16 -s 2 -n OLDNAME -C d.img 8192", "OLDNAME    ", "NEWNAME    ", "NEWNAME    "},
      {"mkfs.fat -F 32 -s 1 -C d.img 40000", nullptr, "BIGDISK    ", "BIGDISK    "},
      {"mkfs.fat -F 32 -s 1 -n THIRTYTWO -C d.img 40000", "THIRTYTWO  ", "RENAMED32  ",
       "RENAMED32  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    TempDir t;
    ASSERT_TRUE(t.sh(c.make));
    ASSERT_TRUE(t.sh("echo a > a && mcopy -i d.img a ::/A.TXT"));
    auto drives = drivea(t / "d.img");
    auto before = drives->getlabel(1);
    ASSERT_EQ(before.has_value(), c.old != nullptr);
    if (c.old) {
      EXPECT_EQ(*before, c.old);
      EXPECT_TRUE(drives->renamelabel(1, c.old, c.now));
    } else {
      EXPECT_TRUE(drives->createlabel(1, c.now));
      EXPECT_FALSE(drives->createlabel(1, "SECOND     "));  // one label only
    }
    EXPECT_EQ(drives->getlabel(1), c.now);
    EXPECT_EQ(t.out("mlabel -s -i d.img ::"), std::string(" Volume label is ") + c.shown + "\n");
    EXPECT_TRUE(t.sh("fsck.fat -n d.img")) << t.out("fsck.fat -n d.img");
    EXPECT_EQ(t.out("fsck.fat -n d.img").find("differ"), std::string::npos);
    EXPECT_NE(t.out("minfo -i d.img ::").find(std::string("disk label=\"") + c.now),
              std::string::npos);
    FindData d;
    EXPECT_TRUE(drives->findfirst("A:\\A.TXT", 0, d));  // the rest untouched
  }
}

}  // namespace
}  // namespace platform
