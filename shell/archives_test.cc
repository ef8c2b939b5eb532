// Members of ZIP, LZH and ARJ archives are FileRecords like .ARC members: every
// part that reads members takes them as they come from the disk.
#include <gtest/gtest.h>

#include <tuple>

#include "catalogue/dbfile.h"
#include "catalogue/diskdel.h"
#include "comments/viewer.h"
#include "config/config.h"
#include "dos/textio.h"
#include "merge/merge.h"
#include "reports/dirlist.h"
#include "reports/select.h"
#include "reports/sort.h"
#include "scan/diskadd.h"
#include "scan/testing.h"
#include "testing/testdisk.h"

namespace scan {
namespace {

using catalogue::cat;
using platform::memdir;
using platform::memfile;
using platform::testing::readall;
using platform::testing::TempDir;
using V = std::vector<std::string>;

class Everywhere : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    ASSERT_TRUE(
        tmp.sh("mkdir -p a/docs && cd a && printf 'x' > COMMAND.COM && "
               "printf 'read me' > docs/readme.txt && zip -q -r ../T.ZIP . && "
               "arj a ../T.ARJ COMMAND.COM && lha a2 ../T.LZH docs/readme.txt"));
    zip = readall(tmp / "T.ZIP");
    arj = readall(tmp / "T.ARJ");
    lzh = readall(tmp / "T.LZH");
  }
  // Reads the disks in the drive, one space bar each.
  void add(std::vector<platform::MemDisk> disks) {
    size_t n = disks.size();
    insert(std::move(disks));
    con.type(std::string(n, ' ') + "x");
    diskadd(dos);
    con.take();
  }
  static int index(const char* name, const char* ext, uint16_t from = 0) {
    for (uint16_t i = from; i < cat.nfiles; i++)
      if (std::string(cat.files[i]->name) == name && std::string(cat.files[i]->ext) == ext)
        return i;
    return -1;
  }
  TempDir tmp;
  std::string zip, arj, lzh;
};

TEST_F(Everywhere, BootableFromInsideAnyArchive) {
  static const char* const kinds[] = {"T.ZIP", "T.ARJ"};
  for (const char* kind : kinds) {
    start(100, 10, 10);
    add({disk("BOOT", {memfile(kind, kind[2] == 'Z' ? zip : arj)})});
    ASSERT_EQ(cat.nvolumes, 1) << kind;
    EXPECT_EQ(cat.volumes[0]->bootable, 'Y') << kind;
  }
  start(100, 10, 10);
  add({disk("NOBOOT", {memfile("T.LZH", lzh)})});
  EXPECT_EQ(cat.volumes[0]->bootable, 'N');
}

TEST_F(Everywhere, SelectedByTheirOwnNameAndTheirArchivesFolder) {
  add({disk("ONE", {memdir("UTIL", {memfile("T.ZIP", zip), memfile("T.LZH", lzh)})})});
  int member = index("README", "TXT");
  ASSERT_GT(member, 0);
  ASSERT_TRUE(cat.files[member]->member());
  auto& sel = reports::sel;
  sel = reports::SelectionSpec{};
  sel.count = 2;
  sel.flags[1] = sel.flags[2] = 1;
  sel.name = *platform::CoreText::make("README", 9);
  sel.ext = *platform::CoreText::make("TXT", 4);
  sel.subdir = platform::CoreText::make("\\UTIL");
  V picked;
  for (uint16_t i = 0; i < cat.nfiles; i++)
    if (reports::selfile(i) == 0) picked.push_back(cat.files[i]->name);
  EXPECT_EQ(picked, (V{"README", "README"}));  // one in each archive
  sel.subdir = platform::CoreText::make("Root");
  for (uint16_t i = 0; i < cat.nfiles; i++) EXPECT_EQ(reports::selfile(i), 1) << i;
  sel = reports::SelectionSpec{};
}

TEST_F(Everywhere, TheViewerRefusesThemWithoutOpeningAnything) {
  add({disk("ONE", {memfile("T.LZH", lzh), memfile("T.ZIP", zip)})});
  int viewed = 0;
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    if (!cat.files[i]->member()) continue;
    viewed++;
    std::string opened;
    drives.fail = [&opened](const std::string& op, const std::string& what) {
      if (op == "open") opened = what;
      return false;
    };
    con.type("x");
    comments::viewfile(dos, i);
    EXPECT_NE(con.take().find("Sorry, viewing member of .ARC file not implemented."),
              std::string::npos)
        << i;
    EXPECT_EQ(opened, "") << i;
  }
  EXPECT_EQ(viewed, 3);  // one in the LZH, two in the ZIP
}

