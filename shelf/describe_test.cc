#include "shelf/describe.h"

#include <gtest/gtest.h>

namespace shelf {
namespace {

FileRow file(const char* name, uint32_t dir = 0) {
  FileRow f;
  f.name = name;
  f.dir = dir;
  return f;
}

TEST(Describe, DescriptionFilesGiveTheirDirectorysFilesTheirTexts) {
  static const struct {
    const char* name;  // the description file, in directory 0
    std::string bytes;
    const char* file;  // the file of directory 0 asked about
    const char* want;  // nullptr: none
  } cases[] = {
      {"DESCRIPT.ION", "readme.txt  Read this first\r\n", "README.TXT", "Read this first"},
      {"DESCRIPT.ION", "\"GAME.EXE\" the game\r\n", "GAME.EXE", "the game"},
      {"DESCRIPT.ION", "GAME.EXE the game\x04\xc2more for 4DOS\r\n", "GAME.EXE", "the game"},
      {"DESCRIPT.ION", "GAME.EXE\r\n", "GAME.EXE", nullptr},
      {"DESCRIPT.ION", "OTHER.EXE other\r\n", "GAME.EXE", nullptr},
      {"DESCRIPT.ION", "GAME.EXE caf\x82\r\n", "GAME.EXE", "caf\xc3\xa9"},  // code page 437
      // A name beyond ASCII: the file's name is UTF-8 on the shelf, the list's is 437.
      {"DESCRIPT.ION", "caf\x82.txt the menu\r\n", "CAF\xc3\x89.TXT", "the menu"},
      {"FILES.BBS", "\x8e\x99.DOC two dots\r\n", "\xc3\x84\xc3\x96.DOC", "two dots"},
      {"FILES.BBS", "GAME.EXE  first\r\n    second\r\n| third\r\n", "GAME.EXE",
       "first\nsecond\nthird"},
      {"FILES.BBS", "--- a heading ---\r\nGAME.EXE the game\r\n", "GAME.EXE", "the game"},
      {"FILES.BBS", "GAME.EXE the game\r\nOTHER.EXE\r\n  not GAME's\r\n", "GAME.EXE", "the game"},
  };
  for (const auto& c : cases) {
    DiskRow row;
    row.files = {file(c.name), file(c.file), file(c.file, 1)};
    describe(row, {{0, 0, c.name, c.bytes}});
    const auto& got = row.files[1].description;
    if (c.want)
      EXPECT_EQ(got.value_or("(none)"), c.want) << c.name << ": " << c.bytes;
    else
      EXPECT_FALSE(got) << c.name << ": " << c.bytes;
    EXPECT_FALSE(row.files[2].description) << "another directory's file described";
  }
}

TEST(Describe, DescriptIonWinsOverFilesBbsAndTheRootDizDescribesTheDisk) {
  DiskRow row;
  row.files = {file("FILES.BBS"), file("DESCRIPT.ION"), file("A.EXE"), file("FILE_ID.DIZ")};
  describe(row, {{0, 0, "FILES.BBS", "A.EXE from the BBS\r\n"},
                 {1, 0, "DESCRIPT.ION", "A.EXE from 4DOS\r\n"},
                 {3, 0, "FILE_ID.DIZ", "The disk  \r\n\r\nof all disks\r\n\r\n\x1a"}});
  EXPECT_EQ(row.files[2].description.value_or(""), "from 4DOS");
  EXPECT_EQ(row.description.value_or(""), "The disk\n\nof all disks");
}

}  // namespace
}  // namespace shelf
