#include "scan/filedirx.h"

#include "scan/append.h"
#include "scan/testing.h"

namespace scan {
namespace {

using catalogue::cat;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;
using platform::memdir;
using platform::memfile;
using V = std::vector<std::string>;

class Walk : public ScanTest {};

TEST_F(Walk, FilesThenMembersThenSubdirectoriesDepthFirst) {
  std::string tools = arcmember("M1.COM", "abc", 10) + arcmember("M2", "", 0) + kArcEnd;
  insert({disk("WORK", {
                           memfile("A.TXT", "1"),
                           memfile("TOOLS.ARC", tools),
                           memfile("B", "22"),
                           memfile("IO.SYS", "", 0, 0, kAttrHidden | kAttrSystem),
                           memfile("SECRET.DAT", "", 0, 0, kAttrHidden),
                           memfile("RO.TXT", "", 0, 0, kAttrReadOnly),
                           memdir("GAMES", {memfile("G.DAT", "g"),
                                            memdir("ARCADE", {memfile("X.EXE", "x")})}),
                           memdir("HIDE", {memfile("H.TXT", "")}, kAttrHidden),
                           memdir("UTIL", {}),
                       })});
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(),
            (V{"A.TXT", "TOOLS.ARC", "  M1.COM", "  M2", "B", "RO.TXT", "G.DAT", "X.EXE"}));
  EXPECT_EQ(subdirs(), (V{"Root", "\\GAMES", "\\GAMES\\ARCADE", "\\UTIL"}));
  EXPECT_EQ(con.out, "No files found in A:\\UTIL\\*.*\n");
  const uint16_t subdir[] = {0, 0, 1, 1, 0, 0, 1, 2};
  const uint16_t volume[] = {0, 0, 0x8000, 0x8000, 0, 0, 0, 0};
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    EXPECT_EQ(cat.files[i]->subdir, subdir[i]) << i;
    EXPECT_EQ(cat.files[i]->volume, volume[i]) << i;
    EXPECT_EQ(cat.order[i], i);
  }
  EXPECT_EQ(cat.files[2]->size, 10u);
  EXPECT_EQ(cat.files[0]->date, 0x2821);
  EXPECT_EQ(cat.files[0]->time, 0x6000);
  EXPECT_EQ(cat.subdirvolumes[3], 0);
}

TEST_F(Walk, EmptyDiskSaysSoTwice) {
  insert({disk("EMPTY", {})});
  tavofl(dos, "A:\\");
  EXPECT_EQ(con.out, "No files found in A:\\*.*\nNo subdirectories in A:\\*.*\n");
  EXPECT_EQ(cat.nfiles, 0);
  EXPECT_EQ(cat.nsubdirs, 1);
}

TEST_F(Walk, MembersOnlyWithTheArcSwitch) {
  config::cfg.arc = 0;
  insert({disk("W", {memfile("T.ARC", arcmember("M", "", 0) + kArcEnd)})});
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(), V{"T.ARC"});
}

TEST_F(Walk, WalkLeavesTheLastFileSlotEmpty) {
  start(5, 10, 10);
  insert({disk("W", {memfile("R1", ""), memfile("R2", ""), memfile("R3", ""),
                     memdir("D", {memfile("D1", ""), memfile("D2", ""), memfile("D3", "")}),
                     memdir("E", {memfile("E1", "")}), memdir("F", {})})});
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(), (V{"R1", "R2", "R3", "D1"}));
  std::string limit = std::string(BEL) + "Reached limit of 5 files\n";
  EXPECT_EQ(con.out, limit + limit + "No files found in A:\\F\\*.*\n");
  EXPECT_EQ(subdirs(), (V{"Root", "\\D", "\\E", "\\F"}));
}

TEST_F(Walk, FullTableStoresNothingButStillEntersSubdirectories) {
  start(3, 10, 10);
  for (uint16_t i = 0; i < 3; i++) {  // as a loaded database can leave it
    cat.files[i] = catalogue::newfile();
    cat.order[i] = i;
  }
  cat.nfiles = 3;
  cat.nvolumes = 1;
  cat.volumes[0] = catalogue::newvolume("OLD        ");
  insert({disk("W", {memfile("R1", ""), memdir("D", {memfile("D1", "")})})});
  tavofl(dos, "A:\\");
  std::string limit = std::string(BEL) + "Reached limit of 3 files\n";
  EXPECT_EQ(con.out, limit + limit);
  EXPECT_EQ(cat.nfiles, 3);
  EXPECT_EQ(subdirs(), (V{"Root", "\\D"}));
}

TEST_F(Walk, SubdirectoryLimitEndsEachLevelAbove) {
  start(100, 10, 3);
  insert({disk("W", {memdir("A", {memdir("A1", {memfile("F", "")})}), memdir("B", {})})});
  tavofl(dos, "A:\\");
  EXPECT_EQ(subdirs(), (V{"Root", "\\A"}));
  EXPECT_EQ(con.out,
            "No files found in A:\\*.*\n"
            "No files found in A:\\A\\*.*\n"
            "Reached limit of 3 subdirectories\n"
            "Reached limit of 3 subdirectories\n");
}

