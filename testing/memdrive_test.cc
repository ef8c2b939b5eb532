#include "testing/memdrive.h"

#include <gtest/gtest.h>

#include "testing/testdisk.h"

namespace platform {
namespace {

std::vector<std::string> names(MemDrives& d, const char* pattern, uint16_t attr) {
  std::vector<std::string> out;
  FindData f;
  auto s = d.findfirst(pattern, attr, f);
  for (bool more = s != nullptr; more; more = s->next(f)) out.push_back(f.name);
  return out;
}

TEST(MemDrive, OnlyTheAddOptionsFreeSpaceChangesDisks) {
  MemDrives d;
  d.disks['A'] = {MemDisk{}, MemDisk{}};
  d.disks['A'][0].label = "ONE        ";
  d.disks['A'][1].label = "TWO        ";
  EXPECT_EQ(d.diskfree(2).sectorspercluster, 0xFFFF);  // no drive B
  EXPECT_EQ(*d.getlabel(1), "ONE        ");
  EXPECT_EQ(d.diskfreetoadd(1).totalclusters, 354);  // reads the first disk
  EXPECT_EQ(d.diskfree(1).freeclusters, 300);
  EXPECT_EQ(*d.getlabel(1), "ONE        ");
  d.diskfreetoadd(1);
  EXPECT_EQ(*d.getlabel(1), "TWO        ");
  EXPECT_EQ(d.diskfreetoadd(1).sectorspercluster, 0xFFFF);  // empty now
  EXPECT_FALSE(d.getlabel(1));
  EXPECT_EQ(d.taken('A'), 2u);
}

TEST(MemDrive, SearchesFollowDosAttributeRules) {
  MemDrives d;
  MemDisk disk;
  disk.root = {memfile("A.TXT", ""), memfile("H.SYS", "", 0, 0, kAttrHidden),
               memdir("SUB", {memfile("IN.TXT", "inside")})};
  d.disks['A'] = {disk};
  using V = std::vector<std::string>;
  EXPECT_EQ(names(d, "A:\\*.*", 0), V{"A.TXT"});
  EXPECT_EQ(names(d, "A:\\*.*", kAttrDirectory), (V{"A.TXT", "SUB"}));
  EXPECT_EQ(names(d, "A:\\*.*", kAttrHidden), (V{"A.TXT", "H.SYS"}));
  EXPECT_EQ(names(d, "a:\\sub\\*.*", kAttrDirectory), (V{".", "..", "IN.TXT"}));
  EXPECT_EQ(names(d, "A:\\SUB\\IN.*", 0), V{"IN.TXT"});
  EXPECT_TRUE(names(d, "A:\\NONE\\*.*", 0).empty());
  auto in = d.open("A:\\Sub\\in.txt");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->getc(), 'i');
  EXPECT_FALSE(d.open("A:\\SUB"));
}

TEST(MemDrive, LabelWritesAndInjectedFailures) {
  MemDrives d;
  d.disks['A'] = {MemDisk{}};
  EXPECT_FALSE(d.renamelabel(1, "X          ", "Y          "));
  EXPECT_TRUE(d.createlabel(1, "NEW        "));
  EXPECT_FALSE(d.createlabel(1, "AGAIN      "));
  EXPECT_FALSE(d.renamelabel(1, "WRONG      ", "Y          "));
  EXPECT_TRUE(d.renamelabel(1, "NEW        ", "Y          "));
  d.current('A')->readonly = true;
  EXPECT_FALSE(d.renamelabel(1, "Y          ", "Z          "));
  d.current('A')->readonly = false;
  d.fail = [](const std::string& op, const std::string&) { return op == "getlabel"; };
  EXPECT_FALSE(d.getlabel(1));
  d.current('A')->unreadable = true;
  EXPECT_FALSE(d.open("A:\\X"));
  EXPECT_EQ(d.diskfree(1).sectorspercluster, 0xFFFF);
}

// The rules come from the drives above every medium, so a disk in memory
// answers as an image would.
TEST(MemDrive, AnswersAsTheRealDrivesDo) {
  MemDrives d;
  MemDisk disk;
  disk.label = "LABEL      ";
  disk.root = {memfile("A.TXT", ""), memdir("SUB", {})};
  d.disks['A'] = {disk};
  using V = std::vector<std::string>;
  EXPECT_EQ(names(d, "A:\\*.*", kAttrLabel), V{"LABEL"});  // the label and nothing else
  EXPECT_TRUE(names(d, "A:\\A+B.*", 0).empty());           // no name DOS would take
  EXPECT_TRUE(d.renamelabel(1, "label      ",
                            "\xE5"
                            "BC        "));
  EXPECT_EQ(*d.current('A')->label,
            "\x05"
            "BC        ");  // E5h is stored as 05h
  EXPECT_EQ(*d.getlabel(1),
            "\xE5"
            "BC        ");
  EXPECT_FALSE(d.createlabel(1, "SECOND     "));
}

// One tree on an image made by mtools and on a disk in memory: every search
// answers the same on both.
TEST(MemDrive, SearchesAnswerAsOnAnImage) {
  testing::TempDir t;
  ASSERT_TRUE(
      t.sh("mformat -C -f 1440 -v LABEL -i d.img :: && mmd -i d.img ::/DIR ::/HDIR && "
           "echo x > f && for n in PLAIN.TXT HID.TXT SYS.TXT DIR/IN.TXT; do "
           "mcopy -i d.img f ::/$n || exit 1; done && mattrib -i d.img +h ::/HID.TXT "
           "::/HDIR && mattrib -i d.img +s ::/SYS.TXT"));
  auto image = testing::mapped({{'A', t / "d.img"}});
  MemDrives mem;
  MemDisk disk;
  disk.label = "LABEL      ";
  disk.root = {memdir("DIR", {memfile("IN.TXT", "x\n")}),
               memdir("HDIR", {}, kAttrDirectory | kAttrHidden), memfile("PLAIN.TXT", "x\n"),
               memfile("HID.TXT", "x\n", 0, 0, kAttrArchive | kAttrHidden),
               memfile("SYS.TXT", "x\n", 0, 0, kAttrArchive | kAttrSystem)};
  mem.disks['A'] = {disk};
  static const struct {
    const char* pattern;
    uint16_t attr;
  } cases[] = {
      {"A:\\*.*", 0},
      {"A:\\*.*", kAttrDirectory},
      {"A:\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory},
      {"A:\\*.*", kAttrLabel},
      {"A:\\*.*", kAttrLabel | kAttrDirectory},
      {"a:/dir/*.*", kAttrDirectory},
      {"A:\\DIR\\..\\P*.*", 0},
      {"A:\\?????.TXT", kAttrHidden},
      {"A:\\HID.TXT", 0},
      {"A:\\A+B.*", 0},
      {"A:\\D*\\*.*", 0},
      {"A:\\NONE\\*.*", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testing::names(mem, c.pattern, c.attr), testing::names(*image, c.pattern, c.attr))
        << c.pattern << " " << c.attr;
  EXPECT_EQ(mem.getlabel(1), image->getlabel(1));
  EXPECT_EQ(bool(mem.open("A:\\dir\\in.txt")), bool(image->open("A:\\dir\\in.txt")));
  EXPECT_EQ(bool(mem.open("A:\\DIR")), bool(image->open("A:\\DIR")));
}

}  // namespace
}  // namespace platform
