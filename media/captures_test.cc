// Captures made here from mtools images, through the tests' own floppy
// writer, read back as the raw image they came from: every container, FM,
// MFM and both on one track, several data rates, jitter, drift, damaged and
// weak revolutions, an index inside a sector.
#include "media/captures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "media/crc.h"
#include "media/mfm.h"
#include "media/sectorimage.h"
#include "testing/fluxencode.h"
#include "testing/memsource.h"
#include "testing/testdisk.h"

namespace platform {
namespace {

using testing::Damage;
using testing::Geometry;
using testing::Reading;
using testing::TempDir;

// A disk of the given mformat geometry with folders, dated files and an attribute.
std::string rawdisk(const std::string& format) {
  TempDir t;
  EXPECT_TRUE(t.sh("export MTOOLS_SKIP_CHECK=1 TZ=UTC; mformat -C " + format +
                   " -v CAPTURED -i raw.img :: && mmd -i raw.img ::DOCS ::DOCS/DEEP && "
                   "printf 'line\\n%.0s' $(seq 900) > ONE.TXT && head -c 20000 /dev/urandom > "
                   "R.BIN && touch -d '1991-02-03 04:05:06' ONE.TXT R.BIN && "
                   "mcopy -m -i raw.img ONE.TXT :: && mcopy -m -i raw.img R.BIN ::DOCS && "
                   "mcopy -m -i raw.img ONE.TXT ::DOCS/DEEP/LAST.TXT && "
                   "mattrib -i raw.img +r ::ONE.TXT"));
  std::string raw = testing::readall(t / "raw.img");
  EXPECT_FALSE(raw.empty()) << format;
  return raw;
}

struct Read {
  std::string bytes;  // as far as they read
  std::vector<std::string> notes;
};

Read readback(ImageContents c, const std::string& format) {
  SectorImage img(std::move(c), format);
  Read r{std::string(img.size(), '\0'), img.notes()};
  r.bytes.resize(img.readat(r.bytes.data(), r.bytes.size(), 0));
  return r;
}

Read readfile(const std::string& format, const std::string& file) {
  return readback(readimage(format, std::vector<uint8_t>(file.begin(), file.end())), format);
}

Read readstreams(const std::map<std::string, std::string>& files) {
  std::vector<StreamFile> in;
  for (const auto& [name, bytes] : files) {
    StreamFile f;
    EXPECT_TRUE(streamname(name, f.cyl, f.head)) << name;
    f.name = name;
    f.bytes = memsource(bytes);
    in.push_back(f);
  }
  return readback(readkryoflux(in), "KryoFlux");
}

Geometry geometry(unsigned sectors, unsigned rate, unsigned gap3, unsigned cyls = 80) {
  Geometry g;
  g.cyls = cyls, g.sectors = sectors, g.rate = rate, g.gap3 = gap3;
  return g;
}

const Geometry kDD = geometry(9, 250, 80), kHD = geometry(18, 500, 84);

TEST(Captures, EveryContainerReadsAsTheRawDisk) {
  const std::string dd = rawdisk("-f 720"), hd = rawdisk("-f 1440");
  Reading two;
  two.index = 40000;  // the index inside a sector
  Reading three = two;
  three.revolutions = 3, three.seed = 4, three.index = 1234;
  Damage hurt;  // every damaged sector sound in another revolution
  hurt.garbled[{0, 0, 1}] = {0};
  hurt.garbled[{0, 1, 2}] = {1};
  hurt.weak[{5, 1, 9}] = {0};
  static const struct {
    const char* name;
    const std::string* raw;
    Geometry g;
  } disks[] = {{"720K", &dd, kDD}, {"1.44M", &hd, kHD}};
  for (const auto& d : disks) {
    static const char* formats[] = {"SCP", "SCP3", "KryoFlux", "HFE", "HFE3", "86F"};
    for (std::string f : formats) {
      SCOPED_TRACE(std::string(d.name) + " " + f);
      Read r = f == "SCP"        ? readfile("SCP", testing::scpfile(*d.raw, d.g, two, hurt))
               : f == "SCP3"     ? readfile("SCP", testing::scpfile(*d.raw, d.g, three))
               : f == "KryoFlux" ? readstreams(testing::kryofluxfiles(*d.raw, d.g, three, hurt))
               : f == "HFE"      ? readfile("HFE", testing::hfefile(*d.raw, d.g))
               : f == "HFE3"     ? readfile("HFE", testing::hfefile(*d.raw, d.g, true))
                                 : readfile("86F", testing::f86file(*d.raw, d.g));
      EXPECT_TRUE(r.bytes == *d.raw) << r.bytes.size() << " of " << d.raw->size();
      EXPECT_EQ(r.notes, std::vector<std::string>{});
    }
  }
}

TEST(Captures, FmMixedTracksAndOtherRates) {
  // FM: five sectors of 512 bytes a track at 125 kbit/s.
  const std::string fm = rawdisk("-t 40 -h 2 -s 5"), dd = rawdisk("-f 720"),
                    k360 = rawdisk("-f 360");
  Geometry fmg = geometry(5, 250, 27, 40);
  fmg.fm = true;
  Geometry mixed = geometry(9, 250, 40);  // room for the boot sector in FM
  mixed.fmsectors = {{0, 0, 1}, {7, 1, 4}};
  Geometry wide = geometry(9, 300, 80, 40);  // a 360K disk in a 1.2M drive
  wide.rpm = 360, wide.doubled = true;
  Reading r;
  r.index = 777;
  static const struct {
    const char* name;
    const std::string* raw;
    const Geometry* g;
  } cases[] = {{"fm", &fm, &fmg}, {"mixed", &dd, &mixed}, {"360K at 300", &k360, &wide}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Read& got : {readfile("SCP", testing::scpfile(*c.raw, *c.g, r)),
                            readstreams(testing::kryofluxfiles(*c.raw, *c.g, r)),
                            readfile("HFE", testing::hfefile(*c.raw, *c.g)),
                            readfile("86F", testing::f86file(*c.raw, *c.g))}) {
      EXPECT_TRUE(got.bytes == *c.raw) << got.bytes.size() << " of " << c.raw->size();
      EXPECT_EQ(got.notes, std::vector<std::string>{});
    }
  }
}

TEST(Captures, F86TrackLengthsFollowTheDiskAndTrackFlags) {
  // Each track stored from a cell well inside a sector, so a track read a
  // cell too long or too short joins its end to its start in the wrong place.
  const std::string fm = rawdisk("-t 40 -h 2 -s 5"), dd = rawdisk("-f 720");
  Geometry fmg = geometry(5, 250, 27, 40);
  fmg.fm = true;
  using Form = testing::F86Form;
  auto form = [](unsigned slowdown, bool speedup, Form::Count count, int extra, size_t index,
                 bool surface = false) {
    Form f;
    f.slowdown = slowdown, f.speedup = speedup, f.count = count, f.extra = extra;
    f.index = index, f.surface = surface;
    return f;
  };
  static const struct {
    const char* name;
    const std::string* raw;
    const Geometry* g;
    Form form;
  } cases[] = {
      {"FM at half the rate", &fm, &fmg, form(0, false, Form::kExtra, 0, 20000)},
      {"1.5% slower", &dd, &kDD, form(15, false, Form::kExtra, 0, 40000)},
      {"2% slower, no count", &dd, &kDD, form(20, false, Form::kNone, 0, 35000)},
      {"1% slower, fewer cells", &dd, &kDD, form(10, false, Form::kExtra, -37, 50001)},
      {"2% faster", &dd, &kDD, form(20, true, Form::kExtra, 0, 60000)},
      {"the count is the track", &dd, &kDD, form(0, false, Form::kTotal, 123, 30000)},
      {"a surface after the whole data area", &dd, &kDD,
       form(15, false, Form::kExtra, 0, 40000, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read got = readfile("86F", testing::f86file(*c.raw, *c.g, {}, c.form));
    EXPECT_TRUE(got.bytes == *c.raw) << got.bytes.size() << " of " << c.raw->size();
    EXPECT_EQ(got.notes, std::vector<std::string>{});
  }
}

TEST(Captures, SectorsLostInEveryCopyAreBad) {
  const std::string hd = rawdisk("-f 1440");
  Reading r;
  Damage d;
  d.garbled[{0, 1, 2}] = {0, 1};  // logical 19: the root folder's first sector
  d.weak[{40, 0, 3}] = {0, 1};
  Geometry deleted = kHD;
  deleted.deleted = {{79, 1, 18}};
  static const struct {
    const char* format;
    std::string file;
    std::vector<std::string> notes;
  } cases[] = {
      {"SCP",
       testing::scpfile(hd, kHD, r, d),
       {"the SCP image: sectors 19 and 1442 are missing and read as bad"}},
      {"HFE",
       testing::hfefile(hd, kHD, true, d),
       {"the HFE image: sectors 19 and 1442 are missing and read as bad"}},
      {"86F",
       testing::f86file(hd, kHD, d),
       {"the 86F image: sectors 19 and 1442 are missing and read as bad"}},
      {"SCP",
       testing::scpfile(hd, deleted, r),
       {"the SCP image: 1 sector was recorded with errors or as deleted data"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    SectorImage img(readimage(c.format, std::vector<uint8_t>(c.file.begin(), c.file.end())),
                    c.format);
    EXPECT_EQ(img.notes(), c.notes);
    EXPECT_EQ(img.size(), hd.size());
    std::string all(hd.size(), '\0');
    size_t n = img.readat(all.data(), all.size(), 0);
    if (c.notes[0].find("missing") != std::string::npos) {
      EXPECT_EQ(n, 19u * 512);  // a read stops at the bad sector
      std::string after(512, '\0');
      EXPECT_EQ(img.readat(after.data(), 512, 20 * 512), 512u);
      EXPECT_EQ(after, hd.substr(20 * 512, 512));
    } else {
      EXPECT_TRUE(all == hd);
    }
  }
}

TEST(Captures, DamagedContainersSayWhatIsWrong) {
  const std::string dd = rawdisk("-f 720");
  Reading r;
  std::string scp = testing::scpfile(dd, kDD, r);
  std::string wrongsum = scp;
  wrongsum[12] = char(wrongsum[12] ^ 1);
  std::string hfe = testing::hfefile(dd, kDD);
  std::string f86 = testing::f86file(dd, kDD);
  std::string inside = f86;   // head 1's track starts inside head 0's header
  std::string noheads = scp;  // the first three tracks lose their "TRK"
  for (int k = 0; k < 3; ++k)
    noheads[get32(reinterpret_cast<const uint8_t*>(&scp[0x10 + 4 * k]))] = 'X';
  put32(reinterpret_cast<uint8_t*>(&inside[12]), get32(reinterpret_cast<uint8_t*>(&f86[8])) + 3);
  static const struct {
    const char* format;
    std::string file;
    std::string first;  // the first note
    bool whole;         // and every sector still read
  } cases[] = {
      {"SCP", wrongsum, "the SCP image has a checksum that does not match its contents", true},
      {"SCP", scp.substr(0, 100), "the SCP image ends inside its track table", false},
      {"SCP", noheads,
       "the SCP image has no track header for cylinder 0 head 0; 2 more tracks are damaged", false},
      {"SCP", scp.substr(0, 9) + '\x08' + scp.substr(10),
       "the SCP image holds flux of 8 bits, not read", false},
      {"HFE", hfe.substr(0, 300), "the HFE image ends inside its header", false},
      {"HFE", hfe.substr(0, hfe.size() / 2),
       "the HFE image ends inside cylinder 39 head 0; the rest is not read", false},
      {"86F", "86BF\x0c\x02", "the 86F image ends inside its header", false},
      {"86F", inside, "the 86F image: sectors 0-17 are missing and read as bad", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Read got = readfile(c.format, c.file);
    ASSERT_FALSE(got.notes.empty());
    EXPECT_EQ(got.notes[0], c.first);
    if (c.whole) {
      EXPECT_TRUE(got.bytes == dd);
    }
  }
}

TEST(Captures, KryoFluxNamesAndClock) {
  static const struct {
    const char* name;
    bool ok;
    uint32_t cyl, head;
  } names[] = {{"track00.0.raw", true, 0, 0},   {"track79.1.raw", true, 79, 1},
               {"track083.1.raw", true, 83, 1}, {"track7.0.raw", false, 0, 0},
               {"track00.2.raw", false, 0, 0},  {"track00.0.raw.bak", false, 0, 0},
               {"trackab.0.raw", false, 0, 0}};
  for (const auto& n : names) {
    uint32_t c = 99, h = 99;
    EXPECT_EQ(streamname(n.name, c, h), n.ok) << n.name;
    if (n.ok) {
      EXPECT_EQ(c * 10 + h, n.cyl * 10 + n.head) << n.name;
    }
  }
  // A stream's own sample clock is used; 0Bh carries into the next value.
  std::string s = std::string("\x0d\x04\x0c\x00sck=48000000", 16) + "\x0b\x0c\x01\x02" + "\x20";
  std::vector<uint32_t> flux;
  double tickns = 0;
  std::string why;
  ASSERT_TRUE(
      kryofluxstream(reinterpret_cast<const uint8_t*>(s.data()), s.size(), flux, tickns, why));
  EXPECT_EQ(flux, (std::vector<uint32_t>{65536 + 0x102, 0x20}));
  EXPECT_NEAR(tickns, 1e9 / 48e6, 1e-9);
}

TEST(Captures, KryoFluxDuplicateTrackFilesReadInNameOrder) {
  // A folder with track00.0.raw and track000.0.raw of one track: the first by
  // name is read, however the folder lists them.
  const std::string dd = rawdisk("-f 720");
  std::string other = dd;
  for (size_t k = 512; k < 9 * 512; ++k)
    other[k] = char(other[k] ^ 0x5A);  // the same track, other bytes
  Reading r;
  r.revolutions = 1;
  auto files = testing::kryofluxfiles(dd, kDD, r);
  const std::string second = testing::kryofluxfiles(other, kDD, r).at("track00.0.raw");
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "listed last first" : "listed in order");
    std::vector<StreamFile> in;
    for (const auto& [name, bytes] : files) {
      StreamFile f;
      ASSERT_TRUE(streamname(name, f.cyl, f.head));
      f.name = name, f.bytes = memsource(bytes);
      in.push_back(f);
    }
    StreamFile dup = in[0];
    dup.name = "track000.0.raw", dup.bytes = memsource(second);
    if (reversed) {
      std::reverse(in.begin(), in.end());
      in.insert(in.end() - 1, dup);
    } else {
      in.insert(in.begin() + 1, dup);
    }
    Read got = readback(readkryoflux(in), "KryoFlux");
    EXPECT_TRUE(got.bytes == dd) << got.bytes.size() << " of " << dd.size();
    EXPECT_EQ(got.notes, std::vector<std::string>{});
  }
}

TEST(Captures, CrcOfTheIdField) {
  // The ID field of cylinder 0, head 0, sector 1, 512 bytes, as every PC writes it.
  const uint8_t id[] = {0xA1, 0xA1, 0xA1, 0xFE, 0, 0, 1, 2};
  EXPECT_EQ(crcccitt(0xFFFF, id, sizeof id), 0xCA6F);
}

// A file that remembers the largest read asked of it.
class Watched : public Source {
 public:
  explicit Watched(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t readat(void* buf, size_t n, uint64_t off) override {
    most = std::max(most, n);
    if (off >= bytes_.size()) return 0;
    size_t k = size_t(std::min<uint64_t>(n, bytes_.size() - off));
    std::memcpy(buf, bytes_.data() + off, k);
    return k;
  }
  uint64_t size() const override { return bytes_.size(); }
  size_t most = 0;

 private:
  std::string bytes_;
};

TEST(Captures, FluxClaimedPastTheFileIsNotMadeRoomFor) {
  // Every track claims the most flux a track may hold, in a file of a few
  // hundred bytes: no room is made for it, nothing is read past the end.
  std::string f(16 + 168 * 4, '\0');
  f.replace(0, 3, "SCP");
  f[5] = 1;
  for (unsigned t = 0; t < 168; ++t)
    put32(reinterpret_cast<uint8_t*>(&f[16 + 4 * t]), uint32_t(f.size()));
  std::string trk("TRK\0", 4);
  trk.resize(16);
  put32(reinterpret_cast<uint8_t*>(&trk[8]), (1u << 24) - 1);
  put32(reinterpret_cast<uint8_t*>(&trk[12]), 16);
  f += trk;
  auto file = std::make_shared<Watched>(f);
  ImageContents got = readscp(file);
  ASSERT_FALSE(got.damage.empty());
  EXPECT_EQ(got.damage[0], "ends inside cylinder 0 head 0; 167 more tracks are damaged");
  EXPECT_LE(file->most, f.size());
}

}  // namespace
}  // namespace platform
