// DMK, D88 and MSA images, and Atari .ST boot sectors, read like the raw
// image of the same disk: dsk2dmk's and hmsa's conversions of mtools-made
// disks, and images written here for what those tools never write (other
// geometries, single density, CRC errors, missing sectors, lying headers).
#include "media/containers.h"

#include <gtest/gtest.h>

#include <set>

#include "host/host.h"
#include "media/crc.h"
#include "testing/memsource.h"
#include "testing/seendisk.h"
#include "testing/testdisk.h"
#include "testing/trackimages.h"

namespace platform {
namespace {

using testing::D88Spec;
using testing::DmkSpec;
using testing::Fault;
using testing::firstfolder;
using testing::Geometry;
using testing::makedisk;
using testing::seen;
using testing::TempDir;

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += s + "\n";
  return out;
}

TEST(Containers, ToolConversionsReadAsTheRawDisk) {
  TempDir t;
  makedisk(t, "raw.img", "-f 720");
  std::string want = seen(t / "raw.img");
  ASSERT_NE(want.find("LAST.TXT"), std::string::npos) << want;
  // hmsa exits with 1 whether or not it converted: its output is the check.
  ASSERT_TRUE(
      t.sh("dsk2dmk raw.img disk.dmk >/dev/null && cp raw.img disk.st && "
           "{ hmsa disk.st >/dev/null; test -s disk.msa; } && "
           "mv disk.dmk disk1.img && mv disk.msa disk2.img"));
  for (const char* name : {"disk1.img", "disk2.img"}) {
    std::vector<std::string> warnings;
    EXPECT_EQ(seen(t / name, &warnings), want) << name;
    EXPECT_EQ(joined(warnings), "") << name;
  }
}

TEST(Containers, WrittenHereReadAsTheRawDisk) {
  TempDir t;
  makedisk(t, "dd.img", "-f 720");
  makedisk(t, "ss.img", "-f 160");
  makedisk(t, "hd.img", "-t 77 -h 2 -s 8 -S 3");  // a PC-98 disk of 1024-byte sectors
  std::string dd = testing::readall(t / "dd.img"), ss = testing::readall(t / "ss.img"),
              hd = testing::readall(t / "hd.img");
  uint64_t docs = firstfolder(dd, 512);
  ASSERT_GT(docs, 0u);
  Geometry g, one{1, 8, 512}, big{2, 8, 1024};
  DmkSpec mfm, fm, fmsingle, mixed, dmkone, twice, deleted;
  fm.fm = fmsingle.fm = fmsingle.singlebytes = mixed.mixed = true;
  dmkone.g = one;
  twice.faults = {{0, Fault::kTwice}, {docs, Fault::kTwice}};
  deleted.faults = {{docs, Fault::kDeleted}};
  D88Spec d88, d88short, d88hd, d88one, d88deleted;
  d88short.shorttable = true;
  d88hd.g = big, d88hd.media = 0x20;
  d88one.g = one;
  d88deleted.faults = {{docs, Fault::kDeleted}};
  const char* kDeletedLine = "1 sector was recorded with errors or as deleted data";
  const struct {
    const char* name;
    const std::string* raw;
    std::string image;
    std::string warning;  // the one line expected, "" for none
  } cases[] = {
      {"DMK, MFM", &dd, dmkimage(dd, mfm), ""},
      {"DMK, FM with its bytes doubled", &dd, dmkimage(dd, fm), ""},
      {"DMK, FM in single bytes", &dd, dmkimage(dd, fmsingle), ""},
      {"DMK, FM and MFM sectors in one track", &dd, dmkimage(dd, mixed), ""},
      {"DMK, single-sided", &ss, dmkimage(ss, dmkone), ""},
      {"DMK, a bad copy before a sound one", &dd, dmkimage(dd, twice), ""},
      {"DMK, deleted data", &dd, dmkimage(dd, deleted),
       "the DMK image: " + std::string(kDeletedLine)},
      {"D88, 2DD", &dd, d88image(dd, d88), ""},
      {"D88, the older short track table", &dd, d88image(dd, d88short), ""},
      {"D88, 2HD of 1024-byte sectors", &hd, d88image(hd, d88hd), ""},
      {"D88, single-sided", &ss, d88image(ss, d88one), ""},
      {"D88, deleted data", &dd, d88image(dd, d88deleted),
       "the D88 image: " + std::string(kDeletedLine)},
      {"MSA", &dd, msaimage(dd, g), ""},
      {"MSA, single-sided", &ss, msaimage(ss, one), ""},
  };
  std::string wantdd = seen(t / "dd.img"), wantss = seen(t / "ss.img"), wanthd = seen(t / "hd.img");
  ASSERT_NE(wanthd.find("x1024\n"), std::string::npos) << wanthd;
  for (const auto& c : cases) {
    testing::writeall(t / "d.img", c.image);
    std::vector<std::string> warnings;
    const std::string& want = c.raw == &dd ? wantdd : c.raw == &ss ? wantss : wanthd;
    EXPECT_EQ(seen(t / "d.img", &warnings), want) << c.name;
    EXPECT_EQ(joined(warnings), c.warning.empty() ? "" : c.warning + "\n") << c.name;
  }
}

// The images written here are what other readers take them for: Hatari's
// hmsa and MAME's floptool give back the raw disk they were made from.
TEST(Containers, OtherReadersAgreeWithTheImagesWrittenHere) {
  TempDir t;
  makedisk(t, "raw.img", "-f 720");
  std::string raw = testing::readall(t / "raw.img");
  testing::writeall(t / "w.msa", testing::msaimage(raw, {}));
  testing::writeall(t / "w.d88", testing::d88image(raw, {}));
  testing::writeall(t / "w.dmk", testing::dmkimage(raw, {}));
  ASSERT_TRUE(
      t.sh("{ hmsa w.msa >/dev/null; test -s w.st; } && "
           "floptool flopconvert d88 pc w.d88 d88.img >/dev/null && "
           "floptool flopconvert dmk pc w.dmk dmk.img >/dev/null"));
  for (const char* name : {"w.st", "d88.img", "dmk.img"})
    EXPECT_TRUE(testing::readall(t / name) == raw) << name;
}

// A lost sector ends its folder, and the walk goes on; each disk gets its
// lines naming what was lost.
TEST(Containers, LostSectorsAreBadSectors) {
  TempDir t;
  makedisk(t, "raw.img", "-f 720");
  std::string raw = testing::readall(t / "raw.img");
  uint64_t docs = firstfolder(raw, 512);
  std::string n = std::to_string(docs);
  auto image = [&](const std::string& format, Fault f) {
    DmkSpec dmk;
    D88Spec d88;
    dmk.faults = d88.faults = {{docs, f}};
    return format == "DMK" ? dmkimage(raw, dmk) : d88image(raw, d88);
  };
  const struct {
    const char* format;
    Fault fault;
    bool crc;  // a line counts it among the sectors that failed their CRC
  } cases[] = {
      {"DMK", Fault::kDataCrc, true}, {"DMK", Fault::kIdCrc, false},
      {"DMK", Fault::kGone, false},   {"D88", Fault::kDataCrc, true},
      {"D88", Fault::kIdCrc, false},  {"D88", Fault::kNoData, false},
      {"D88", Fault::kGone, false},   {"D88", Fault::kTimeout, false},
  };
  for (const auto& c : cases) {
    std::string name = c.format + std::string(" fault ") + std::to_string(int(c.fault));
    testing::writeall(t / "d.img", image(c.format, c.fault));
    std::vector<std::string> warnings;
    std::string got = seen(t / "d.img", &warnings);
    EXPECT_NE(got.find("\\DOCS 16 "), std::string::npos) << name << got;
    EXPECT_EQ(got.find("\\DOCS\\RAND.BIN"), std::string::npos) << name << got;
    EXPECT_NE(got.find("\\EMPTY\\."), std::string::npos) << name << got;
    std::string the = "the " + std::string(c.format) + " image";
    std::multiset<std::string> want{the + ": sector " + n + " is missing and read as bad",
                                    "the image is cut short inside \\DOCS"};
    if (c.crc) want.insert(the + " holds 1 sector whose data fail their CRC");
    EXPECT_EQ(std::multiset<std::string>(warnings.begin(), warnings.end()), want)
        << name << ":\n"
        << joined(warnings);
  }
}

// Files cut short and headers that claim more than the file holds are read as
// far as they go, with a line saying where they end.
TEST(Containers, CutShortAndLyingFiles) {
  TempDir t;
  makedisk(t, "raw.img", "-f 720");
  std::string raw = testing::readall(t / "raw.img");
  std::string want = seen(t / "raw.img");
  std::string dmk = testing::dmkimage(raw, {}), d88 = testing::d88image(raw, {});
  std::string msa = testing::msaimage(raw, {});
  size_t len = uint8_t(dmk[2]) | uint8_t(dmk[3]) << 8;
  DmkSpec dmkclaim;
  dmkclaim.claimtracks = 255;
  D88Spec d88claim;
  d88claim.claimsize = 0xFFFFFFF0;
  const struct {
    const char* name;
    std::string image;
    std::string line;  // the container's line; "" for a cut-short disk's own only
    bool whole;        // every sector still read
  } cases[] = {
      {"DMK cut inside track 101", dmk.substr(0, 16 + 101 * len + len / 2),
       "the DMK image ends inside cylinder 50 head 1", false},
      {"DMK claiming 255 cylinders", testing::dmkimage(raw, dmkclaim),
       "the DMK image ends before cylinder 80 head 0", true},
      {"D88 cut short", d88.substr(0, d88.size() * 2 / 3), "the D88 image ends inside cylinder",
       false},
      {"D88 claiming 4 GB", testing::d88image(raw, d88claim),
       "the D88 image is " + std::to_string(d88.size()) +
           " bytes long, not the 4294967280 it gives",
       true},
      {"MSA cut short", msa.substr(0, msa.size() * 2 / 3), "the MSA image ends inside cylinder",
       false},
      {"MSA claiming 65536 cylinders", testing::msaimage(raw, {}, 0xFFFF),
       "the MSA image ends before cylinder 80 head 0", true},
  };
  for (const auto& c : cases) {
    testing::writeall(t / "d.img", c.image);
    std::vector<std::string> warnings;
    std::string got = seen(t / "d.img", &warnings);
    if (c.whole) {
      EXPECT_EQ(got, want) << c.name;
    }
    auto has = [&](const std::string& start) {
      for (const std::string& w : warnings)
        if (w.rfind(start, 0) == 0) return true;
      return false;
    };
    EXPECT_TRUE(has(c.line)) << c.name << ":\n" << joined(warnings);
    if (!c.whole) {
      EXPECT_TRUE(has("the image is cut short")) << c.name << ":\n" << joined(warnings);
    } else {
      EXPECT_EQ(warnings.size(), 1u) << c.name << ":\n" << joined(warnings);
    }
  }
}

// Headers that describe no floppy are refused, saying why.
TEST(Containers, HeadersOfNoFloppy) {
  TempDir t;
  makedisk(t, "raw.img", "-f 720");
  std::string raw = testing::readall(t / "raw.img");
  std::string msa = testing::msaimage(raw, {}), dmk = testing::dmkimage(raw, {});
  msa[2] = 0x03, msa[3] = char(0xE8);  // 1000 sectors a track
  dmk[2] = 0x01, dmk[3] = char(0x80);  // tracks of 32769 bytes
  const struct {
    const char* name;
    std::string image, problem;
  } cases[] = {
      {"MSA", msa,
       "is an MSA image that holds no sectors: it describes no disk: 1000 sectors a track, 2 "
       "sides, tracks 0 to 79"},
      {"DMK", dmk, "is a DMK image that holds no sectors: it gives its tracks 32769 bytes"},
  };
  for (const auto& c : cases) {
    testing::writeall(t / "d.img", c.image);
    EXPECT_EQ(seen(t / "d.img"), "not ready: " + c.problem) << c.name;
  }
}

// A header may claim any disk in a few bytes: what lies past the limit is not
// unpacked, and the line says so.
TEST(Containers, ReadersStopAtTheLimit) {
  std::string msa("\x0E\x0F\x00\x40\x00\x01\x00\x00\xFF\xFF", 10);
  for (int i = 0; i < 2100; ++i) msa += std::string("\x00\x04\xE5\x00\x80\x00", 6);  // 32 KB each
  ImageContents c = readmsa(std::vector<uint8_t>(msa.begin(), msa.end()));
  EXPECT_LE(c.store.size(), kMaxImageBytes);
  EXPECT_EQ(c.damage, std::vector<std::string>{kTooLarge});
  // A DMK whose 64 pointers of every track all lead to one 8 KB sector: it is read once.
  std::string track(128, '\0'), id("\xFE\x00\x00\x01\x06", 5),
      data = "\xFB" + std::string(8192, 'd');
  for (int i = 0; i < 64; ++i) track[2 * i] = char(0x83), track[2 * i + 1] = char(0x80);
  for (const std::string* field : {&id, &data}) {
    uint16_t crc = kCrcAfterSync;
    for (char ch : *field) crc = crcccitt(crc, uint8_t(ch));
    track += "\xA1\xA1\xA1" + *field + char(crc >> 8) + char(crc & 0xFF) + std::string(22, 'N');
  }
  track.resize(0x4000, 'N');
  std::string dmk = std::string("\0\xFF\x00\x40", 4) + std::string(12, '\0');
  for (int i = 0; i < 510; ++i) dmk += track;
  c = readdmk(std::vector<uint8_t>(dmk.begin(), dmk.end()));
  EXPECT_EQ(c.sectors.size(), 510u);
  EXPECT_EQ(c.store.size(), 510u * 8192);
  EXPECT_TRUE(c.damage.empty());
}

TEST(Containers, LabelsAreNeverWritten) {
  TempDir t;
  makedisk(t, "raw.img", "-f 720");
  std::string raw = testing::readall(t / "raw.img");
  for (const std::string& image :
       {testing::dmkimage(raw, {}), testing::d88image(raw, {}), testing::msaimage(raw, {})}) {
    testing::writeall(t / "d.img", image);
    auto d = fatdisk(t / "d.img");
    ASSERT_TRUE(d->ready().ok);
    Status st = d->writelabel(std::string("PRESERVED  "), "NEW        ", now());
    EXPECT_EQ(st.problem, "is read-only");
    EXPECT_EQ(testing::readall(t / "d.img"), image);
  }
}

// An mkfs.fat disk with its boot sector made over as an Atari one.
std::string atari(std::string img) {
  img[0] = img[1] = img[2] = 0;  // no x86 jump
  img[510] = img[511] = 0;       // no 55AAh
  img[14] = img[15] = 0;         // 0 reserved sectors; the FATs stay at sector 1
  img[21] = 0;                   // media byte 0 in the BPB
  uint32_t spf = uint8_t(img[22]) | uint8_t(img[23]) << 8;
  for (uint32_t f = 0; f < uint8_t(img[16]); ++f) img[512 + f * spf * 512] = 0;  // and the FATs
  return img;
}

// No raw FAT image, PC or Atari, is taken for one of these formats.
TEST(Containers, RawImagesAreNoContainer) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mformat -C -f 360 -i a.img :: && mformat -C -f 1440 -i b.img :: && "
           "mkfs.fat -C c.img 720 >/dev/null && mkfs.fat -C -F 16 d.img 20480 >/dev/null && "
           "hmsa e.st DS >/dev/null && dd if=/dev/zero of=f.img bs=512 count=720 2>/dev/null"));
  testing::writeall(t / "g.st", atari(testing::readall(t / "c.img")));
  // 16 heads put a D88's write-protect 10h and media 00h at 1Ah-1Bh, and the
  // hidden sectors a disk size of near 4 GB after them.
  ASSERT_TRUE(t.sh("mkfs.fat -C -F 16 -g 16/63 -h 4000000000 h.img 20480 >/dev/null"));
  for (const char* name : {"a.img", "b.img", "c.img", "d.img", "e.st", "f.img", "g.st", "h.img"}) {
    std::string f = testing::readall(t / name);
    std::vector<uint8_t> head(f.begin(), f.begin() + long(std::min(f.size(), kProbeBytes)));
    EXPECT_EQ(imageformat(head.data(), head.size(), name), std::nullopt) << name;
  }
}

