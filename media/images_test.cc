// Preservation images read like the raw image of the same disk: dsktrans's
// conversions of mtools-made disks, and ImageDisk files written here for the
// records dsktrans never writes (packed, missing, deleted, out of order).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "host/host.h"
#include "media/disk.h"
#include "media/sectorimage.h"
#include "testing/memsource.h"
#include "testing/seendisk.h"
#include "testing/testdisk.h"

namespace platform {
namespace {

using testing::bytes;
using testing::firstfolder;
using testing::makedisk;
using testing::seen;
using testing::TempDir;
using namespace std::string_literals;

TEST(Images, DsktransConversionsReadAsTheRawDisk) {
  TempDir t;
  makedisk(t, "raw.img");
  std::string want = seen(t / "raw.img");
  ASSERT_NE(want.find("LAST.TXT"), std::string::npos) << want;
  for (const char* type : {"imd", "tele", "copyqm", "cfi"}) {
    std::string name = std::string("disk.") + (std::string(type) == "cfi" ? "cfi" : type);
    ASSERT_TRUE(t.sh("dsktrans -otype " + std::string(type) + " raw.img " + name)) << type;
    std::vector<std::string> warnings;
    EXPECT_EQ(seen(t / name, &warnings), want) << type;
    EXPECT_TRUE(warnings.empty()) << type << ": " << warnings[0];
  }
}

// ImageDisk, written here: a track per cylinder and head of perTrack sectors,
// each with the record type of its logical number (1 when not given).
struct Imd {
  uint32_t heads = 2, perTrack = 9, size = 512;
  std::string comment = "IMD 1.18: 20/12/2026 12:00:00\r\ntest";
  bool pack = false;                    // uniform sectors as packed records
  bool backwards = false;               // sectors stored in reverse order
  std::map<uint64_t, uint8_t> records;  // logical sector -> record type; 0xFF: left out

