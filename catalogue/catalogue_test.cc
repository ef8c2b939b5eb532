#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include "dos/console.h"
#include "testing/scriptconsole.h"

namespace catalogue {
namespace {

// Entries are made as they are reached; one read before it is made is empty,
// and one made stays where it is while later ones are made.
TEST(Table, EntriesAreMadeAsReached) {
  Table<platform::MaybeText> t;
  t.assign(5000);
  const auto& view = t;
  EXPECT_EQ(t.size(), 5000u);
  EXPECT_FALSE(view[4999]);
  t[3] = platform::CoreText::make("three");
  const platform::MaybeText* three = &t[3];
  t[4999] = platform::CoreText::make("last");
  EXPECT_EQ(three, &t[3]);
  EXPECT_EQ(view[3]->str(), "three");
  EXPECT_FALSE(view[4000]);
  EXPECT_EQ(view[4999]->str(), "last");
  t.assign(10);
  EXPECT_EQ(t.size(), 10u);
  EXPECT_FALSE(view[3]);
}

TEST(Catalogue, EmptyHasRootOnly) {
  allocarrays(10, 3, 5);
  EXPECT_EQ(cat.nvolumes, 0);
  EXPECT_EQ(cat.nfiles, 0);
  EXPECT_EQ(cat.nsubdirs, 1);
  EXPECT_EQ(cat.subdirnames[0]->str(), "Root");
  EXPECT_EQ(cat.files.size(), 10u);
  EXPECT_EQ(cat.volumes.size(), 3u);
  EXPECT_EQ(cat.subdirnames.size(), 5u);
}

TEST(Catalogue, FreecatGivesBackTheCore) {
  allocarrays(10, 3, 5);
  uint32_t before = platform::coreleft();
  cat.volumes[0] = newvolume("WORK       ");
  cat.nvolumes = 1;
  cat.files[0] = newfile();
  cat.files[0]->comment = platform::CoreText::make("a comment");
  cat.nfiles = 1;
  EXPECT_LT(platform::coreleft(), before);
  platform::ScriptConsole con;
  freecat(con);
  EXPECT_EQ(con.out, "Freeing previously used space, may take a while for large database...\n");
  EXPECT_EQ(cat.nsubdirs, 0);
  makeroot();
  EXPECT_EQ(platform::coreleft(), before);
}

// The index answers as the walk over all volumes does, duplicates (first
// match) included, while volumes are added at the end and after a rebuild.
TEST(Catalogue, VolumeNamesAnswerAsFindvolume) {
  allocarrays(10, 300, 5);
  VolumeNames names;
  auto name = [](int k) {
    std::string n = "D" + std::to_string(k);
    n.resize(11, ' ');
    return n;
  };
  auto same = [&](int upto) {
    for (int k = 0; k < upto; k++) ASSERT_EQ(names.find(name(k)), findvolume(name(k))) << k;
  };
  for (int v = 0; v < 250; v++) {
    cat.volumes[v] = newvolume(name(v * 7 % 101));  // names come back after 101 disks
    cat.nvolumes++;
    if (v % 37 == 0) same(110);
  }
  same(110);
  EXPECT_EQ(names.find(name(5)), findvolume(name(5)));
  EXPECT_EQ(names.find("NONE       "), -1);
  // A removal moves the volumes above it down; a rebuild takes that in.
  cat.volumes[3].reset();
  for (int v = 3; v + 1 < cat.nvolumes; v++) cat.volumes[v] = std::move(cat.volumes[v + 1]);
  cat.nvolumes--;
  names.rebuild();
  same(110);
  platform::ScriptConsole con;
  freecat(con);
  EXPECT_EQ(names.find(name(0)), -1);  // fewer volumes than it took in: afresh
  makeroot();
}

}  // namespace
}  // namespace catalogue
