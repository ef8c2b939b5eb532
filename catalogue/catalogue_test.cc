#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/scriptconsole.h"

namespace catalogue {
namespace {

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

}  // namespace
}  // namespace catalogue
