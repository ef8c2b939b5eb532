#include "scan/members.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include "dos/coding.h"
#include "scan/append.h"
#include "scan/archive.h"
#include "scan/arjadd.h"
#include "scan/filedirx.h"
#include "scan/listers.h"
#include "scan/testing.h"
#include "scan/zipadd.h"
#include "testing/testdisk.h"

namespace scan {
namespace {

using catalogue::cat;
using platform::memdir;
using platform::memfile;
using platform::testing::readall;
using platform::testing::TempDir;
using V = std::vector<std::string>;

/// A stored ZIP entry for the hand-made archives.
struct Z {
  std::string name, data;
  uint16_t date = 0x1C65, time = 0x6E3A;
  uint16_t flags = 0;
  std::string extra = "";
};

/// A ZIP of stored entries, with or without its central directory.
std::string zipbytes(const std::vector<Z>& entries, bool central = true) {
  using platform::put16;
  // Low half first, which gives the little-endian order of ZIP fields.
  auto put32 = [](std::string& s, uint32_t v) {
    put16(s, uint16_t(v & 0xFFFF));
    put16(s, uint16_t(v >> 16));
  };
  std::string out, cd;
  for (const Z& z : entries) {
    // The offset of this entry's local header, taken before anything of it is written; the central
    // entry repeats it below so that a reader can find the way back.
    uint32_t at = uint32_t(out.size());
    // The run of fields that local header and central entry share in the same order, 24 bytes from
    // the flags to the length of the extra field. Both copies come from here, so they agree unless
    // a test patches one of them afterwards.
    auto common = [&](std::string& s) {
      put16(s, z.flags);
      put16(s, 0);  // stored
      put16(s, z.time);
      put16(s, z.date);
      put32(s, 0);  // CRC, not looked at
      put32(s, uint32_t(z.data.size()));
      put32(s, uint32_t(z.data.size()));
      put16(s, uint16_t(z.name.size()));
      put16(s, uint16_t(z.extra.size()));
    };
    out += "PK\3\4";
    put16(out, 10);
    common(out);
    out += z.name + z.extra + z.data;
    cd += "PK\1\2";
    // A central entry has one version field more than a local header, so its shared fields start
    // at byte 8 instead of byte 6. The offsets patched in HostileHeaders depend on this.
    put16(cd, 10);
    put16(cd, 10);
    common(cd);
    put16(cd, 0);  // comment
    put16(cd, 0);  // disk
    put16(cd, 0);  // internal attributes
    put32(cd, 0);  // external attributes
    put32(cd, at);
    cd += z.name + z.extra;
  }
  // Stopping here leaves the local headers and data exactly as they are in the full archive. Tests
  // use the length of this shorter form as the place where the central directory begins.
  if (!central) return out;
  uint32_t cdat = uint32_t(out.size());
  out += cd + "PK\5\6";
  // The rest of the end record: disk numbers, the entry count twice, size and offset of the
  // central directory, and an empty comment. With its signature it is 22 bytes long.
  put16(out, 0);
  put16(out, 0);
  put16(out, uint16_t(entries.size()));
  put16(out, uint16_t(entries.size()));
  put32(out, uint32_t(cd.size()));
  put32(out, cdat);
  put16(out, 0);
  return out;
}

/// One member as a lister shows it and as the Catalogue holds it.
struct Seen {
  std::string path;  ///< as the archive stores it (from the lister; the last part from us)
  uint32_t size = 0;
  std::string when;  ///< "YYYY-MM-DD HH:MM:SS", seconds even
  bool operator==(const Seen& o) const = default;
};
// Lets a failed comparison print the members in readable form.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << s.path << " " << s.size << " " << s.when;
}

std::vector<Seen> seen(const std::vector<Listed>& listed) {
  std::vector<Seen> out;
  for (const Listed& l : listed) out.push_back({l.path, uint32_t(l.size), l.when});
  return out;
}
std::vector<Seen> zipseen(const std::string& text) {
  return seen(zipinfo(text));
}
std::vector<Seen> lsarseen(const std::string& text) {
  return seen(lsar(text));
}

// arj v: "001) path" then " 11 UNIX  size packed ratio YY-MM-DD HH:MM:SS ...".
std::vector<Seen> arjlist(const std::string& text) {
  std::vector<Seen> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    // A member starts with three digits and a closing bracket, so the first character that is no
    // digit must be at index 3. Titles, totals and other lines are passed over.
    if (l.size() < 5 || l[3] != ')' || l.find_first_not_of("0123456789") != 3) continue;
    Seen s{l.substr(5), 0, ""};
    std::getline(in, l);
    std::istringstream w(l);
    std::string rev, os, packed, ratio, ymd, hms;
    w >> rev >> os >> s.size >> packed >> ratio >> ymd >> hms;
    // Two-digit years below 80 belong to this century, as DOS dates start in 1980: 01 becomes 2001
    // and 94 becomes 1994. The rest of the date, from its first hyphen on, is taken over
    // unchanged.
    int yy = std::stoi(ymd.substr(0, 2));
    s.when =
        evensecond(std::to_string(yy < 80 ? 2000 + yy : 1900 + yy) + ymd.substr(2) + " " + hms);
    out.push_back(s);
  }
  return out;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is returned.
std::string lastpart(const std::string& p) {
  return p.substr(p.find_last_of('/') + 1);
}

class Members : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    // Not UTC, so that Unix times must be turned into local ones.
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
  }
  // Walks a root holding the archive, then NEXT.TXT, then \SUB.
  void walk(const std::string& name, const std::string& bytes) {
    // The archive stands first, so its record gets index 0 and its members follow from index 1,
    // which members() relies on. NEXT.TXT and \SUB\IN.TXT show whether the walk went on after the
    // archive.
    insert({disk("W", {memfile(name, bytes), memfile("NEXT.TXT", ""),
                       memdir("SUB", {memfile("IN.TXT", "")})})});
    tavofl(dos, "A:\\");
  }
  // The members after the first file, as the lister would show their last parts.
  static std::vector<Seen> members() {
    std::vector<Seen> out;
    // The run ends at the first record without the member flag, normally that of NEXT.TXT. An
    // archive that gave no members yields an empty list.
    for (uint16_t i = 1; i < cat.nfiles && cat.files[i]->member(); i++) {
      const catalogue::FileRecord& f = *cat.files[i];
      // Name and extension are stored apart, and the dot is put back only when there is an
      // extension.
      out.push_back({std::string(f.name) + (f.ext[0] ? "." + std::string(f.ext) : ""), f.size,
                     stamp(f.date, f.time)});
    }
    return out;
  }
};

