#include "scan/archive.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "scan/listers.h"
#include "testing/memfiles.h"
#include "testing/testdisk.h"

namespace scan {
namespace {

using platform::testing::readall;
using platform::testing::TempDir;

const char* methodname(Method m) {
  return m == Method::stored ? "stored" : m == Method::deflated ? "deflated" : "other";
}

std::vector<Listed> listed(ArchiveKind kind, const std::string& bytes) {
  auto in = platform::readstring(bytes);
  ArchiveListing l = listarchive(kind, *in);
  EXPECT_EQ(l.problem, "");
  std::vector<Listed> out;
  for (const ArchiveMember& m : l.members)
    out.push_back({m.path, m.size, m.packed, stamp(m.date, m.time), methodname(m.method), m.offset,
                   m.crc, m.encrypted});
  return out;
}

std::vector<Listed> nofolders(std::vector<Listed> v) {
  std::erase_if(v, [](const Listed& l) { return l.path.back() == '/'; });
  return v;
}

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not UTC, so that a Unix time must be made local; the C locale, so that
    // nothing depends on one.
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    std::setlocale(LC_ALL, "C");
  }
};

// Files of every kind a member can be: text, a long name, a folder, an empty
// file, one that packs well and one that does not.
const char kTree[] =
    "mkdir -p src/docs/deep src/empty && cd src && echo hello > docs/readme.txt && "
    "echo yy > README.TXT && printf 'x' > 'A long name.txt' && : > docs/deep/NOTHING && "
    "seq 1 3000 > docs/numbers.txt && head -c 3000 /dev/urandom > noise.bin && "
    "touch -d '1994-03-05 13:45:51' docs/readme.txt && touch -d '1989-11-30 23:59:59' README.TXT "
    "&& touch -d '2001-07-14 08:00:00' 'A long name.txt' && touch -d '1987-01-02 03:04:06' "
    "noise.bin";