  std::string of(const std::string& raw) const {
    std::string out = comment + "\x1A";
    uint32_t code = 0;
    while ((128u << code) < size) ++code;
    uint64_t track = uint64_t(size) * perTrack, tracks = raw.size() / track;
    for (uint64_t tr = 0; tr < tracks; ++tr) {
      std::vector<uint32_t> order;
      for (uint32_t s = 0; s < perTrack; ++s)
        if (!records.count(tr * perTrack + s) || records.at(tr * perTrack + s) != 0xFF)
          order.push_back(s);
      if (backwards) std::reverse(order.begin(), order.end());
      out += char(5);
      out += char(tr / heads);
      out += char(tr % heads);
      out += char(order.size());
      out += char(code);
      for (uint32_t s : order) out += char(s + 1);
      for (uint32_t s : order) {
        uint64_t n = tr * perTrack + s;
        std::string data = raw.substr(n * size, size);
        uint8_t type = records.count(n) ? records.at(n) : 1;
        bool uniform = data.find_first_not_of(data[0]) == std::string::npos;
        if (type == 1 && pack && uniform) type = 2;
        out += char(type);
        if (type == 0) continue;
        out += type % 2 == 0 ? data.substr(0, 1) : data;
      }
    }
    return out;
  }
};

TEST(Images, HandMadeImageDiskRecords) {
  TempDir t;
  makedisk(t, "raw.img");
  std::string raw = testing::readall(t / "raw.img");
  std::string want = seen(t / "raw.img");
  uint64_t docs = firstfolder(raw, 512);
  ASSERT_GT(docs, 0u);
  Imd plain, packed, reversed, longcomment, marked;
  packed.pack = true;
  reversed.backwards = true;
  longcomment.comment = "IMD 1.18\r\n" + std::string(6000, 'c');
  uint64_t last = raw.size() / 512 - 1;  // blank: a packed record holds it
  ASSERT_EQ(raw.find_first_not_of(raw[last * 512], last * 512), std::string::npos);
  // Deleted data, a data error, both, and a packed deleted record with an error.
  marked.records = {{docs, 3}, {docs + 1, 5}, {0, 7}, {last, 8}};
  static const struct {
    const char* name;
    const Imd* imd;
    const char* warning;  // the one line expected, "" for none
  } cases[] = {
      {"plain records", &plain, ""},
      {"packed records", &packed, ""},
      {"sectors stored out of order", &reversed, ""},
      {"a header comment of several KB", &longcomment, ""},
      {"deleted and bad-data records read as data", &marked,
       "the ImageDisk image: 4 sectors were recorded with errors or as deleted data"},
  };
  for (const auto& c : cases) {
    testing::writeall(t / "d.imd", c.imd->of(raw));
    std::vector<std::string> warnings;
    EXPECT_EQ(seen(t / "d.imd", &warnings), want) << c.name;
    std::string w;
    for (const std::string& x : warnings) w += x;
    EXPECT_EQ(w, c.warning) << c.name;
  }
}

TEST(Images, MissingSectorsEndTheirFolderAndTheWalkGoesOn) {
  TempDir t;
  makedisk(t, "raw.img");
  std::string raw = testing::readall(t / "raw.img");
  uint64_t docs = firstfolder(raw, 512);
  static const struct {
    const char* name;
    uint8_t record;
  } cases[] = {{"unavailable record", 0}, {"sector left out of the image", 0xFF}};
  for (const auto& c : cases) {
    Imd imd;
    imd.records = {{docs, c.record}};
    testing::writeall(t / "d.imd", imd.of(raw));
    std::vector<std::string> warnings;
    std::string got = seen(t / "d.imd", &warnings);
    EXPECT_NE(got.find("\\DOCS 16 "), std::string::npos) << c.name << got;
    EXPECT_EQ(got.find("\\DOCS\\RAND.BIN"), std::string::npos) << c.name << got;
    EXPECT_NE(got.find("\\ONE.TXT"), std::string::npos) << c.name << got;
    EXPECT_NE(got.find("\\EMPTY\\."), std::string::npos) << c.name << got;
    std::set<std::string> w(warnings.begin(), warnings.end());
    EXPECT_TRUE(w.count("the image is cut short inside \\DOCS")) << c.name;
    EXPECT_TRUE(w.count("the ImageDisk image: sector " + std::to_string(docs) +
                        " is missing and read as bad"))
        << c.name << ": " << (warnings.empty() ? "" : warnings.back());
  }
}

// A sector numbered outside the disk's run of numbers, as a protected or
// badly formatted track may hold, is left out; the other tracks keep their layout.
TEST(Images, AStraySectorNumberLeavesTheLayoutAlone) {
  TempDir t;
  makedisk(t, "raw.img");
  std::string raw = testing::readall(t / "raw.img");
  // Cylinder 39 head 1 recorded again: one packed sector numbered 0, one numbered 200.
  std::string stray = bytes({5, 39, 1, 2, 2, 0, 200, 2, 0xE5, 2, 0xE5});
  testing::writeall(t / "d.imd", Imd().of(raw) + stray);
  EXPECT_EQ(seen(t / "d.imd"), seen(t / "raw.img"));
}

TEST(Images, SectorsOf1024Bytes) {
  TempDir t;
  makedisk(t, "raw.img", "-t 77 -h 2 -s 8 -S 3");
  std::string raw = testing::readall(t / "raw.img");
  ASSERT_EQ(raw.size(), 77u * 2 * 8 * 1024);
  Imd imd;
  imd.perTrack = 8;
  imd.size = 1024;
  imd.pack = true;
  testing::writeall(t / "d.imd", imd.of(raw));
  std::string want = seen(t / "raw.img");
  ASSERT_NE(want.find("x1024\n"), std::string::npos) << want;
  EXPECT_EQ(seen(t / "d.imd"), want);
}

using testing::TempDir;
using namespace std::string_literals;

TEST(Images, FormatIsToldByContentAndCfiByNameAndChain) {
  TempDir t;
  makedisk(t, "raw.img");
  std::string want = seen(t / "raw.img");
  ASSERT_TRUE(
      t.sh("dsktrans -otype cfi raw.img a.cfi && cp a.cfi b.CfI && cp a.cfi c.img && "
           "cp raw.img d.cfi && dsktrans -otype imd raw.img e.img"));
  static const struct {
    const char* file;
    bool reads;
  } cases[] = {
      {"b.CfI", true},   // the name in any case
      {"c.img", false},  // a CFI chain under another name is not looked for
      {"d.cfi", true},   // a raw image named .cfi stays raw
      {"e.img", true},   // ImageDisk known by its header whatever the name
  };
  for (const auto& c : cases) {
    std::string got = seen(t / c.file);
    if (c.reads)
      EXPECT_EQ(got, want) << c.file;
    else
      EXPECT_EQ(got.rfind("not ready: is not a FAT disk", 0), 0u) << c.file << ": " << got;
  }
}

TEST(Images, LabelsAreNeverWritten) {
  TempDir t;
  makedisk(t, "raw.img");
  ASSERT_TRUE(t.sh("dsktrans -otype imd raw.img d.imd"));
  std::string before = testing::readall(t / "d.imd");
  auto d = fatdisk(t / "d.imd");
  ASSERT_TRUE(d->ready().ok);
  Status st = d->writelabel(std::string("PRESERVED  "), "NEW        ", now());
  EXPECT_FALSE(st.ok);
  EXPECT_EQ(st.problem, "is read-only");
  st = d->writelabel(std::nullopt, "NEW        ", now());
  EXPECT_FALSE(st.ok);
  EXPECT_EQ(testing::readall(t / "d.imd"), before);
}

// Damaged and hostile files: each is read as far as it is sound and says why it stops.
TEST(Images, DamagedFilesSayWhatIsWrong) {
  std::string imd = "IMD 1.18\x1A";
  std::string td = "TD\0\0\x15\0\0\0\0\x02\0\0"s;
  std::string cqm(133, '\0');
  cqm.replace(0, 3, "CQ\x14");
  std::string sound = cqm;
  sound[3] = 0, sound[4] = 2, sound[0x10] = 9, sound[0x12] = 2, sound[0x5A] = sound[0x5B] = 40;
  static const struct {
    const char* name;
    std::string file;
    const char* says;  // within the notes or the failure
  } cases[] = {
      {"IMD header never ends", "IMD 1.18 no end",
       "is an ImageDisk image that holds no sectors: it has no end to its header comment"},
      {"IMD size code past 8 KB", imd + bytes({5, 0, 0, 1, 7, 1, 1}), "sector size code of 7"},
      {"IMD size table past 8 KB", imd + bytes({5, 0, 0, 1, 0xFF, 1, 0x00, 0x40, 1}),
       "16384 bytes"},
      {"IMD more sectors than the file holds", imd + bytes({5, 0, 0, 200, 2}),
       "ends inside the header of cylinder 0 head 0"},
      {"IMD record cut short", imd + bytes({5, 0, 0, 1, 2, 1, 1, 'x'}),
       "ends inside cylinder 0 head 0"},
      {"IMD unknown record type", imd + bytes({5, 0, 0, 1, 2, 1, 9}), "record of type 9"},
      {"TeleDisk cut inside a track", td + bytes({9, 0, 0, 0, 0, 0, 1, 2, 0}),
       "ends inside cylinder 0 head 0"},
      {"TeleDisk sector of 16 KB", td + bytes({1, 0, 0, 0, 0, 0, 1, 7, 0, 0, 1, 0, 0}),
       "16384 bytes"},
      {"TeleDisk packed stream of noise", "td" + td.substr(2) + std::string(300, '\x5A'),
       "TeleDisk image"},
      {"CopyQM without heads", cqm, "describes no disk"},
      {"CopyQM cut short", sound + bytes({0x10, 0, 1, 2}), "ends inside a run of data"},
  };
  for (const auto& c : cases) {
    Status st;
    std::vector<std::string> notes;
    auto src = preservedimage(memsource(c.file), "x.img", st, notes);
    std::string all = st.problem;
    for (const std::string& n : notes) all += "\n" + n;
    EXPECT_NE(all.find(c.says), std::string::npos) << c.name << ": " << all;
  }
}

TEST(Images, ReadsAtAndPastTheEnd) {
  ImageContents c;
  c.store.assign(1024, 'x');
  c.track(0, 0);
  c.add({.id = 1, .size = 512, .held = true});
  c.add({.id = 2, .size = 512, .held = true, .at = 512});
  SectorImage img(std::move(c), "test");
  char buf[600];
  EXPECT_EQ(img.size(), 1024u);
  EXPECT_EQ(img.readat(buf, sizeof buf, 1000), 24u);
  EXPECT_EQ(img.readat(buf, sizeof buf, 1024), 0u);
  EXPECT_EQ(img.readat(buf, sizeof buf, 5000), 0u);
}

// A track that records no sectors, at a place past every other track's.
TEST(Images, EmptyTracksTakeNoPlace) {
  ImageContents c;
  c.store.assign(512, 'x');
  c.track(0, 0);
  c.add({.id = 1, .size = 512, .held = true});
  c.track(9, 1);
  SectorImage img(std::move(c), "test");
  EXPECT_EQ(img.size(), 512u);
}

using testing::TempDir;

// TeleDisk, written here: every sector raw, except the flags given by logical number.
// Sectors in broken are stored in an encoding TeleDisk does not have.
std::string teledisk(const std::string& raw, const std::map<uint64_t, uint8_t>& flags,
                     const std::set<uint64_t>& broken = {}) {
  std::string out("TD\0\0\x15\0\0\0\0\x02\0\0", 12);
  const uint64_t perTrack = 9, size = 512;
  for (uint64_t t = 0; t < raw.size() / (perTrack * size); ++t) {
    out += {char(perTrack), char(t / 2), char(t % 2), 0};
    for (uint64_t s = 0; s < perTrack; ++s) {
      uint64_t n = t * perTrack + s;
      uint8_t f = flags.count(n) ? flags.at(n) : 0;
      out += {char(t / 2), char(t % 2), char(s + 1), 2, char(f), 0};
      if (f & 0x30) continue;  // no data block follows
      out += {char((size + 1) & 0xFF), char((size + 1) >> 8), char(broken.count(n) ? 3 : 0)};
      out += raw.substr(n * size, size);
    }
  }
  return out + '\xFF';
}

TEST(Images, TeleDiskSectorFlags) {
  TempDir t;
  makedisk(t, "raw.img");
  std::string raw = testing::readall(t / "raw.img");
  uint64_t last = raw.size() / 512 - 1, blank = last - 1;  // sectors nothing uses
  // A data error on the boot sector, no data for one blank sector, another
  // skipped as unused by DOS (it reads as zeros, as it is on the disk).
  testing::writeall(t / "d.td0", teledisk(raw, {{0, 0x02}, {blank, 0x20}, {last, 0x10}}));
  std::vector<std::string> warnings;
  EXPECT_EQ(seen(t / "d.td0", &warnings), seen(t / "raw.img"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "the TeleDisk image: 1 sector was recorded with errors or as deleted "
            "data; sector " +
                std::to_string(blank) + " is missing and read as bad");
}

// However many sectors do not unpack, the disk gets one line for them and one
// naming them among the missing.
TEST(Images, TeleDiskSectorsThatDoNotUnpackMakeOneLine) {
  TempDir t;
  makedisk(t, "raw.img");
  std::string raw = testing::readall(t / "raw.img");
  uint64_t last = raw.size() / 512 - 1;
  testing::writeall(t / "d.td0", teledisk(raw, {}, {last - 4, last - 3, last}));
  std::vector<std::string> warnings;
  EXPECT_EQ(seen(t / "d.td0", &warnings), seen(t / "raw.img"));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "the TeleDisk image holds 3 sectors in a form that does not unpack",
                          "the TeleDisk image: sectors " + std::to_string(last - 4) + "-" +
                              std::to_string(last - 3) + " and " + std::to_string(last) +
                              " are missing and read as bad"}));
}