TEST_F(Walk, CoreFloorStopsEachDirectoryAfterOneFile) {
  std::vector<platform::MemEntry> many, sub;
  for (int i = 0; i < 50; i++) many.push_back(memfile("F" + std::to_string(i), ""));
  for (int i = 0; i < 50; i++) sub.push_back(memfile("S" + std::to_string(i), ""));
  many.push_back(memdir("SUB", sub));
  insert({disk("W", many)});
  // Leave a little above the floor once the walk's two path buffers are taken.
  auto eaten = platform::CoreBlock::make(platform::coreleft() - kCoreFloor - 2 * 258 - 200);
  ASSERT_TRUE(eaten);
  tavofl(dos, "A:\\");
  std::string almost = std::string(BEL) + "Almost out of memory, directory partially processed\n";
  EXPECT_EQ(con.out, almost + almost);
  EXPECT_GT(cat.nfiles, 1);
  EXPECT_LT(cat.nfiles, 20);
  EXPECT_EQ(std::string(cat.files[cat.nfiles - 1]->name), "S0");
  EXPECT_EQ(subdirs(), (V{"Root", "\\SUB"}));
}

TEST_F(Walk, NoCoreForThePathBuffers) {
  insert({disk("W", {memfile("F", "")})});
  auto eaten = platform::CoreBlock::make(platform::coreleft() - 300);
  ASSERT_TRUE(eaten);
  tavofl(dos, "A:\\");
  EXPECT_EQ(con.out, std::string(BEL) + "Out of memory in routine tavofl\n");
  EXPECT_EQ(cat.nfiles, 0);
}

TEST_F(Walk, NoCoreForAFileRecordStopsThatLevelAndGivesEverythingBack) {
  insert({disk("W", {memfile("F", ""), memdir("SUB", {})})});
  const uint32_t before = platform::coreleft();
  // Room for the two path buffers and the name list, not for a FileRecord.
  auto eaten = platform::CoreBlock::make(platform::coreleft() - 2 * 258 - 66 - 20);
  ASSERT_TRUE(eaten);
  tavofl(dos, "A:\\");
  EXPECT_EQ(con.out, std::string(BEL) + "Out of memory in FILEDIRX\n" + BEL +
                         "Out of memory in routine tavofl\n");
  EXPECT_EQ(cat.nfiles, 0);
  EXPECT_EQ(cat.nsubdirs, 1);
  eaten.reset();
  EXPECT_EQ(platform::coreleft(), before);
}

TEST_F(Walk, LevelsAboveGoOnWhenASubdirectoryRunsOut) {
  insert({disk("W", {memdir("A", {memfile("FA", "")}), memdir("B", {memfile("FB", "")})})});
  // The root's buffers, its subdirectory list and two names; then too little
  // for a subdirectory's buffers.
  auto eaten = platform::CoreBlock::make(platform::coreleft() - 2 * 258 - 66 - 2 * 6 - 100);
  ASSERT_TRUE(eaten);
  tavofl(dos, "A:\\");
  std::string nocore = std::string(BEL) + "Out of memory in routine tavofl\n";
  EXPECT_EQ(con.out, "No files found in A:\\*.*\n" + nocore + nocore);
  EXPECT_EQ(subdirs(), (V{"Root", "\\A", "\\B"}));
  EXPECT_EQ(cat.nfiles, 0);
}

// Damaged directory entries: every name here fits the 11 bytes of an entry, as
// on a real disk (overlong parts are refused by dosname, see names_test.cc).
TEST_F(Walk, NamesNoDosDiskCouldHoldAreSkipped) {
  insert({disk("W", {
                        memfile("BAD\x01.TXT", ""),
                        memfile("A*B.TXT", ""),
                        memfile(" LEAD.TXT", ""),
                        memfile("A.B.C", ""),  // stored as "A       B.C"
                        memfile("\x80\xe9T\xc9.TXT", "kept as stored"),
                        memdir("B?D", {memfile("IN.TXT", "")}),
                        memdir("OK", {}),
                    })});
  tavofl(dos, "A:\\");
  EXPECT_EQ(filenames(), (V{"\x80\xe9T\xc9.TXT"}));
  EXPECT_EQ(subdirs(), (V{"Root", "\\OK"}));
  std::string skip = std::string(BEL) + "Skipped a damaged name in A:\\*.*: ";
  EXPECT_EQ(con.out, skip + "BAD..TXT\n" + skip + "A*B.TXT\n" + skip + " LEAD.TXT\n" + skip +
                         "A.B.C\n" + skip + "B?D\n" + "No files found in A:\\OK\\*.*\n");
}

TEST_F(Walk, PathsNeverOutgrowTheirBuffer) {
  platform::MemEntry deepest = memfile("END.TXT", "");
  platform::MemEntry tree = memdir("LEVEL", {deepest});
  for (int i = 0; i < 40; i++) tree = memdir("LEVELNAM", {tree});
  insert({disk("W", {tree})});
  tavofl(dos, "A:\\");
  ASSERT_GT(cat.nsubdirs, 20);
  for (uint16_t i = 1; i < cat.nsubdirs; i++) EXPECT_LE(cat.subdirnames[i]->str().size(), 250u);
  EXPECT_NE(con.out.find(std::string(BEL) + "Path too long, not read: A:\\LEVELNAM\\"),
            std::string::npos);
}

TEST_F(Walk, LabelComesBackWithItsBlanks) {
  insert({disk("WORK", {})});
  auto label = volumelabel(dos, "A:\\*.*");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->str(), "WORK       ");
  EXPECT_EQ(label->capacity(), 12u);
  drives.current('A')->label.reset();
  EXPECT_FALSE(volumelabel(dos, "a:\\*.*"));
  EXPECT_EQ(con.out, "");
  drives.current('A')->label = std::string("BAD\nLABEL  ", 11);
  EXPECT_FALSE(volumelabel(dos, "A:\\*.*"));
  EXPECT_EQ(con.out, std::string(BEL) + "Volume label BAD.LABEL   is damaged, not used\n");
  EXPECT_EQ(*rawlabel(dos, "A:\\*.*"), std::string("BAD\nLABEL  ", 11));
}

}  // namespace
}  // namespace scan
