#include "scan/members.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include "dos/coding.h"
#include "scan/append.h"
#include "scan/arjadd.h"
#include "scan/filedirx.h"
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
  auto put32 = [](std::string& s, uint32_t v) {
    put16(s, uint16_t(v & 0xFFFF));
    put16(s, uint16_t(v >> 16));
  };
  std::string out, cd;
  for (const Z& z : entries) {
    uint32_t at = uint32_t(out.size());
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
  if (!central) return out;
  uint32_t cdat = uint32_t(out.size());
  out += cd + "PK\5\6";
  put16(out, 0);
  put16(out, 0);
  put16(out, uint16_t(entries.size()));
  put16(out, uint16_t(entries.size()));
  put32(out, uint32_t(cd.size()));
  put32(out, cdat);
  put16(out, 0);
  return out;
}

std::string stamp(uint16_t date, uint16_t time) {
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9), date >> 5 & 15,
                date & 31, time >> 11, time >> 5 & 63, (time & 31) * 2);
  return s;
}

/// One member as a lister shows it and as the Catalogue holds it.
struct Seen {
  std::string path;  ///< as the archive stores it (from the lister; the last part from us)
  uint32_t size = 0;
  std::string when;  ///< "YYYY-MM-DD HH:MM:SS", seconds even
  bool operator==(const Seen& o) const = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << s.path << " " << s.size << " " << s.when;
}

std::string evensecond(std::string when) {
  int s = std::stoi(when.substr(17, 2)) & ~1;
  return when.replace(17, 2, std::string{char('0' + s / 10), char('0' + s % 10)});
}

const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// zipinfo -v: each central entry's name, size and DOS date and time fields.
std::vector<Seen> zipinfo(const std::string& text) {
  std::vector<Seen> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (l.rfind("Central directory entry #", 0) == 0) {
      // The name is the last line before the offset (notes may come first).
      std::string name;
      while (std::getline(in, l) && l.find("offset of local header") == std::string::npos)
        if (l.size() > 2) name = l.substr(2);
      out.push_back({name, 0, ""});
    } else if (auto at = l.find("(DOS date/time):"); at != std::string::npos && !out.empty()) {
      std::istringstream w(l.substr(at + 16));
      std::string year, month, day, hms;
      w >> year >> month >> day >> hms;
      int m = 1;
      while (m <= 12 && month != kMonths[m - 1]) m++;
      char s[32];
      std::snprintf(s, sizeof s, "%s-%02d-%02d %s", year.c_str(), m, std::stoi(day), hms.c_str());
      out.back().when = s;
    } else if (auto at2 = l.find("uncompressed size:"); at2 != std::string::npos && !out.empty()) {
      out.back().size = uint32_t(std::stoul(l.substr(at2 + 18)));
    }
  }
  return out;
}

// arj v: "001) path" then " 11 UNIX  size packed ratio YY-MM-DD HH:MM:SS ...".
std::vector<Seen> arjlist(const std::string& text) {
  std::vector<Seen> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (l.size() < 5 || l[3] != ')' || l.find_first_not_of("0123456789") != 3) continue;
    Seen s{l.substr(5), 0, ""};
    std::getline(in, l);
    std::istringstream w(l);
    std::string rev, os, packed, ratio, ymd, hms;
    w >> rev >> os >> s.size >> packed >> ratio >> ymd >> hms;
    int yy = std::stoi(ymd.substr(0, 2));
    s.when =
        evensecond(std::to_string(yy < 80 ? 2000 + yy : 1900 + yy) + ymd.substr(2) + " " + hms);
    out.push_back(s);
  }
  return out;
}