// The tree every tool packs: plain 8.3 names, lower case, long names, a folder.
const char kTree[] =
    "mkdir -p src/docs src/empty && cd src && echo hello > docs/readme.txt && "
    "echo yy > README.TXT && printf 'x' > 'A long name.txt' && "
    "printf '0123456789' > 'docs/Another long one.doc' && printf 'exe' > tool.exe && "
    "touch -d '1994-03-05 13:45:51' docs/readme.txt && touch -d '1989-11-30 23:59:59' README.TXT "
    "&& "
    "touch -d '2001-07-14 08:00:00' 'A long name.txt' && "
    "touch -d '1999-12-31 12:34:56' 'docs/Another long one.doc' && "
    "touch -d '1987-01-02 03:04:06' tool.exe";

const std::map<std::string, std::string> kDosNames = {
    {"readme.txt", "README.TXT"},
    {"README.TXT", "README.TXT"},
    {"A long name.txt", "ALONGN~1.TXT"},
    {"Another long one.doc", "ANOTHE~1.DOC"},
    {"tool.exe", "TOOL.EXE"},
    {"link.txt", "LINK.TXT"},
};

TEST_F(Members, ToolMadeArchivesListAsTheirListersShowThem) {
  static const struct {
    const char* what;
    const char* make;  // run in src/
    const char* file;
    const char* list;  // run beside src/
    std::vector<Seen> (*parse)(const std::string&);
  } cases[] = {
      {"zip with folder entries", "zip -q -r ../T.ZIP .", "T.ZIP", "zipinfo -v T.ZIP", zipseen},
      {"zip without folder entries", "zip -q -r -D ../T.ZIP .", "T.ZIP", "zipinfo -v T.ZIP",
       zipseen},
      {"zip without extra fields", "zip -q -r -X ../T.ZIP .", "T.ZIP", "zipinfo -v T.ZIP", zipseen},
      {"zip encrypted", "zip -q -r -e -P secret ../T.ZIP .", "T.ZIP", "zipinfo -v T.ZIP", zipseen},
      // Its DOS fields hold Tokyo's time, its extended time fields UTC.
      {"zip made in another time zone", "TZ=Asia/Tokyo zip -q -r ../T.ZIP .", "T.ZIP",
       "zipinfo -v T.ZIP", zipseen},
      {"zip deflated", "zip -q -r -9 ../T.ZIP . && zip -q -r -9 ../T.ZIP .", "T.ZIP",
       "zipinfo -v T.ZIP", zipseen},
      // A link's size is its target's length, its stamp the DOS fields (Tokyo's
      // time), never the extended Unix time beside them.
      {"zip with a symbolic link",
       "ln -s README.TXT link.txt && TZ=Asia/Tokyo zip -q -r -y ../T.ZIP .", "T.ZIP",
       "zipinfo -v T.ZIP", zipseen},
      {"arj", "arj a -r ../T.ARJ '*'", "T.ARJ", "arj v T.ARJ", arjlist},
      {"arj garbled", "arj a -r -gsecret ../T.ARJ '*'", "T.ARJ", "arj v T.ARJ", arjlist},
      {"lzh level 0 -lh0-", "lha a0z ../T.LZH README.TXT docs/readme.txt 'A long name.txt'",
       "T.LZH", "lsar -L T.LZH", lsarseen},
      {"lzh level 1 -lh0-", "lha a1z ../T.LZH README.TXT docs/readme.txt 'A long name.txt'",
       "T.LZH", "lsar -L T.LZH", lsarseen},
      {"lzh level 2 -lh0-", "lha a2z ../T.LZH README.TXT docs/readme.txt 'A long name.txt'",
       "T.LZH", "lsar -L T.LZH", lsarseen},
      {"lzh with a folder entry", "lha a2 ../T.LZH docs README.TXT", "T.LZH", "lsar -L T.LZH",
       lsarseen},
      {"lha level 2 compressed", "lha a2 ../T.LHA README.TXT docs/readme.txt tool.exe", "T.LHA",
       "lsar -L T.LHA", lsarseen},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(dir.sh(kTree)) << c.what;
    ASSERT_TRUE(dir.sh(std::string("cd src && ") + c.make)) << c.what;
    std::vector<Seen> want;
    for (Seen s : c.parse(dir.out(c.list))) {
      if (s.path.back() == '/') continue;  // a folder entry
      auto known = kDosNames.find(lastpart(s.path));
      ASSERT_NE(known, kDosNames.end()) << c.what << ": " << s.path;
      s.path = known->second;
      want.push_back(s);
    }
    ASSERT_GE(want.size(), 2u) << c.what;
    start(100, 10, 10);
    walk(c.file, readall(dir / c.file));
    EXPECT_EQ(members(), want) << c.what;
    EXPECT_EQ(con.out, "") << c.what;
    ASSERT_EQ(cat.nfiles, want.size() + 3) << c.what;
    for (size_t i = 1; i <= want.size(); i++) {
      EXPECT_EQ(cat.files[i]->volume, catalogue::kMemberFlag) << c.what;
      EXPECT_EQ(cat.files[i]->subdir, 0) << c.what;
      EXPECT_FALSE(cat.files[i]->comment || cat.files[i]->category) << c.what;
    }
    EXPECT_EQ(std::string(cat.files[want.size() + 1]->name), "NEXT") << c.what;
  }
}