TEST_F(Archive, EveryFieldAsTheListersShowIt) {
  static const struct {
    const char* what;
    ArchiveKind kind;
    const char* make;  // run in src/, makes ../T
    const char* list;  // run beside src/
  } cases[] = {
      {"zip deflated", ArchiveKind::zip, "zip -q -r -9 ../T.zip .", "zipinfo -v T.zip"},
      {"zip stored", ArchiveKind::zip, "zip -q -r -0 ../T.zip .", "zipinfo -v T.zip"},
      {"zip -D", ArchiveKind::zip, "zip -q -r -D ../T.zip .", "zipinfo -v T.zip"},
      {"zip -X", ArchiveKind::zip, "zip -q -r -X ../T.zip .", "zipinfo -v T.zip"},
      {"zip64 forced", ArchiveKind::zip, "zip -q -r -fz ../T.zip .", "zipinfo -v T.zip"},
      {"zip encrypted", ArchiveKind::zip, "zip -q -r -e -P secret ../T.zip .", "zipinfo -v T.zip"},
      {"zip streamed, with data descriptors", ArchiveKind::zip, "zip -q -r - . | cat > ../T.zip",
       "zipinfo -v T.zip"},
      {"zip with a comment", ArchiveKind::zip,
       "zip -q -r ../T.zip . && echo 'Disk 3 of the utilities' | zip -q -z ../T.zip",
       "zipinfo -v T.zip"},
      {"zip split set in one part", ArchiveKind::zip, "zip -q -r -s 1m ../T.zip .",
       "zipinfo -v T.zip"},
      {"last part of a split set", ArchiveKind::zip,
       "for f in A B C; do head -c 40000 /dev/urandom > $f.BIN; done && "
       "zip -q -s 64k ../T.zip *.BIN",
       "zipinfo -v T.zip"},
      {"self-extracting", ArchiveKind::zip,
       "zip -q -r ../a.zip . && cat /usr/bin/unzipsfx ../a.zip > ../T.zip && zip -q -A ../T.zip",
       "zipinfo -v T.zip"},
      {"7z deflated", ArchiveKind::zip, "7z a -tzip -bd ../T.zip .", "zipinfo -v T.zip"},
      {"7z stored", ArchiveKind::zip, "7z a -tzip -mx0 -bd ../T.zip .", "zipinfo -v T.zip"},
      {"lha level 0", ArchiveKind::lzh,
       "lha a0 ../T.lzh README.TXT docs/readme.txt noise.bin "
       "docs/numbers.txt",
       "lsar -L T.lzh"},
      {"lha level 1", ArchiveKind::lzh, "lha a1 ../T.lzh README.TXT docs noise.bin",
       "lsar -L T.lzh"},
      {"lha level 2", ArchiveKind::lzh, "lha a2 ../T.lzh README.TXT docs noise.bin",
       "lsar -L T.lzh"},
      {"lha level 2 stored", ArchiveKind::lzh, "lha a2z ../T.lzh README.TXT docs 'A long name.txt'",
       "lsar -L T.lzh"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(dir.sh(kTree)) << c.what;
    ASSERT_TRUE(dir.sh(std::string("cd src && ") + c.make)) << c.what;
    std::vector<Listed> want =
        nofolders(c.kind == ArchiveKind::zip ? zipinfo(dir.out(c.list)) : lsar(dir.out(c.list)));
    ASSERT_GE(want.size(), 3u) << c.what;
    std::string file = c.kind == ArchiveKind::zip ? "T.zip" : "T.lzh";
    EXPECT_EQ(listed(c.kind, readall(dir / file)), want) << c.what;
  }
}

// A stub put in front after the fact moves every offset; the members are all
// there, at the places they now have.
TEST_F(Archive, StubInFrontWithoutAdjustedOffsets) {
  TempDir dir;
  ASSERT_TRUE(dir.sh(kTree));
  ASSERT_TRUE(dir.sh("cd src && zip -q -r ../T.zip ."));
  std::string zip = readall(dir / "T.zip");
  std::string stub = readall("/usr/bin/unzipsfx");
  ASSERT_FALSE(stub.empty());
  std::vector<Listed> want = nofolders(zipinfo(dir.out("zipinfo -v T.zip")));
  for (Listed& l : want) l.offset += stub.size();
  EXPECT_EQ(listed(ArchiveKind::zip, stub + zip), want);
}

// Without its central directory a streamed ZIP is read by its local headers,
// each member's sizes and CRC from the data descriptor after its data: in
// ZIP64 form (8-byte sizes) after a local header with a ZIP64 field, with or
// without the descriptor's signature.
TEST_F(Archive, DataDescriptorsOfEveryForm) {
  TempDir dir;
  ASSERT_TRUE(dir.sh(kTree));
  ASSERT_TRUE(
      dir.sh("cd src && zip -q -r - . | cat > ../S.zip && zip -q -r -fz - . | cat > ../S64.zip"));
  auto fields = [](std::vector<Listed> v) {
    for (Listed& l : v) {
      l.offset = 0;
      l.when.clear();
    }
    return v;
  };
  for (const char* file : {"S.zip", "S64.zip"}) {
    const std::vector<Listed> want =
        fields(nofolders(zipinfo(dir.out(std::string("zipinfo -v ") + file + " 2>/dev/null"))));
    ASSERT_FALSE(want.empty());
    std::string zip = readall(dir / file);
    zip.resize(zip.find("PK\1\2") + 4);  // the directory's first signature only
    std::string bare = zip;              // the descriptors without their signatures
    for (size_t at; (at = bare.find("PK\7\x08")) != std::string::npos;) bare.erase(at, 4);
    for (const std::string& bytes : {zip, bare}) {
      auto in = platform::readstring(bytes);
      ArchiveListing l = listarchive(ArchiveKind::zip, *in);
      EXPECT_EQ(l.problem, "No central directory in %s\n") << file;
      std::vector<Listed> got;
      for (const ArchiveMember& m : l.members)
        got.push_back({m.path, m.size, m.packed, "", methodname(m.method), 0, m.crc, m.encrypted});
      EXPECT_EQ(got, want) << file << (bytes == bare ? " without signatures" : "");
    }
  }
}

TEST_F(Archive, RoomStopsTheReading) {
  TempDir dir;
  ASSERT_TRUE(dir.sh(kTree));
  ASSERT_TRUE(dir.sh("cd src && zip -q -r -D ../T.zip . && lha a2 ../T.lzh README.TXT docs"));
  for (auto [kind, file] : {std::pair{ArchiveKind::zip, "T.zip"}, {ArchiveKind::lzh, "T.lzh"}}) {
    auto in = platform::readstring(readall(dir / file));
    ArchiveListing l = listarchive(kind, *in, 2);
    EXPECT_EQ(l.members.size(), 2u) << file;
    EXPECT_EQ(l.problem, "") << file;
  }
}

// A hand-made LZH and the member paths and problem its reading must give.
struct LzhCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> paths;
  const char* problem;
};

template <size_t N>
void lzhcases(const LzhCase (&cases)[N]) {
  for (const LzhCase& c : cases) {
    auto in = platform::readstring(c.bytes);
    ArchiveListing l = listarchive(ArchiveKind::lzh, *in);
    std::vector<std::string> paths;
    for (const ArchiveMember& m : l.members) paths.push_back(m.path);
    EXPECT_EQ(paths, c.paths) << c.what;
    EXPECT_EQ(l.problem, c.problem) << c.what;
  }
}

// A level 1 header of a stored member (from the public layout): the
// extended headers' sizes as given, their bytes counted in the skip size.
std::string level1(const std::string& name, const std::vector<std::string>& exts, uint16_t first,
                   const std::string& data) {
  std::string ext;
  for (const std::string& e : exts) ext += e;
  std::string h = "-lh0-";
  auto put = [&h](uint64_t v, int n) {
    for (int i = 0; i < n; i++) h += char(v >> (8 * i));
  };
  put(ext.size() + data.size(), 4);
  put(data.size(), 4);
  put(0x1E2A6C35, 4);  // DOS time and date
  h += '\x20';
  h += '\x01';
  h += char(name.size());
  h += name;
  put(crc16(data.data(), data.size()), 2);
  h += 'M';
  put(first, 2);
  unsigned sum = 0;
  for (char c : h) sum += uint8_t(c);
  return std::string{char(h.size()), char(sum)} + h + ext + data;
}