// lsar -L: "Name:", "Size:" and "Last modified: YYYY-MM-DD HH:MM:SS +0000" of each entry.
std::vector<Seen> lsarlist(const std::string& text) {
  std::vector<Seen> out;
  std::istringstream in(text);
  std::string l;
  auto field = [&](const char* key) -> std::optional<std::string> {
    auto at = l.find(key);
    if (at == std::string::npos) return std::nullopt;
    std::string v = l.substr(l.find_first_not_of(' ', at + std::strlen(key)));
    return v;
  };
  while (std::getline(in, l)) {
    if (auto v = field("  Name:")) out.push_back({*v, 0, ""});
    if (out.empty()) continue;
    if (auto v = field("  Size:")) out.back().size = uint32_t(std::stoul(*v));
    if (auto v = field("  Last modified:")) out.back().when = evensecond(v->substr(0, 19));
    if (auto v = field("  Compression type:"); v && *v == "-lhd-") out.back().path += "/";
    // A level 2 header holds a Unix time, which lsar shows in UTC.
    if (auto v = field("  LHAHeaderLevel:"); v && *v == "2") {
      std::tm tm{};
      strptime(out.back().when.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
      std::time_t t = timegm(&tm);
      localtime_r(&t, &tm);
      char local[32];
      std::strftime(local, sizeof local, "%Y-%m-%d %H:%M:%S", &tm);
      out.back().when = local;
    }
  }
  return out;
}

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
    insert({disk("W", {memfile(name, bytes), memfile("NEXT.TXT", ""),
                       memdir("SUB", {memfile("IN.TXT", "")})})});
    tavofl(dos, "A:\\");
  }
  // The members after the first file, as the lister would show their last parts.
  static std::vector<Seen> members() {
    std::vector<Seen> out;
    for (uint16_t i = 1; i < cat.nfiles && cat.files[i]->member(); i++) {
      const catalogue::FileRecord& f = *cat.files[i];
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
};

TEST_F(Members, ToolMadeArchivesListAsTheirListersShowThem) {
  static const struct {
    const char* what;
    const char* make;  // run in src/
    const char* file;
    const char* list;  // run beside src/
    std::vector<Seen> (*parse)(const std::string&);
  } cases[] = {
      {"zip with folder entries", "zip -q -r ../T.ZIP .", "T.ZIP", "zipinfo -v T.ZIP", zipinfo},
      {"zip without folder entries", "zip -q -r -D ../T.ZIP .", "T.ZIP", "zipinfo -v T.ZIP",
       zipinfo},
      {"zip without extra fields", "zip -q -r -X ../T.ZIP .", "T.ZIP", "zipinfo -v T.ZIP", zipinfo},
      {"zip encrypted", "zip -q -r -e -P secret ../T.ZIP .", "T.ZIP", "zipinfo -v T.ZIP", zipinfo},
      // Its DOS fields hold Tokyo's time, its extended time fields UTC.
      {"zip made in another time zone", "TZ=Asia/Tokyo zip -q -r ../T.ZIP .", "T.ZIP",
       "zipinfo -v T.ZIP", zipinfo},
      {"zip deflated", "zip -q -r -9 ../T.ZIP . && zip -q -r -9 ../T.ZIP .", "T.ZIP",
       "zipinfo -v T.ZIP", zipinfo},
      {"arj", "arj a -r ../T.ARJ '*'", "T.ARJ", "arj v T.ARJ", arjlist},
      {"arj garbled", "arj a -r -gsecret ../T.ARJ '*'", "T.ARJ", "arj v T.ARJ", arjlist},
      {"lzh level 0 -lh0-", "lha a0z ../T.LZH README.TXT docs/readme.txt 'A long name.txt'",
       "T.LZH", "lsar -L T.LZH", lsarlist},
      {"lzh level 1 -lh0-", "lha a1z ../T.LZH README.TXT docs/readme.txt 'A long name.txt'",
       "T.LZH", "lsar -L T.LZH", lsarlist},
      {"lzh level 2 -lh0-", "lha a2z ../T.LZH README.TXT docs/readme.txt 'A long name.txt'",
       "T.LZH", "lsar -L T.LZH", lsarlist},
      {"lzh with a folder entry", "lha a2 ../T.LZH docs README.TXT", "T.LZH", "lsar -L T.LZH",
       lsarlist},
      {"lha level 2 compressed", "lha a2 ../T.LHA README.TXT docs/readme.txt tool.exe", "T.LHA",
       "lsar -L T.LHA", lsarlist},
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
  for (Seen s : zipinfo(dir.out("zipinfo -v T.ZIP"))) {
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

// More headers than the reader keeps sectors of: the DOS fields are still
// found, and looking for them never spoils what libarchive is reading.
TEST_F(Members, ManyHeaders) {
  TempDir dir;
  ASSERT_TRUE(
      dir.sh("mkdir f l && cd f && for i in $(seq 1000 1799); do : > F$i.TXT; done && "
             "touch -d '1994-03-05 13:45:51' * && TZ=Asia/Tokyo zip -q ../F.ZIP * && cd ../l && "
             "for i in $(seq 1000 1799); do ln -s target L$i; done && zip -q -y ../L.ZIP *"));
  std::vector<Seen> want = zipinfo(dir.out("zipinfo -v F.ZIP"));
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
    std::string out = con.take();
    // The damaged-name line shows control characters its own way; compare around them.
    if (c.said.find('\x07', 1) != std::string::npos) {
      EXPECT_EQ(out.substr(0, 35), c.said.substr(0, 35)) << c.what;
    } else {
      EXPECT_EQ(out, c.said) << c.what;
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
       "No central directory in A:\\T.ZIP\n"},
      {"a central directory of 2 GB",
       patched(eocd + 12, "\xFF\xFF\xFF\x7F"),
       {"ONE.TXT", "TWO.TXT"},
       "No central directory in A:\\T.ZIP\n"},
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
  start(4, 10, 10);
  walk("T.ZIP", zipbytes({{"A.TXT", ""}, {"B.TXT", ""}, {"C.TXT", ""}}));
  EXPECT_EQ(filenames(), (V{"T.ZIP", "  A.TXT", "  B.TXT"}));
  std::string limit = std::string(BEL) + "Reached limit of 4 files\n";
  EXPECT_EQ(con.take(), limit + limit);  // once in the archive, once in \SUB

  start(100, 10, 10);
  std::vector<Z> many;
  for (int i = 0; i < 40; i++) many.push_back({"M" + std::to_string(i), ""});
  insert({disk("W", {memfile("T.ZIP", zipbytes(many)), memfile("NEXT.TXT", "")})});
  auto eaten = platform::CoreBlock::make(platform::coreleft() - kCoreFloor - 2 * 258 - 150);
  ASSERT_TRUE(eaten);
  tavofl(dos, "A:\\");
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
    read_ += c >= 0;
    return c;
  }
  size_t read(void* buf, size_t n) override {
    size_t k = in_->read(buf, n);
    read_ += k;
    return k;
  }
  bool skip(uint32_t n) override { return in_->skip(n); }
  bool seek(uint64_t pos) override { return in_->seek(pos); }
  uint64_t size() override { return in_->size(); }
  uint64_t taken() const { return read_; }

 private:
  std::unique_ptr<platform::InStream> in_;
  uint64_t read_ = 0;
};

uint32_t crc32(std::string_view s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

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
  uint32_t crc = crc32(basic);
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
    uint64_t most;  // libarchive looks for a ZIP's central directory in its last 16 KB
  } cases[] = {{"T.ZIP", zipmembers, 16384 + 3 * 512 + 512},
               {"T.LZH", lzhmembers, 3 * 512 + 512},
               {"T.ARJ", arjmembers, 3 * 512 + 512}};
  for (const auto& c : cases) {
    std::string bytes = readall(dir / c.file);
    ASSERT_GT(bytes.size(), 600000u) << c.file;
    Counted in(bytes);
    MemberList list = c.reader(in, 100);
    EXPECT_EQ(list.members.size(), 3u) << c.file;
    EXPECT_EQ(list.problem, "") << c.file;
    EXPECT_LE(in.taken(), c.most) << c.file;
  }
}

TEST_F(Members, AnArchiveThatCannotBeOpenedEndsOnlyItself) {
  insert({disk("W", {memfile("T.ZIP", zipbytes({{"A.TXT", ""}})), memfile("NEXT.TXT", "")})});
  drives.fail = [](const std::string& op, const std::string&) { return op == "open"; };
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(), (V{"T.ZIP", "NEXT.TXT"}));
  EXPECT_EQ(con.take(), "Unable to open A:\\T.ZIP\nNo subdirectories in A:\\*.*\n");
}

TEST_F(Members, PakIsReadAsArc) {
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
  config::cfg.arc = 0;
  walk("T.ZIP", zipbytes({{"A.TXT", ""}}));
  EXPECT_EQ(filenames(), (V{"T.ZIP", "NEXT.TXT", "IN.TXT"}));
}

}  // namespace
}  // namespace scan