// Without its central directory a ZIP's local headers give the DOS fields, not
// the extended time fields beside them.
TEST_F(Members, LocalHeadersGiveTheirDosFields) {
  TempDir dir;
  ASSERT_TRUE(dir.sh(kTree));
  ASSERT_TRUE(dir.sh("cd src && TZ=Asia/Tokyo zip -q -r -D ../T.ZIP ."));
  std::vector<Seen> want;
  for (Seen s : zipseen(dir.out("zipinfo -v T.ZIP"))) {
    s.path = kDosNames.at(lastpart(s.path));
    want.push_back(s);
  }
  std::string zip = readall(dir / "T.ZIP");
  walk("T.ZIP", zip.substr(0, zip.find("PK\1\2")));
  EXPECT_EQ(members(), want);
  EXPECT_EQ(con.take(), "No central directory in A:\\T.ZIP\n");

  // The second local header crosses from one sector into the next; both
  // carry an extended time field of 1 January 2000.
  const std::string ut("UT\5\0\1\x80\x43\x6D\x38", 9);
  std::vector<Z> two = {{"ONE.TXT", std::string(444, 'x'), 0x1C65, 0x6E3A, 0, ut},
                        {"TWO.TXT", "y", 0x2345, 0x1234, 0, ut}};
  for (bool central : {true, false}) {
    start(100, 10, 10);
    con.take();
    walk("T.ZIP", zipbytes(two, central));
    EXPECT_EQ(members(), (std::vector<Seen>{{"ONE.TXT", 444, "1994-03-05 13:49:52"},
                                            {"TWO.TXT", 1, "1997-10-05 02:17:40"}}))
        << central;
  }
}

// Many members, and links whose local headers are followed by their targets:
// every one is listed from the directory with its DOS fields.
TEST_F(Members, ManyHeaders) {
  TempDir dir;
  ASSERT_TRUE(
      dir.sh("mkdir f l && cd f && for i in $(seq 1000 1799); do : > F$i.TXT; done && "
             "touch -d '1994-03-05 13:45:51' * && TZ=Asia/Tokyo zip -q ../F.ZIP * && cd ../l && "
             "for i in $(seq 1000 1799); do ln -s target L$i; done && zip -q -y ../L.ZIP *"));
  std::vector<Seen> want = zipseen(dir.out("zipinfo -v F.ZIP"));
  ASSERT_EQ(want.size(), 800u);
  start(1000, 10, 10);
  walk("F.ZIP", readall(dir / "F.ZIP"));
  EXPECT_EQ(members(), want);
  EXPECT_EQ(con.take(), "");
  start(1000, 10, 10);
  walk("L.ZIP", readall(dir / "L.ZIP"));
  EXPECT_EQ(members().size(), 800u);
  EXPECT_EQ(con.take(), "");
}