TEST_F(Everywhere, SortedAfterTheirArchiveAndListedWithIt) {
  add({disk("ONE", {memfile("Z.TXT", ""), memdir("UTIL", {memfile("T.ZIP", zip)}),
                    memfile("A.ARJ", arj)})});
  auto& s = reports::sortspec;
  s = reports::SortSpec{};
  s.count = 3;
  s.keys[0] = 9, s.keys[1] = 10, s.keys[2] = 1;
  s.dirs[0] = s.dirs[1] = s.dirs[2] = 1;
  reports::sortfiles(con);
  V order;
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const catalogue::FileRecord& f = *cat.files[cat.order[i]];
    order.push_back(std::string(f.member() ? "  " : "") + f.name + "." + f.ext);
  }
  EXPECT_EQ(order,
            (V{"A.ARJ", "  COMMAND.COM", "T.ZIP", "  COMMAND.COM", "  README.TXT", "Z.TXT"}));
  s = reports::SortSpec{};

  // F on the screen, every column: each member with its folder and its archive.
  auto& c = config::cfg;
  auto kept = std::make_tuple(c.prsize, c.prdate, c.prtime, c.prvolume, c.prsubdir, c.prarcname);
  c.prsize = c.prdate = c.prtime = c.prvolume = c.prsubdir = c.prarcname = 1;
  con.take();
  con.type("0\nx");
  reports::dirlist(dos, reports::ListMode::find);
  std::string out = con.take();
  EXPECT_NE(out.find("README   TXT"), std::string::npos) << out;
  EXPECT_NE(out.find("\\UTIL[T.ZIP]\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" Root[A.ARJ]\n"), std::string::npos) << out;

  // The backup report: members with no copy on another disk are listed.
  con.type("one\ns0\nx");
  reports::dirlist(dos, reports::ListMode::backup);
  out = con.take();
  EXPECT_NE(out.find("README   TXT"), std::string::npos) << out;
  reports::sortspec = reports::SortSpec{};
  std::tie(c.prsize, c.prdate, c.prtime, c.prvolume, c.prsubdir, c.prarcname) = kept;
}

TEST_F(Everywhere, CommentsStayWithAMemberAcrossAReading) {
  add({disk("ONE", {memfile("T.ZIP", zip)})});
  int member = index("README", "TXT");
  ASSERT_GT(member, 0);
  cat.files[member]->comment = platform::CoreText::make("the manual");
  insert({disk("ONE", {memfile("NEW.TXT", ""), memfile("T.ZIP", zip)})});
  con.type(" yx");
  diskadd(dos);
  member = index("README", "TXT");
  ASSERT_GT(member, 0);
  ASSERT_TRUE(cat.files[member]->comment);
  EXPECT_EQ(cat.files[member]->comment->str(), "the manual");
}

TEST_F(Everywhere, RemovalAndMergeRenumberTheirContainers) {
  add({disk("ONE", {memfile("T.ARJ", arj)}),
       disk("TWO", {memfile("A.TXT", ""), memfile("T.ZIP", zip)})});
  ASSERT_EQ(cat.nvolumes, 2);
  // The merge of the database with itself: the second copy's members follow their archives.
  {
    auto out = files.create("ONE.DIR");
    platform::BufOut b(*out);
    ASSERT_TRUE(catalogue::writecat(b) && b.flush() && out->close());
  }
  con.type("ONE.DIR\nONE.DIR\nOUT.DIR\n");
  ASSERT_EQ(merge::run(dos), 0);
  con.take();
  uint16_t before = cat.nfiles;
  catalogue::diskdel(con, "ONE        ", "removed");
  con.take();
  int zipat = index("T", "ZIP");
  ASSERT_GE(zipat, 0);
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    if (cat.files[i]->member()) {
      EXPECT_EQ(cat.files[i]->subdir, zipat) << i;
    }
  }
  EXPECT_LT(cat.nfiles, before);

  cat.unsaved = 0;
  con.type("OUT.DIR\n");
  catalogue::getqel(dos, catalogue::Maxima{100, 10, 10});
  con.take();
  ASSERT_EQ(cat.nvolumes, 4);
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    if (!cat.files[i]->member()) continue;
    const catalogue::FileRecord& arc = *cat.files[cat.files[i]->subdir];
    EXPECT_FALSE(arc.member()) << i;
    EXPECT_TRUE(std::string(arc.ext) == "ZIP" || std::string(arc.ext) == "ARJ") << i;
    EXPECT_EQ(arc.volume, cat.files[i]->volume & 0x7FFF) << i;
  }
}

}  // namespace
}  // namespace scan