using testing::TempDir;

// A missing boot sector leaves nothing to mount: the failure says so, and the
// line naming the missing sector is still shown.
TEST(Images, AMissingBootSectorIsNamed) {
  TempDir t;
  makedisk(t, "raw.img");
  Imd imd;
  imd.records = {{0, 0}};
  testing::writeall(t / "d.imd", imd.of(testing::readall(t / "raw.img")));
  std::vector<std::string> warnings;
  EXPECT_EQ(seen(t / "d.imd", &warnings), "not ready: holds no readable disk");
  EXPECT_EQ(warnings,
            std::vector<std::string>{"the ImageDisk image: sector 0 is missing and read as bad"});
}

// A CopyQM header may claim any geometry in a few bytes: a disk past the
// limit is cut there, not unpacked whole first.
TEST(Images, CopyQmUnpacksNoMoreThanTheLimit) {
  std::vector<uint8_t> head(133, 0);
  head[0] = 'C', head[1] = 'Q', head[2] = 0x14;
  head[4] = 0x20, head[0x10] = 255, head[0x12] = 2, head[0x5B] = 255;  // 8 KB sectors: 1 GB
  std::vector<uint8_t> runs = head;
  runs[0x5A] = 255;
  for (int i = 0; i < 40000; ++i) runs.insert(runs.end(), {0x00, 0x80, 0xF6});  // 32 KB each
  for (const auto& file : {head, runs}) {
    ImageContents c = readcopyqm(file);
    EXPECT_LE(c.store.size(), kMaxImageBytes);
    ASSERT_FALSE(c.damage.empty());
    EXPECT_EQ(c.damage.back(), "describes a disk larger than any floppy; the rest is not read");
  }
}