// Damage ends the archive, never the folder: what was read whole stays.
TEST_F(Members, DamagedArchivesKeepWhatWasReadWhole) {
  TempDir dir;
  ASSERT_TRUE(dir.sh(kTree));
  ASSERT_TRUE(
      dir.sh("cd src && arj a ../T.ARJ README.TXT tool.exe && lha a2z ../T.LZH README.TXT "
             "tool.exe && lha a0z ../T0.LZH README.TXT tool.exe"));
  const std::string arj = readall(dir / "T.ARJ"), lzh = readall(dir / "T.LZH"),
                    lzh0 = readall(dir / "T0.LZH");
  ASSERT_FALSE(arj.empty() || lzh.empty() || lzh0.empty());
  const std::string two = zipbytes({{"ONE.TXT", "first"}, {"TWO.TXT", "second"}});
  const std::string local = zipbytes({{"ONE.TXT", "first"}, {"TWO.TXT", "second"}}, false);
  const std::string three =
      zipbytes({{"ONE.TXT", "first"}, {"TWO.TXT", "second"}, {"THREE.TXT", "third"}});
  std::string badlocal = three;
  badlocal[three.find("PK\3\4", 1) + 2] = 'Q';  // the second local header's signature
  std::string badcentral = two;
  badcentral[local.size() + 1] = 'Q';  // the first central entry's signature
  std::string badcrc = arj;
  badcrc[arj.find("README.TXT")] = 'r';  // the second header no longer matches its CRC
  // The next header's marker, both bytes: a lone 60h may stand in the first
  // header's times, which arj takes from the clock.
  const size_t second = arj.find(std::string("\x60\xEA", 2), arj.find("README.TXT"));
  static const struct {
    const char* what;
    const char* name;
    std::string bytes;
    V members;
    std::string said;  // %s: the archive's path
  } cases[] = {
      {"empty zip file", "T.ZIP", "", {}, ""},
      {"empty zip archive", "T.ZIP", zipbytes({}), {}, ""},
      {"not a zip", "T.ZIP", "MZ this is a program", {}, "%s is not a ZIP file"},
      {"sound zip", "T.ZIP", two, {"ONE.TXT", "TWO.TXT"}, ""},
      // The directory lists them all: a local header is never read for them.
      {"a damaged local header, the directory sound",
       "T.ZIP",
       badlocal,
       {"ONE.TXT", "TWO.TXT", "THREE.TXT"},
       ""},
      {"a damaged local header, no directory",
       "T.ZIP",
       badlocal.substr(0, badlocal.find("PK\1\2")),
       {"ONE.TXT", "THREE.TXT"},
       "No central directory in %s"},
      {"no central directory",
       "T.ZIP",
       local,
       {"ONE.TXT", "TWO.TXT"},
       "No central directory in %s"},
      {"cut in the central directory",
       "T.ZIP",
       two.substr(0, two.size() - 30),
       {"ONE.TXT", "TWO.TXT"},
       "No central directory in %s"},
      {"central directory damaged",
       "T.ZIP",
       badcentral,
       {"ONE.TXT", "TWO.TXT"},
       "Bad central directory in %s"},
      {"cut in a member's data",
       "T.ZIP",
       local.substr(0, local.size() - 3),
       {"ONE.TXT", "TWO.TXT"},
       "Unexpected end of %s"},
      {"cut in a local header", "T.ZIP", local.substr(0, 50), {"ONE.TXT"}, "Unexpected end of %s"},
      {"empty arj file", "T.ARJ", "", {}, ""},
      {"not an arj", "T.ARJ", "MZ this is a program", {}, "%s is not an ARJ file"},
      {"sound arj", "T.ARJ", arj, {"README.TXT", "TOOL.EXE"}, ""},
      {"arj without its end",
       "T.ARJ",
       arj.substr(0, arj.size() - 4),
       {"README.TXT", "TOOL.EXE"},
       "Unexpected end of %s"},
      {"arj cut in a header",
       "T.ARJ",
       arj.substr(0, second + 20),
       {"README.TXT"},
       "Unexpected end of %s"},
      {"arj cut in the main header", "T.ARJ", arj.substr(0, 20), {}, "Unexpected end of %s"},
      {"arj header with a wrong CRC", "T.ARJ", badcrc, {}, "Bad header in %s"},
      {"arj with junk for a header",
       "T.ARJ",
       arj.substr(0, second) + "junk",
       {"README.TXT"},
       "Bad header in %s"},
      {"arj header size past 2600",
       "T.ARJ",
       arj.substr(0, second) + "\x60\xEA\xFF\x7F",
       {"README.TXT"},
       "Bad header in %s"},
      {"empty lzh file", "T.LZH", "", {}, ""},
      {"not an lzh", "T.LZH", "MZ this is a program", {}, "%s is not an LZH file"},
      {"sound lzh", "T.LZH", lzh, {"README.TXT", "TOOL.EXE"}, ""},
      {"lzh cut in the second header",
       "T.LZH",
       lzh.substr(0, lzh.find("tool.exe") - 4),
       {"README.TXT"},
       "Unexpected end of %s"},
      // Fewer bytes of the header than its method takes.
      {"lzh cut in the second header's method",
       "T.LZH",
       lzh.substr(0, lzh.find("-lh", 3) + 3),
       {"README.TXT"},
       "Unexpected end of %s"},
      {"level 0 lzh cut in its data",
       "T.LZH",
       lzh0.substr(0, lzh0.size() - 3),
       {"README.TXT", "TOOL.EXE"},
       "Unexpected end of %s"},
  };
  for (const auto& c : cases) {
    start(100, 10, 10);
    con.take();
    walk(c.name, c.bytes);
    V want{c.name};
    for (const auto& m : c.members) want.push_back("  " + m);
    want.push_back("NEXT.TXT");
    want.push_back("IN.TXT");
    EXPECT_EQ(filenames(), want) << c.what;
    std::string said = c.said;
    if (auto at = said.find("%s"); at != std::string::npos)
      said = said.replace(at, 2, std::string("A:\\") + c.name) + "\n";
    EXPECT_EQ(con.out, said) << c.what;
  }
}