TEST(Containers, AtariBootSectors) {
  TempDir t;
  makedisk(t, "raw.img", "-f 720");
  std::string raw = testing::readall(t / "raw.img"), st = atari(raw);
  std::string want = seen(t / "raw.img");
  std::string nofat = st;
  std::fill(nofat.begin() + 512, nofat.begin() + 1024, '\0');
  testing::writeall(t / "disk.st", st);
  ASSERT_TRUE(t.sh("hmsa disk.st >/dev/null; test -s disk.msa"));
  const struct {
    const char* name;
    std::string image;
    bool reads;
  } cases[] = {
      {"the Atari boot sector", st, true},
      {"as hmsa packs it", testing::readall(t / "disk.msa"), true},
      {"in an MSA written here", testing::msaimage(st, {}), true},
      {"in a DMK", testing::dmkimage(st, {}), true},
      {"a sector short of its BPB", st.substr(0, st.size() - 512), false},
      {"a sector more than its BPB", st + std::string(512, '\0'), false},
      {"no FAT at sector 1", nofat, false},
  };
  for (const auto& c : cases) {
    testing::writeall(t / "d.img", c.image);
    std::vector<std::string> warnings;
    std::string got = seen(t / "d.img", &warnings);
    if (c.reads) {
      EXPECT_EQ(got, want) << c.name;
      EXPECT_EQ(joined(warnings), "") << c.name;
    } else {
      EXPECT_EQ(got, "not ready: is not a FAT disk: there are no reserved sectors") << c.name;
    }
  }
  // A raw .ST takes a new label where the disk's root lies, and nothing else changes.
  testing::writeall(t / "d.st", st);
  {
    auto d = fatdisk(t / "d.st");
    ASSERT_TRUE(d->ready().ok);
    ASSERT_TRUE(d->writelabel(std::string("PRESERVED  "), "RENAMED    ", now()).ok);
  }
  std::string renamed = testing::readall(t / "d.st"), wantrenamed = want;
  wantrenamed.replace(wantrenamed.find("PRESERVED"), 9, "RENAMED  ");
  wantrenamed.replace(wantrenamed.find("PRESERVE.D"), 10, "RENAMED");
  EXPECT_EQ(seen(t / "d.st"), wantrenamed);
  size_t changed = 0;
  for (size_t i = 0; i < st.size(); ++i) changed += st[i] != renamed[i];
  EXPECT_LE(changed, 2u * 11);  // the root entry's name and the boot sector's copy
  // Hatari's own blank disk, files copied on by mtools, and its MSA.
  ASSERT_TRUE(
      t.sh("hmsa blank.st DS >/dev/null && printf 'hello\\n' > HELLO.TXT && "
           "MTOOLS_SKIP_CHECK=1 mcopy -i blank.st HELLO.TXT :: && "
           "{ hmsa blank.st >/dev/null; test -s blank.msa; }"));
  std::string blank = seen(t / "blank.st");
  EXPECT_NE(blank.find("\\HELLO.TXT 32 "), std::string::npos) << blank;
  EXPECT_EQ(seen(t / "blank.msa"), blank);
}

}  // namespace
}  // namespace platform
