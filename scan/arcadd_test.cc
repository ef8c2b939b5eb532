#include "scan/arcadd.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "scan/append.h"
#include "scan/filedirx.h"
#include "scan/testing.h"

namespace scan {
namespace {

using catalogue::cat;
using platform::memdir;
using platform::memfile;
using V = std::vector<std::string>;

class Arc : public ScanTest {
 protected:
  // Walks a root holding T.ARC with these bytes, then NEXT.TXT, then \SUB.
  void walk(const std::string& bytes) {
    insert({disk("W", {memfile("T.ARC", bytes), memfile("NEXT.TXT", ""),
                       memdir("SUB", {memfile("IN.TXT", "")})})});
    tavofl(dos, "A:\\");
  }
};

TEST_F(Arc, DamagedAndOddArchives) {
  const std::string good = arcmember("GOOD.TXT", "data", 9);
  const std::string bad = std::string(BEL) + "Found a bad header extracting info from A:\\T.ARC\n";
  const std::string badheader = "Bad header in A:\\T.ARC\n";
  std::string noterm = arcmember("X", "", 0);
  for (int i = 2; i < 15; i++) noterm[i] = 'N';  // 13 name bytes, no NUL
  std::string beyond = arcmember("BIG.DAT", "abc", 3);
  beyond[15] = beyond[16] = beyond[17] = char(0xFF);
  beyond[18] = char(0x7F);  // a compressed size far past the end
  static const struct {
    const char* what;
    std::string bytes;
    V members;    // between T.ARC and what follows
    bool goeson;  // NEXT.TXT catalogued
    std::string said;
  } cases[] = {
      {"empty file", "", {}, true, "A:\\T.ARC is not a SEA .ARC file\n"},
      {"not an archive", "MZ\x90\x00", {}, true, "A:\\T.ARC is not a SEA .ARC file\n"},
      {"only the end marker", kArcEnd, {}, true, ""},
      {"two members",
       good + arcmember("README", "", 0) + kArcEnd,
       {"  GOOD.TXT", "  README"},
       true,
       ""},
      {"member cut short",
       good + arcmember("CUT.DAT", "only ten..", 100).substr(0, 40),
       {"  GOOD.TXT", "  CUT.DAT"},
       false,
       bad},
      {"size beyond the end", beyond + kArcEnd, {"  BIG.DAT"}, false, bad},
      {"no end marker", good, {"  GOOD.TXT"}, false, bad},
      {"wrong marker after data", good + "\x1b\x00", {"  GOOD.TXT"}, false, bad},
      {"header cut short",
       good + std::string("\x1a\x02SHORT", 7),
       {"  GOOD.TXT"},
       false,
       badheader},
      {"old-form header cut short",
       arcmember("OLD.TXT", "", 0, 0, 0, 1).substr(0, 22),
       {},
       false,
       badheader},
      {"negative header type", good + "\x1a\x80", {"  GOOD.TXT"}, false, badheader},
      {"end of file for the type", good + "\x1a", {"  GOOD.TXT"}, false, badheader},
      {"name without NUL", good + noterm + kArcEnd, {"  GOOD.TXT"}, false, badheader},
      {"control byte in a name",
       arcmember("BA\x07"
                 "D.TXT",
                 "", 0) +
           kArcEnd,
       {},
       false,
       badheader},
      {"name part too long", arcmember("NINECHARS.TX", "", 0) + kArcEnd, {}, false, badheader},
      {"extension too long", arcmember("A.TEXT", "", 0) + kArcEnd, {}, false, badheader},
  };
  for (const auto& c : cases) {
    start(100, 10, 10);
    con.take();
    walk(c.bytes);
    V want{"T.ARC"};
    want.insert(want.end(), c.members.begin(), c.members.end());
    if (c.goeson) want.push_back("NEXT.TXT");
    want.push_back("IN.TXT");  // subdirectories are walked whatever the archive did
    EXPECT_EQ(filenames(), want) << c.what;
    EXPECT_EQ(con.out, c.said) << c.what;
  }
}

TEST_F(Arc, MemberFieldsAndContainers) {
  std::string one =
      arcmember("A.COM", "xyz", 1234, 0x1A65, 0x7ABC) + arcmember("B", "", 7) + kArcEnd;
  std::string old = arcmember("OLD.DAT", "12345", 999, 0x0021, 0x0001, 1) + kArcEnd;
  insert({disk("W", {memfile("ONE.ARC", one), memfile("MID.TXT", ""), memfile("OLD.ARC", old)})});
  cat.nvolumes = 2;  // the walk belongs to volume 2
  for (uint16_t v = 0; v < 2; v++) cat.volumes[v] = catalogue::newvolume("V          ");
  tavofl(dos, "A:\\");
  ASSERT_EQ(filenames(), (V{"ONE.ARC", "  A.COM", "  B", "MID.TXT", "OLD.ARC", "  OLD.DAT"}));
  const catalogue::FileRecord& a = *cat.files[1];
  EXPECT_EQ(a.volume, 0x8002);
  EXPECT_EQ(a.subdir, 0);
  EXPECT_EQ(a.size, 1234u);
  EXPECT_EQ(a.date, 0x1A65);
  EXPECT_EQ(a.time, 0x7ABC);
  EXPECT_EQ(std::string(cat.files[2]->ext), "");
  EXPECT_EQ(cat.files[2]->subdir, 0);
  EXPECT_EQ(cat.files[5]->subdir, 4);
  EXPECT_EQ(cat.files[5]->size, 5u);  // old form: the compressed size
  EXPECT_EQ(cat.files[3]->volume, 2);
}

TEST_F(Arc, LimitsInsideAnArchive) {
  std::string three =
      arcmember("M1", "", 0) + arcmember("M2", "", 0) + arcmember("M3", "", 0) + kArcEnd;
  start(4, 10, 10);
  walk(three);
  EXPECT_EQ(filenames(), (V{"T.ARC", "  M1", "  M2"}));
  std::string limit = std::string(BEL) + "Reached limit of 4 files\n";
  EXPECT_EQ(con.take(), limit + limit);  // once in the archive, once in \SUB

  start(100, 10, 10);
  insert({disk("W", {memfile("T.ARC", three)})});
  drives.fail = [](const std::string& op, const std::string&) { return op == "open"; };
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(), V{"T.ARC"});
  EXPECT_EQ(con.take(), "Unable to open A:\\T.ARC\nNo subdirectories in A:\\*.*\n");
}

TEST_F(Arc, CoreFloorKeepsTheMember) {
  std::string many;
  for (int i = 0; i < 40; i++) many += arcmember("M" + std::to_string(i), "", 0);
  insert({disk("W", {memfile("T.ARC", many + kArcEnd)})});
  auto eaten = platform::CoreBlock::make(platform::coreleft() - kCoreFloor - 2 * 258 - 150);
  ASSERT_TRUE(eaten);
  tavofl(dos, "A:\\");
  EXPECT_GT(cat.nfiles, 1);
  EXPECT_LT(cat.nfiles, 10);
  EXPECT_EQ(
      con.out.find(std::string(BEL) + "Almost out of memory, directory partially processed\n"), 0u);
}

// Archives made by Debian's arc, compared member by member with nomarch -lv.
class RealArc : public Arc {
 protected:
  void SetUp() override {
    Arc::SetUp();
    if (std::system("command -v arc >/dev/null && command -v nomarch >/dev/null") != 0)
      FAIL() << "arc or nomarch is not installed (tools/test installs them)";
    // ctest runs each test in its own process, maybe at the same time.
    std::random_device unique;
    do {
      dir = std::filesystem::temp_directory_path() /
            ("dornavik-arc-" + std::to_string(unique()) + std::to_string(unique()));
    } while (!std::filesystem::create_directory(dir));
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    Arc::TearDown();
  }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int sh(const std::string& cmd) {
    return std::system(("cd '" + dir.string() + "' && (" + cmd + ") >/dev/null 2>&1").c_str());
  }
  std::filesystem::path dir;
};

TEST_F(RealArc, StoredPackedSqueezedCrunched) {
  std::string random;
  uint32_t x = 12345;
  for (int i = 0; i < 3000; i++) random += char((x = x * 1103515245 + 12345) >> 24);
  std::string seq;
  for (int i = 1; i <= 3000; i++) seq += std::to_string(i) + "\n";
  std::string ab;
  for (int i = 0; i < 20000; i++) ab += ((x = x * 1103515245 + 12345) >> 30) & 1 ? 'a' : 'b';
  put("RAND.BIN", random);               // stored
  put("RUN.DAT", std::string(30, 'x'));  // packed
  put("SEQ.TXT", seq);                   // squeezed
  put("AB.TXT", ab);                     // crunched
  put("README", "no extension\n");
  ASSERT_EQ(sh("touch -d '1991-03-04 05:06:08' SEQ.TXT && "
               "arc a T.ARC RAND.BIN RUN.DAT SEQ.TXT AB.TXT README && "
               "nomarch -lv T.ARC > LIST"),
            0);
  std::string listing = get("LIST");
  for (const char* method : {"Stored", "Packed", "Squeezed", "Crunched"})
    EXPECT_NE(listing.find(method), std::string::npos) << method << " missing in\n" << listing;

  insert({disk("W", {memfile("T.ARC", get("T.ARC"))})});
  tavofl(dos, "A:\\");
  std::istringstream lines(listing);
  std::string line;
  uint16_t i = 1;
  for (; std::getline(lines, line); i++) {
    char name[20], method[20];
    int number;
    unsigned long packed, size;
    int y, mo, d, h, mi;
    ASSERT_EQ(std::sscanf(line.c_str(), "%19s %d (%19[^)]) %lu %lu %d-%d-%d %d:%d", name, &number,
                          method, &packed, &size, &y, &mo, &d, &h, &mi),
              10)
        << line;
    ASSERT_LT(i, cat.nfiles) << line;
    const catalogue::FileRecord& f = *cat.files[i];
    std::string ours = f.name;
    if (f.ext[0]) ours += std::string(".") + f.ext;
    for (char& c : ours) c = char(std::tolower(c));
    EXPECT_EQ(ours, name);
    EXPECT_TRUE(f.member());
    EXPECT_EQ(f.subdir, 0);
    EXPECT_EQ(f.size, size) << name;
    EXPECT_EQ(f.date, (y - 1980) * 512 + mo * 32 + d) << name;
    EXPECT_EQ(f.time >> 5, h * 64 + mi) << name;
  }
  EXPECT_EQ(i, 6);
  EXPECT_EQ(cat.nfiles, 6);
  EXPECT_EQ(con.out, "No subdirectories in A:\\*.*\n");
}

// Linux arc keeps names as typed; a member stands in DOS's capitals, in a
// .PAK as in an .ARC.
TEST_F(RealArc, LowerCaseNamesTakeCapitals) {
  put("list.doc", "list");
  put("Mixed", "no extension");
  ASSERT_EQ(sh("arc a t.arc list.doc Mixed && nomarch -l t.arc > LIST"), 0);
  ASSERT_NE(get("LIST").find("list.doc"), std::string::npos) << get("LIST");
  for (const char* archive : {"T.ARC", "T.PAK"}) {
    SCOPED_TRACE(archive);
    start(3000, 300, 600);
    insert({disk("W", {memfile(archive, get("t.arc"))})});
    tavofl(dos, "A:\\");
    EXPECT_EQ(filenames(), (V{archive, "  MIXED", "  LIST.DOC"}));  // arc sorts them
  }
}

TEST_F(RealArc, CutShortInTheLastMember) {
  std::string text;
  for (int i = 0; i < 400; i++) text += "line " + std::to_string(i) + "\n";
  put("A.TXT", "first");
  put("B.TXT", text);
  ASSERT_EQ(sh("arc a T.ARC A.TXT B.TXT"), 0);
  std::string whole = get("T.ARC");
  insert({disk("W",
               {memfile("T.ARC", whole.substr(0, whole.size() - 40)), memfile("AFTER.TXT", "")})});
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(), (V{"T.ARC", "  A.TXT", "  B.TXT"}));
  EXPECT_EQ(cat.files[2]->size, text.size());
  EXPECT_EQ(con.out, std::string(BEL) +
                         "Found a bad header extracting info from A:\\T.ARC\n"
                         "No subdirectories in A:\\*.*\n");
}

TEST_F(RealArc, EmptiedArchiveHoldsOnlyTheEndMarker) {
  put("A.TXT", "gone soon");
  ASSERT_EQ(sh("arc a T.ARC A.TXT && arc d T.ARC A.TXT"), 0);
  ASSERT_EQ(get("T.ARC"), kArcEnd);
  insert({disk("W", {memfile("T.ARC", get("T.ARC")), memfile("AFTER.TXT", "")})});
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(), (V{"T.ARC", "AFTER.TXT"}));
  EXPECT_EQ(con.out, "No subdirectories in A:\\*.*\n");
}

}  // namespace
}  // namespace scan