// Sectors past what any floppy holds are not even listed: a big file of
// packed or data-less records would otherwise cost many times its size.
TEST(Images, ImageDiskKeepsTheSectorsBeforeABadRecord) {
  // A data record of 128 bytes and a packed one, then the record that goes wrong.
  std::string start = "IMD 1.18\x1A" + bytes({5, 0, 0, 3, 0, 1, 2, 3}) + '\x01' +
                      std::string(128, 'd') + bytes({2, 0xE5});
  static const struct {
    const char* name;
    std::string tail;
    const char* damage;
  } cases[] = {
      {"unknown record type", bytes({9}),
       "has a sector record of type 9 in cylinder 0 head 0; the rest is not read"},
      {"record cut short", bytes({1, 'x'}), "ends inside cylinder 0 head 0"},
      {"file ends before the record", "", "ends inside cylinder 0 head 0"},
  };
  for (const auto& c : cases) {
    std::string f = start + c.tail;
    ImageContents r = readimage("ImageDisk", std::vector<uint8_t>(f.begin(), f.end()));
    ASSERT_EQ(r.sectors.size(), 2u) << c.name;
    EXPECT_EQ(r.tracks.at(0).count, 2u) << c.name;
    EXPECT_EQ(r.described, 256u) << c.name;
    const ImageSector &data = r.sectors[0], &fill = r.sectors[1];
    EXPECT_TRUE(data.held && !data.packed && data.id == 1 && data.at == 18) << c.name;
    EXPECT_TRUE(fill.held && fill.packed && fill.id == 2 && fill.fill == 0xE5) << c.name;
    EXPECT_EQ(r.damage, std::vector<std::string>{c.damage}) << c.name;
  }
}