TEST_F(Members, NamesAsDosWouldHoldThem) {
  const std::string bel = BEL;
  static const struct {
    const char* what;
    std::vector<Z> entries;
    V members;
    std::string said;
  } cases[] = {
      {"paths give their last part, lower case is raised",
       {{"docs/readme.txt", ""}, {"a\\b\\c.d", ""}, {"folder/", ""}},
       {"README.TXT", "C.D"},
       ""},
      {"real 8.3 names may repeat",
       {{"one/README.TXT", ""}, {"two/readme.txt", ""}},
       {"README.TXT", "README.TXT"},
       ""},
      {"long names get short forms clear of every other name",
       {{"x/ALONGN~1.TXT", ""},
        {"A long name.txt", ""},
        {"y/A long name.txt", ""},
        {"notes.markdown", ""}},
       {"ALONGN~1.TXT", "ALONGN~2.TXT", "ALONGN~3.TXT", "NOTES~1.MAR"},
       ""},
      {"UTF-8 letters code page 437 holds", {{"caf\xC3\xA9.txt", ""}}, {"CAF\x90.TXT"}, ""},
      // What DOS archivers store: the bytes of code page 437, no UTF-8.
      {"code page 437 names of a DOS archiver",
       {{"caf\x82.txt", ""},
        {"\x84"
         "ber.doc",
         ""}},
       {"CAF\x90.TXT",
        "\x8E"
        "BER.DOC"},
       ""},
      {"a control character is a damaged name",
       {{"BAD\x07.TXT", ""}, {"GOOD.TXT", ""}},
       {"GOOD.TXT"},
       bel + "Skipped a damaged name in A:\\T.ZIP: BAD\x07.TXT\n"},
      {"a name of 64 KB is a damaged name",
       {{std::string(65000, 'n'), ""}, {"GOOD.TXT", ""}},
       {"GOOD.TXT"},
       bel + "Skipped a damaged name in A:\\T.ZIP: " + std::string(255, 'n') + "\n"},
  };
  for (const auto& c : cases) {
    start(100, 10, 10);
    con.take();
    walk("T.ZIP", zipbytes(c.entries));
    V got;
    for (const Seen& m : members()) got.push_back(m.path);
    EXPECT_EQ(got, c.members) << c.what;
    // Searching from position 1 passes over the bell that opens the message and finds a control
    // character inside the name. Then the first 35 characters are compared: the bell, the 26
    // characters up to the path, and the 8 of A:\T.ZIP.
    std::string out = con.take();
    // The damaged-name line shows control characters its own way; compare around them.
    if (c.said.find('\x07', 1) != std::string::npos) {
      EXPECT_EQ(out.substr(0, 35), c.said.substr(0, 35)) << c.what;
    } else {
      EXPECT_EQ(out, c.said) << c.what;
    }
  }
}

/// An extended header of an LZH level 2 header: its type and data.
struct Ext {
  uint8_t type;
  std::string data;
};

/// A level 2 LZH member as LHa writes it: -lh0- data, a Unix time, extended headers.
std::string lzh2(const std::vector<Ext>& exts, const std::string& data,
                 const char* method = "-lh0-") {
  using platform::put16;
  auto put32 = [](std::string& s, uint32_t v) {
    put16(s, uint16_t(v & 0xFFFF));
    put16(s, uint16_t(v >> 16));
  };
  std::string ext;
  for (const Ext& e : exts) ext += char(e.type) + e.data + std::string(2, '\0');
  std::string h;
  put16(h, 0);  // the header's size, below
  h += method;
  put32(h, uint32_t(data.size()));
  put32(h, uint32_t(data.size()));
  put32(h, 762909000);  // 1994-03-05 23:10:00 UTC
  h += '\x20';
  h += '\x02';
  put16(h, 0);  // the data's CRC, not looked at
  h += 'U';
  // Each size counts its own header and the next one's size field.
  std::string first;
  put16(first, exts.empty() ? 0 : uint16_t(1 + exts[0].data.size() + 2));
  h += first;
  size_t at = h.size();
  h += ext;
  for (size_t i = 0; i + 1 < exts.size(); i++) {
    at += 1 + exts[i].data.size();
    h[at] = char((1 + exts[i + 1].data.size() + 2) & 0xFF);
    h[at + 1] = char((1 + exts[i + 1].data.size() + 2) >> 8);
    at += 2;
  }
  h[0] = char(h.size() & 0xFF);
  h[1] = char(h.size() >> 8);
  return h + data;
}

std::string utf16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) platform::put16(out, uint16_t(c));
  return out;
}