// Extended headers of level 1 lie within the member's skip size: a size that
// cannot be one, or one past the skip size, is a bad header, not the end of the file.
TEST_F(Archive, Level1ExtendedHeadersStayInTheirMember) {
  const std::string name = std::string("\x01LONGNAME.TXT", 13) + std::string(2, '\0');  // 15 bytes
  const std::string after = level1("B.TXT", {}, 0, "xyz") + std::string(1, '\0');
  const LzhCase cases[] = {
      {"a name extension",
       level1("A.TXT", {name}, 15, "abc") + after,
       {"LONGNAME.TXT", "B.TXT"},
       ""},
      {"a first size of 2", level1("A.TXT", {name}, 2, "abc") + after, {}, "Bad header in %s\n"},
      {"a first size past the skip size",
       level1("A.TXT", {name}, 60000, "abc") + after,
       {},
       "Bad header in %s\n"},
      {"the file ends in an extension",
       level1("A.TXT", {name}, 15, "abc").substr(0, 40),
       {},
       "Unexpected end of %s\n"},
  };
  lzhcases(cases);
}

// A level 2 or 3 header of a stored member (from the public layout), its
// extended headers as given (type and data), led by a CRC of the header; the
// sizes of a level 2 header take 2 bytes, those of level 3 take 4.
std::string level23(int level, const std::vector<std::string>& exts, const std::string& data,
                    uint32_t unixtime = 800000000) {
  const size_t width = level == 2 ? 2 : 4;
  auto le = [](uint64_t v, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += char(v >> (8 * i));
    return s;
  };
  std::vector<std::string> all{std::string(3, '\0')};  // the CRC, filled in below
  all.insert(all.end(), exts.begin(), exts.end());
  std::string ext;
  for (size_t i = 0; i < all.size(); i++)
    ext += all[i] + le(i + 1 < all.size() ? all[i + 1].size() + width : 0, width);
  const size_t fixed = level == 2 ? 26 : 32;
  std::string h = le(level == 2 ? fixed + ext.size() : 4, 2) + "-lh0-" + le(data.size(), 4) +
                  le(data.size(), 4) + le(unixtime, 4) + " " + char(level) +
                  le(crc16(data.data(), data.size()), 2) + "U";
  if (level == 3) h += le(fixed + ext.size(), 4);
  h += le(all[0].size() + width, width) + ext;
  uint16_t crc = crc16(h.data(), h.size());
  h[fixed + 1] = char(crc);
  h[fixed + 2] = char(crc >> 8);
  return h + data;
}

// Levels 2 and 3: the name and folder from their extended headers (0FFh
// between a folder's parts, UTF-16 where given), the header checked by its
// CRC, sizes that lie or a file that ends early told as such.
TEST_F(Archive, Level2And3Headers) {
  const std::string name =
                        "\x01"
                        "A.TXT",
                    dir =
                        "\x02"
                        "DOCS\xFF"
                        "DEEP\xFF";
  const std::string utf16 = std::string(
      "\x44"
      "c\0a\0f\0\xE9\0",
      9);
  const std::string end(1, '\0');
  std::string badcrc = level23(3, {name}, "abc");
  badcrc[33] ^= 1;  // the CRC itself
  std::string huge = level23(3, {name}, "abc");
  huge[24 + 3] = '\x7F';  // a header size of 2 GB
  const LzhCase cases[] = {
      {"level 2", level23(2, {name, dir}, "abc") + end, {"DOCS/DEEP/A.TXT"}, ""},
      {"level 3",
       level23(3, {name, dir}, "abc") +
           level23(3,
                   {"\x01"
                    "B"},
                   "") +
           end,
       {"DOCS/DEEP/A.TXT", "B"},
       ""},
      {"level 3, a UTF-16 name", level23(3, {utf16}, "abc") + end, {"caf\u00e9"}, ""},
      {"level 3 in a file of one byte", "\x04", {}, "%s is not an LZH file\n"},
      {"level 3 cut in its header",
       level23(3, {name}, "abc").substr(0, 30),
       {},
       "Unexpected end of %s\n"},
      {"level 3 with a wrong CRC", badcrc, {}, "Bad header in %s\n"},
      {"level 3 header of 2 GB", huge, {}, "Bad header in %s\n"},
  };
  lzhcases(cases);
  // The stamp of a level 3 header is a Unix time, packed in local time (New York here).
  auto in = platform::readstring(level23(3, {name}, "abc", 800000000) + end);
  ArchiveListing l = listarchive(ArchiveKind::lzh, *in);
  ASSERT_EQ(l.members.size(), 1u);
  EXPECT_EQ(stamp(l.members[0].date, l.members[0].time), "1995-05-09 02:13:20");
  EXPECT_EQ(l.members[0].offset, level23(3, {name}, "abc").size() - 3);
}

TEST_F(Archive, Crcs) {
  EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32("6789", 4, crc32("12345", 5)), 0xCBF43926u);
  EXPECT_EQ(crc16("123456789", 9), 0xBB3D);
}

}  // namespace
}  // namespace scan