TEST(Images, ReadersStopAtTheLimit) {
  std::string imd = "IMD 1.18\x1A";
  std::string td("TD\0\0\x15\0\0\0\0\x02\0\0", 12);
  for (int t = 0; t < 40; ++t) {  // 40 tracks of 255 packed sectors of 8 KB: 80 MB
    imd += bytes({5, t / 2, t % 2, 255, 6});
    for (int i = 1; i <= 255; ++i) imd += char(i);
    for (int i = 1; i <= 255; ++i) imd += bytes({2, 0});
    td += bytes({254, t / 2, t % 2, 0});  // 255 would end the file
    for (int i = 1; i <= 254; ++i) td += bytes({t / 2, t % 2, i, 6, 0x20, 0});  // no data
  }
  td += char(0xFF);
  for (const auto& [format, file] : {std::pair{"ImageDisk", imd}, {"TeleDisk", td}}) {
    ImageContents c = readimage(format, std::vector<uint8_t>(file.begin(), file.end()));
    uint64_t described = 0;
    for (const ImageSector& x : c.sectors) described += x.size;
    EXPECT_LE(described, kMaxImageBytes) << format;
    EXPECT_EQ(
        c.damage,
        std::vector<std::string>{"describes a disk larger than any floppy; the rest is not read"})
        << format;
    // Laid out, the cut disk still reaches the limit: the user is told once.
    auto notes = SectorImage(std::move(c), format).notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(),
                         "the " + std::string(format) + " image " + kTooLarge),
              1)
        << format;
  }
}

}  // namespace
}  // namespace platform