// Names beyond ASCII become their code page 437 form where it holds them, a
// short form otherwise; the locale plays no part.
TEST_F(Members, NamesBeyondAsciiKeepTheirMembers) {
  TempDir dir;
  ASSERT_TRUE(dir.sh(
      "mkdir u && cd u && echo x > 'caf\xC3\xA9.txt' && echo y > '\xE6\x97\xA5\xE6\x9C\xAC.txt' "
      "&& 7z a -tzip -bd -mcu=on ../U7.ZIP 'caf\xC3\xA9.txt' '\xE6\x97\xA5\xE6\x9C\xAC.txt' && "
      "zip -q ../UZ.ZIP 'caf\xC3\xA9.txt' '\xE6\x97\xA5\xE6\x9C\xAC.txt'"));
  const V both = {"CAF\x90.TXT", "__~1.TXT"};
  const std::string end(1, '\0');
  static const struct {
    const char* what;
    const char* name;
    std::string bytes;
    V members;
  } cases[] = {
      {"zip names flagged UTF-8", "T.ZIP",
       zipbytes({{"caf\xC3\xA9.txt", "", 0x1C65, 0x6E3A, 0x800},
                 {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "", 0x1C65, 0x6E3A, 0x800}}),
       both},
      {"7z's zip, names flagged UTF-8", "T.ZIP", readall(dir / "U7.ZIP"), both},
      {"Info-ZIP's zip, UTF-8 names unflagged", "T.ZIP", readall(dir / "UZ.ZIP"), both},
      // What is not Shift-JIS is code page 437, as DOS archivers wrote it.
      {"lzh names in CP932 or code page 437", "T.LZH",
       lzh2({{1, "caf\x82.txt"}}, "x") + lzh2({{1, "\x93\xFA\x96\x7B.txt"}}, "y") + end, both},
      {"lzh names in UTF-16", "T.LZH",
       lzh2({{0x44, utf16(u"caf\u00E9.txt")}}, "x") +
           lzh2({{0x44, utf16(u"\u65E5\u672C.txt")}}, "y") + end,
       both},
      {"lzh names in UTF-8 by their code page", "T.LZH",
       lzh2({{0x46, std::string("\xE9\xFD\0\0", 4)}, {1, "caf\xC3\xA9.txt"}}, "x") +
           lzh2({{0x46, std::string("\xE9\xFD\0\0", 4)}, {1, "\xE6\x97\xA5\xE6\x9C\xAC.txt"}},
                "y") +
           end,
       both},
  };
  for (const char* locale : {"C", "C.UTF-8"}) {
    std::setlocale(LC_ALL, locale);
    for (const auto& c : cases) {
      start(100, 10, 10);
      con.take();
      walk(c.name, c.bytes);
      V got;
      for (const Seen& m : members()) got.push_back(m.path);
      EXPECT_EQ(got, c.members) << c.what << " in " << locale;
      EXPECT_EQ(con.take(), "") << c.what << " in " << locale;
    }
  }
  std::setlocale(LC_ALL, "C");
}

// A link stored without its target is still a member, and the members after it stay.
TEST_F(Members, AnLzhLinkWithoutTargetEndsNothing) {
  std::string link = lzh2({{1, "link"}, {0x50, std::string("\xFF\xA1", 2)}}, "", "-lhd-");
  std::string folder = lzh2({{2, std::string("docs\xFF")}}, "", "-lhd-");
  walk("T.LZH", lzh2({{1, "ONE.TXT"}}, "1") + link + folder + lzh2({{1, "AFTER.TXT"}}, "2") +
                    std::string(1, '\0'));
  V got;
  for (const Seen& m : members()) got.push_back(m.path);
  EXPECT_EQ(got, (V{"ONE.TXT", "LINK", "AFTER.TXT"}));
  EXPECT_EQ(con.take(), "");
}

// Level 0 and 1 headers hold DOS fields: they stand as stored, even a time the
// local clock skipped or a date DOS would not have written.
TEST_F(Members, LzhDosFieldsAsStored) {
  TempDir dir;
  ASSERT_TRUE(dir.sh("echo hi > ONE.TXT && lha a0 L0.LZH ONE.TXT && lha a1 L1.LZH ONE.TXT"));
  static const struct {
    uint16_t date, time;
    const char* when;
  } stamps[] = {
      {0x1C83, 0x13C0, "1994-04-03 02:30:00"},  // New York went from 02:00 to 03:00
      {0x0000, 0x0000, "1980-00-00 00:00:00"},
      {0x1C65, 0xBF7D, "1994-03-05 23:59:58"},
  };
  for (const char* file : {"L0.LZH", "L1.LZH"}) {
    for (const auto& st : stamps) {
      std::string lzh = readall(dir / file);
      ASSERT_GT(lzh.size(), 24u);
      lzh[15] = char(st.time & 0xFF);
      lzh[16] = char(st.time >> 8);
      lzh[17] = char(st.date & 0xFF);
      lzh[18] = char(st.date >> 8);
      unsigned sum = 0;
      for (size_t i = 2; i < size_t(uint8_t(lzh[0])) + 2; i++) sum += uint8_t(lzh[i]);
      lzh[1] = char(sum & 0xFF);
      start(100, 10, 10);
      con.take();
      walk("T.LZH", lzh);
      EXPECT_EQ(members(), (std::vector<Seen>{{"ONE.TXT", 3, st.when}})) << file << " " << st.when;
      EXPECT_EQ(con.take(), "") << file;
    }
  }
}

