#include "catalogue/diskdel.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "catalogue/catalogue.h"
#include "dos/console.h"
#include "testing/scriptconsole.h"

namespace catalogue {
namespace {

struct Sub {
  const char* name;
  uint16_t volume;
};
struct File {
  std::string name;
  uint16_t volume;  // member flag included
  uint16_t subdir;  // or container
};

class Diskdel : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ScriptConsole quiet;
    freecat(quiet);
    releasearrays();
    platform::core().reset(platform::kCoreBudget);
    allocarrays(200, 10, 20);
    cat.unsaved = 0;
  }
  void TearDown() override {
    platform::ScriptConsole quiet;
    freecat(quiet);
    releasearrays();
  }
  static void build(const std::vector<std::string>& volumes, const std::vector<Sub>& subs,
                    const std::vector<File>& files) {
    for (const std::string& v : volumes) {
      std::string n = v;
      n.resize(11, ' ');
      cat.volumes[cat.nvolumes++] = newvolume(n);
    }
    for (const Sub& s : subs) {
      cat.subdirnames[cat.nsubdirs] = platform::CoreText::make(s.name);
      cat.subdirvolumes[cat.nsubdirs++] = s.volume;
    }
    for (const File& f : files) {
      auto r = newfile();
      f.name.copy(r->name, 8);
      r->volume = f.volume;
      r->subdir = f.subdir;
      r->comment = platform::CoreText::make("note on " + f.name);
      cat.order[cat.nfiles] = uint16_t(files.size() - 1 - cat.nfiles);  // a sorted order
      cat.files[cat.nfiles++] = std::move(r);
    }
  }
  static std::vector<File> files() {
    std::vector<File> out;
    for (uint16_t i = 0; i < cat.nfiles; i++)
      out.push_back({cat.files[i]->name, cat.files[i]->volume, cat.files[i]->subdir});
    return out;
  }
  static std::vector<Sub> subs() {
    std::vector<Sub> out;
    for (uint16_t i = 1; i < cat.nsubdirs; i++)
      out.push_back({cat.subdirnames[i]->c_str(), cat.subdirvolumes[i]});
    return out;
  }
  static std::string volumes() {
    std::string s;
    for (uint16_t v = 0; v < cat.nvolumes; v++)
      s += "[" + std::string(cat.volumes[v]->name.str()) + "]";
    return s;
  }
  static void expectfiles(const std::vector<File>& want) {
    auto got = files();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_EQ(got[i].name, want[i].name) << i;
      EXPECT_EQ(got[i].volume, want[i].volume) << want[i].name;
      EXPECT_EQ(got[i].subdir, want[i].subdir) << want[i].name;
    }
    for (uint16_t i = 0; i < cat.nfiles; i++) EXPECT_EQ(cat.order[i], i);
  }
  static void expectsubs(const std::vector<Sub>& want) {
    auto got = subs();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_STREQ(got[i].name, want[i].name);
      EXPECT_EQ(got[i].volume, want[i].volume) << want[i].name;
    }
    EXPECT_EQ(cat.subdirnames[0]->str(), "Root");
  }
  platform::ScriptConsole con;
};

TEST_F(Diskdel, OnlyVolumeLeavesRootAlone) {
  uint32_t before = platform::coreleft();
  build({"WORK"}, {{"\\A", 0}}, {{"F1", 0, 0}, {"F2", 0, 1}});
  EXPECT_EQ(diskdel(con, "WORK       ", "deleted"), 1);
  EXPECT_EQ(con.out, "Volume WORK        deleted\n");
  EXPECT_EQ(cat.nvolumes, 0);
  EXPECT_EQ(cat.nfiles, 0);
  EXPECT_EQ(cat.nsubdirs, 1);
  EXPECT_EQ(platform::coreleft(), before);  // the names and comments went too
}

TEST_F(Diskdel, FirstOfThreeMovesMembersContainersDown) {
  std::vector<File> all;
  for (int i = 0; i < 10; i++) all.push_back({"A" + std::to_string(i), 0, 0});
  for (int i = 0; i < 29; i++) all.push_back({"B" + std::to_string(i), 1, 0});
  all.push_back({"C", 2, 0});
  all.push_back({"ARC", 2, 0});  // index 40
  all.push_back({"M1", 0x8002, 40});
  all.push_back({"M2", 0x8002, 40});
  build({"V0", "V1", "V2"}, {}, all);
  EXPECT_EQ(diskdel(con, "V0         ", "replaced"), 1);
  EXPECT_EQ(con.out, "Volume V0          replaced\n");
  EXPECT_EQ(volumes(), "[V1         ][V2         ]");
  std::vector<File> want(all.begin() + 10, all.end());
  for (File& f : want) f.volume = uint16_t((f.volume & 0x8000) | ((f.volume & 0x7FFF) - 1));
  want[31].subdir = want[32].subdir = 30;
  expectfiles(want);
  EXPECT_EQ(std::string(cat.files[30]->name), "ARC");
}

TEST_F(Diskdel, MiddleVolumeWhoseFirstHasNoSubdirectories) {
  build({"V0", "V1", "V2"}, {{"\\A", 1}, {"\\B", 1}, {"\\C", 2}, {"\\C\\D", 2}},
        {{"R0", 0, 0},
         {"A1", 1, 1},
         {"B1", 1, 2},
         {"R2", 2, 0},
         {"C2", 2, 3},
         {"T", 2, 4},
         {"M", 0x8002, 5},
         {"D2", 2, 4}});
  EXPECT_EQ(diskdel(con, "V1         ", "deleted"), 1);
  expectsubs({{"\\C", 1}, {"\\C\\D", 1}});
  expectfiles(
      {{"R0", 0, 0}, {"R2", 1, 0}, {"C2", 1, 1}, {"T", 1, 2}, {"M", 0x8001, 3}, {"D2", 1, 2}});
}

TEST_F(Diskdel, LastVolumeAndSubdirectoriesOfEarlierOnesStay) {
  build({"V0", "V1"}, {{"\\X", 0}, {"\\Y", 1}}, {{"X1", 0, 1}, {"Y1", 1, 2}});
  EXPECT_EQ(diskdel(con, "V1         ", "deleted"), 1);
  expectsubs({{"\\X", 0}});
  expectfiles({{"X1", 0, 1}});
}

TEST_F(Diskdel, DuplicateNamesLoseTheFirst) {
  build({"SAME", "OTHER", "SAME"}, {}, {{"S1", 0, 0}, {"O1", 1, 0}, {"S2", 2, 0}});
  EXPECT_EQ(diskdel(con, "SAME       ", "deleted"), 1);
  EXPECT_EQ(volumes(), "[OTHER      ][SAME       ]");
  expectfiles({{"O1", 0, 0}, {"S2", 1, 0}});
}

TEST_F(Diskdel, NoSuchNameChangesNothing) {
  build({"WORK"}, {}, {{"F", 0, 0}});
  static const char* const names[] = {"WORK", "work       ", "WORK      X", "NONE       "};
  for (const char* n : names) EXPECT_EQ(diskdel(con, n, "deleted"), 0) << n;
  EXPECT_EQ(con.out, "");
  EXPECT_EQ(cat.nvolumes, 1);
  EXPECT_EQ(cat.order[0], 0);
}

}  // namespace
}  // namespace catalogue