// Headers that lie about counts, sizes and offsets: nothing hangs, nothing
// is read or allocated for what is not there, the folder goes on.
TEST_F(Members, HostileHeaders) {
  const std::string two = zipbytes({{"ONE.TXT", "first"}, {"TWO.TXT", "second"}});
  const size_t eocd = two.size() - 22;
  auto patched = [&](size_t at, std::string bytes) {
    std::string z = two;
    return z.replace(at, bytes.size(), bytes);
  };
  std::string samelocal = two;
  // The second central entry points back at the first local header.
  samelocal.replace(two.rfind("PK\1\2") + 42, 4, std::string(4, '\0'));
  // The first entry made on Unix: its mode against DOS's folder attribute.
  auto unixmode = [&](const char* attrs) {
    std::string z = two;
    z[two.find("PK\1\2") + 5] = 3;
    return z.replace(two.find("PK\1\2") + 38, 4, attrs, 4);
  };
  std::string bomb = two;
  // The first entry claims 4 GB - 16 bytes unpacked, the way a bomb's would.
  bomb.replace(two.find("PK\1\2") + 24, 4, "\xF0\xFF\xFF\xFF");
  bomb.replace(22, 4, "\xF0\xFF\xFF\xFF");
  static const struct {
    const char* what;
    std::string bytes;
    V members;
    std::string said;
  } cases[] = {
      {"a count of 65535 members",
       patched(eocd + 8, "\xFF\xFF\xFF\xFF"),
       {"ONE.TXT", "TWO.TXT"},
       ""},
      {"a central directory at its own end",
       patched(eocd + 16, std::string("\0\0\0\0", 4)),
       {"ONE.TXT", "TWO.TXT"},
       "Bad central directory in A:\\T.ZIP\n"},
      {"a central directory past the end",
       patched(eocd + 16, "\xFF\xFF\xFF\x7F"),
       {"ONE.TXT", "TWO.TXT"},
       "Bad central directory in A:\\T.ZIP\n"},
      {"a central directory of 2 GB",
       patched(eocd + 12, "\xFF\xFF\xFF\x7F"),
       {"ONE.TXT", "TWO.TXT"},
       "Bad central directory in A:\\T.ZIP\n"},
      // The comment is cut short; the directory before it is whole.
      {"a comment longer than the rest of the file",
       patched(eocd + 20, "\xFF\xFF"),
       {"ONE.TXT", "TWO.TXT"},
       ""},
      {"a Unix file with the folder attribute",
       unixmode("\x10\0\xA4\x81"),
       {"ONE.TXT", "TWO.TXT"},
       ""},
      {"a Unix folder", unixmode("\x10\0\xED\x41"), {"TWO.TXT"}, ""},
      {"sizes of a zip bomb", bomb, {"ONE.TXT", "TWO.TXT"}, ""},
      {"two central entries at one local header", samelocal, {"ONE.TXT"}, ""},
      // Strong encryption of the central directory masks the local names too.
      {"names encrypted",
       zipbytes(
           {{std::string(8, '\0'), "x", 0, 0, 0x2041}, {std::string(8, '\0'), "y", 0, 0, 0x2041}},
           false),
       {},
       "Names are encrypted in A:\\T.ZIP\n"},
  };
  for (const auto& c : cases) {
    start(100, 10, 10);
    con.take();
    walk("T.ZIP", c.bytes);
    V got;
    for (const Seen& m : members()) got.push_back(m.path);
    EXPECT_EQ(got, c.members) << c.what;
    if (c.bytes == bomb) {
      EXPECT_EQ(cat.files[1]->size, 0xFFFFFFF0u);
    }
    EXPECT_EQ(filenames().back(), "IN.TXT") << c.what;
    EXPECT_EQ(filenames()[filenames().size() - 2], "NEXT.TXT") << c.what;
    EXPECT_EQ(con.take(), c.said) << c.what;
  }
}

TEST_F(Members, LimitsAndMemoryStopTheFolder) {
  // With a limit of 4 the archive and two members go in, and C.TXT brings the message. memberroom
  // gives 4 - 1 = 3 here, so the reader still delivers the member that meets the limit.
  start(4, 10, 10);
  walk("T.ZIP", zipbytes({{"A.TXT", ""}, {"B.TXT", ""}, {"C.TXT", ""}}));
  EXPECT_EQ(filenames(), (V{"T.ZIP", "  A.TXT", "  B.TXT"}));
  std::string limit = std::string(BEL) + "Reached limit of 4 files\n";
  EXPECT_EQ(con.take(), limit + limit);  // once in the archive, once in \SUB

  start(100, 10, 10);
  std::vector<Z> many;
  for (int i = 0; i < 40; i++) many.push_back({"M" + std::to_string(i), ""});
  insert({disk("W", {memfile("T.ZIP", zipbytes(many)), memfile("NEXT.TXT", "")})});
  // Takes up core until 666 bytes above the floor are left (2 * 258 + 150), enough for a few of
  // the 40 members. The block is held in a local variable so that it stays taken while tavofl
  // runs.
  auto eaten = platform::CoreBlock::make(platform::coreleft() - kCoreFloor - 2 * 258 - 150);
  ASSERT_TRUE(eaten);
  tavofl(dos, "A:\\");
  // A range and not an exact count: at least one record beside the archive, yet far fewer than the
  // 40 members.
  EXPECT_GT(cat.nfiles, 1);
  EXPECT_LT(cat.nfiles, 10);
  EXPECT_TRUE(cat.files[cat.nfiles - 1]->member());  // NEXT.TXT is not read
  EXPECT_EQ(
      con.out.find(std::string(BEL) + "Almost out of memory, directory partially processed\n"), 0u);
}

// Counts what a reader takes from the file.
class Counted : public platform::InStream {
 public:
  explicit Counted(std::string bytes) : in_(platform::readstring(std::move(bytes))) {}
  int getc() override {
    int c = in_->getc();
    // getc gives a negative value at the end of the file, and the comparison then adds 0; a byte
    // that was read adds 1.
    read_ += c >= 0;
    return c;
  }
  size_t read(void* buf, size_t n) override {
    // Counts what was delivered, which may be less than n near the end of the file.
    size_t k = in_->read(buf, n);
    read_ += k;
    return k;
  }
  // Moving the position is passed on without being counted, so a reader that jumps over member
  // data is charged for its headers alone.
  bool skip(uint32_t n) override { return in_->skip(n); }
  bool seek(uint64_t pos) override { return in_->seek(pos); }
  uint64_t size() override { return in_->size(); }
  uint64_t taken() const { return read_; }

 private:
  std::unique_ptr<platform::InStream> in_;
  uint64_t read_ = 0;
};

// An ARJ made on DOS (host OS 0) holds a packed DOS date and time, not a Unix time.
TEST_F(Members, ArjFromDosKeepsItsPackedStamp) {
  TempDir dir;
  ASSERT_TRUE(dir.sh("echo hi > ONE.TXT && arj a T.ARJ ONE.TXT"));
  std::string arj = readall(dir / "T.ARJ");
  size_t local = arj.find("\x60\xEA", 4);  // the first header after the main one
  ASSERT_NE(local, std::string::npos);
  size_t size = uint8_t(arj[local + 2]) | uint8_t(arj[local + 3]) << 8;
  std::string basic = arj.substr(local + 4, size);
  basic[3] = 0;                                             // MS-DOS
  basic.replace(8, 4, std::string("\x3A\x6E\x65\x1C", 4));  // 13:49:52, 5 March 1994
  uint32_t crc = crc32(basic.data(), basic.size());
  std::string c4{char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)};
  arj.replace(local + 4, size + 4, basic + c4);
  walk("T.ARJ", arj);
  ASSERT_EQ(members(), (std::vector<Seen>{{"ONE.TXT", 3, "1994-03-05 13:49:52"}}));
  EXPECT_EQ(con.take(), "");
}

TEST_F(Members, OnlyHeadersAreRead) {
  TempDir dir;
  // Three members of 200 KB that no method can pack.
  ASSERT_TRUE(
      dir.sh("mkdir s && cd s && for f in A B C; do head -c 200000 /dev/urandom > $f.BIN; "
             "done && zip -q -0 ../T.ZIP *.BIN && lha a2z ../T.LZH *.BIN && "
             "arj a -m0 ../T.ARJ '*.BIN'"));
  static const struct {
    const char* file;
    MemberList (*reader)(platform::InStream&, size_t);
    uint64_t most;  // of a ZIP: what its end records leave for the directory
  } cases[] = {{"T.ZIP", zipmembers, 22 + 20},
               {"T.LZH", lzhmembers, 3 * 100},
               {"T.ARJ", arjmembers, 3 * 512 + 512}};
  for (const auto& c : cases) {
    std::string bytes = readall(dir / c.file);
    ASSERT_GT(bytes.size(), 600000u) << c.file;
    uint64_t most = c.most;
    // The central directory's size, from the end record.
    if (c.reader == zipmembers)
      most +=
          platform::get32(reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 10));
    Counted in(bytes);
    MemberList list = c.reader(in, 100);
    EXPECT_EQ(list.members.size(), 3u) << c.file;
    EXPECT_EQ(list.problem, "") << c.file;
    EXPECT_LE(in.taken(), most) << c.file;
  }
}

TEST_F(Members, AnArchiveThatCannotBeOpenedEndsOnlyItself) {
  insert({disk("W", {memfile("T.ZIP", zipbytes({{"A.TXT", ""}})), memfile("NEXT.TXT", "")})});
  // Makes the open operation fail while the directory can still be listed. The archive's own
  // record is already in by then, and readmembers returns 0 after its message, so NEXT.TXT
  // follows.
  drives.fail = [](const std::string& op, const std::string&) { return op == "open"; };
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(), (V{"T.ZIP", "NEXT.TXT"}));
  EXPECT_EQ(con.take(), "Unable to open A:\\T.ZIP\nNo subdirectories in A:\\*.*\n");
}

TEST_F(Members, PakIsReadAsArc) {
  // The second case carries a ZIP signature under the name T.PAK: the extension picks the reader,
  // so the ARC reader gets it and rejects it.
  static const struct {
    std::string bytes;
    V files;
    std::string said;
  } cases[] = {
      {arcmember("IN.PAK", "x", 1) + kArcEnd, {"T.PAK", "  IN.PAK", "NEXT.TXT", "IN.TXT"}, ""},
      {"PK\3\4", {"T.PAK", "NEXT.TXT", "IN.TXT"}, "A:\\T.PAK is not a SEA .ARC file\n"},
  };
  for (const auto& c : cases) {
    start(100, 10, 10);
    con.take();
    walk("T.PAK", c.bytes);
    EXPECT_EQ(filenames(), c.files);
    EXPECT_EQ(con.take(), c.said);
  }
}

TEST_F(Members, OnlyWhileTheArcSwitchIsOn) {
  start(100, 10, 10);
  // With the switch off the archive is catalogued like an ordinary file: T.ZIP is listed, but its
  // member A.TXT is not.
  config::cfg.arc = 0;
  walk("T.ZIP", zipbytes({{"A.TXT", ""}}));
  EXPECT_EQ(filenames(), (V{"T.ZIP", "NEXT.TXT", "IN.TXT"}));
}

}  // namespace
}  // namespace scan
