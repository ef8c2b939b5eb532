#include <gtest/gtest.h>

#include "catalogue/dbfile.h"
#include "catalogue/dbtest.h"
#include "catalogue/rescue.h"
#include "testing/faultyfiles.h"

namespace catalogue {
namespace {

constexpr char kPrompt[] = "\nName of output file (default DORNAVIK.DIR): ";

class SaveTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    addvolume("WORK", 2, 1);
    addsubdir("\\SRC", 0);
    addfile("MAIN", "C", 0, 1, "the program", "Work");
    addfile("README", "", 0, 0);
    cat.unsaved = 1;
  }
};

TEST_F(SaveTest, BakSwitchOn) {
  EXPECT_EQ(save(), std::string(kPrompt) + "\nWritten to disk\n");
  std::string first = mem.files["DORNAVIK.DIR"];
  cat.unsaved = 1;
  EXPECT_EQ(save(), std::string(kPrompt) + "\nOld file renamed DORNAVIK.BAK\nWritten to disk\n");
  EXPECT_EQ(mem.files["DORNAVIK.BAK"], first);
  EXPECT_EQ(save(),
            std::string(kPrompt) +
                "\nErasing old .BAK file\nOld file renamed DORNAVIK.BAK\nWritten to disk\n");
  EXPECT_EQ(cat.unsaved, 0);
}

TEST_F(SaveTest, BakExtensionIsRefused) {
  mem.files["MINE.BAK"] = "keep";
  EXPECT_EQ(save("mine.bak\n"), std::string(kPrompt) +
                                    "\x1b[KMINE.BAK\n\aYou don't really want to use .BAK as the "
                                    "file extension do you?\n");
  EXPECT_EQ(mem.files.size(), 1u);
  EXPECT_EQ(mem.files["MINE.BAK"], "keep");
  EXPECT_EQ(cat.unsaved, 1);
  EXPECT_EQ(*dbname, "MINE.BAK");
  // With the switch off, .BAK is just an extension.
  settings.bak = 0;
  save("\nY");
  EXPECT_NE(mem.files["MINE.BAK"], "keep");
}

TEST_F(SaveTest, BakSwitchOffAsksBeforeOverwriting) {
  settings.bak = 0;
  mem.files["DORNAVIK.DIR"] = "old";
  const std::string ask =
      std::string(kPrompt) + "\nFile DORNAVIK.DIR already exists, OK to overwrite it (Y/N)?  \b";
  EXPECT_EQ(save("\nn"), ask + "n\nDatabase not saved\n");
  EXPECT_EQ(mem.files["DORNAVIK.DIR"], "old");
  EXPECT_EQ(cat.unsaved, 1);
  EXPECT_EQ(save("\n\ry"), ask + "\r\nY or N answer required:  \by\nWritten to disk\n");
  EXPECT_NE(mem.files["DORNAVIK.DIR"], "old");
  EXPECT_EQ(cat.unsaved, 0);
  EXPECT_FALSE(mem.files.count("DORNAVIK.BAK"));
}

TEST_F(SaveTest, BakStepsThatFail) {
  platform::FaultyFiles faulty(mem);
  platform::Dos fdos{con, faulty, drives};
  mem.files["DORNAVIK.DIR"] = "good";
  mem.files["DORNAVIK.BAK"] = "older";
  faulty.failremove = true;
  con.type("\n");
  putqel(fdos, settings.bak);
  EXPECT_EQ(con.take(),
            std::string(kPrompt) + "\n\aUnable to erase old .BAK file, new file not saved\n");
  faulty.failremove = false;
  faulty.failrename = true;
  con.type("\n");
  putqel(fdos, settings.bak);
  EXPECT_EQ(con.take(), std::string(kPrompt) +
                            "\nErasing old .BAK file\n\aUnable to rename DORNAVIK.DIR as "
                            "DORNAVIK.BAK, new file not saved\n");
  EXPECT_EQ(mem.files["DORNAVIK.DIR"], "good");
  EXPECT_EQ(cat.unsaved, 1);
  EXPECT_EQ(faulty.writes, 0);
}

// Each way a save can fail after the file was opened, with the .BAK switch on
// and off: the previous file survives, no half-written file takes its name,
// the Catalogue and its unsaved-changes flag stay as they were.
TEST_F(SaveTest, FailureMatrix) {
  // Big enough that the file goes out in several writes.
  resetcat(3000, 10, 20);
  addvolume("BIG");
  for (int i = 0; i < 2500; i++)
    addfile(("F" + std::to_string(i)).c_str(), "DAT", 0, 0,
            "a comment long enough to need a few blocks", i % 2 ? "Category" : nullptr);
  static const struct {
    const char* what;
    bool create;
    int write;
    bool flush, commit;
    const char* message;
  } cases[] = {
      {"create", true, 0, false, false, "\aUnable to open file DORNAVIK.DIR for output\n"},
      {"first write", false, 1, false, false, "\aError writing file\n"},
      {"second write", false, 2, false, false, "\aError writing file\n"},
      {"last write", false, 3, false, false, "\aError writing file\n"},
      {"flush", false, 0, true, false, "\aError closing file\n"},
      {"rename", false, 0, false, true, "\aError closing file\n"},
  };
  for (int bak = 0; bak <= 1; bak++) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (bak ? " with .BAK" : " without .BAK"));
      settings.bak = bak;
      mem.files.clear();
      mem.files["DORNAVIK.DIR"] = "previous";
      platform::FaultyFiles faulty(mem);
      faulty.failcreate = c.create;
      faulty.failwrite = c.write;
      faulty.failflush = c.flush;
      faulty.failcommit = c.commit;
      platform::Dos fdos{con, faulty, drives};
      cat.unsaved = 1;
      con.type(bak ? "\n" : "\ny");
      putqel(fdos, settings.bak);
      std::string out = con.take();
      EXPECT_EQ(out.substr(out.size() - std::string(c.message).size()), c.message) << out;
      EXPECT_EQ(out.find("Written to disk"), std::string::npos);
      EXPECT_EQ(cat.unsaved, 1);
      EXPECT_EQ(cat.nfiles, 2500);
      EXPECT_EQ(faulty.committed, 0);
      EXPECT_EQ(faulty.retries, 0);
      EXPECT_LE(faulty.closes, 1);
      if (c.write) {
        EXPECT_EQ(faulty.closes, 0);
        ;
      }
      if (bak) {
        EXPECT_EQ(mem.files["DORNAVIK.BAK"], "previous");
        EXPECT_FALSE(mem.files.count("DORNAVIK.DIR"));
      } else {
        EXPECT_EQ(mem.files["DORNAVIK.DIR"], "previous");
      }
    }
  }
  // And with no fault the same save goes through in more than one write.
  mem.files.clear();
  platform::FaultyFiles faulty(mem);
  platform::Dos fdos{con, faulty, drives};
  con.type("\n");
  putqel(fdos, settings.bak);
  EXPECT_EQ(con.take(), std::string(kPrompt) + "\nWritten to disk\n");
  EXPECT_GE(faulty.writes, 3);
  EXPECT_EQ(faulty.committed, 1);
  EXPECT_EQ(cat.unsaved, 0);
}

TEST_F(SaveTest, TextLinesAReaderWouldMisreadAreMadeSafe) {
  cat.files[0]->comment = platform::CoreText::make("two\nlines and \x8A");
  cat.files[1]->category = platform::CoreText::make(std::string(300, 'c'));
  save();
  std::string bytes = mem.files["DORNAVIK.DIR"];
  resetcat(100, 10, 20);
  load();
  ASSERT_EQ(cat.nfiles, 2);
  EXPECT_EQ(cat.files[0]->comment->str(), "two.lines and \x8A");  // 8Ah is a letter
  EXPECT_EQ(cat.files[1]->category->str(), std::string(254, 'c'));
  EXPECT_EQ(cat.files[0]->category->str(), "Work");
}

// Code page 437 letters (80h-FFh, 8Ah among them) come back as they were written.
TEST_F(SaveTest, EightBitTextsSurviveSaveAndLoad) {
  std::string high, higher;
  for (int b = 0x80; b < 0xC0; b++) high += char(b);
  for (int b = 0xC0; b <= 0xFF; b++) higher += char(b);
  cat.files[0]->comment = platform::CoreText::make(high);
  cat.files[0]->category = platform::CoreText::make(higher);
  cat.subdirnames[1] = platform::CoreText::make("\\CAF\x90");
  save();
  const std::string& bytes = mem.files["DORNAVIK.DIR"];
  EXPECT_NE(bytes.find("C" + high + "\nC" + higher + "\n"), std::string::npos);
  resetcat(100, 10, 20);
  load();
  ASSERT_EQ(cat.nfiles, 2);
  EXPECT_EQ(cat.files[0]->comment->str(), high);
  EXPECT_EQ(cat.files[0]->category->str(), higher);
  EXPECT_EQ(cat.subdirnames[1]->str(), "\\CAF\x90");
}

TEST_F(SaveTest, RescueWritesBesideTheDatabaseNeverOverAFile) {
  auto name = rescue(dos);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "DORNAVIK.RES");
  EXPECT_EQ(cat.unsaved, 1);  // the user's own file was not saved
  auto again = rescue(dos);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, "DORNAVIK.R01");
  EXPECT_EQ(mem.files["DORNAVIK.RES"], mem.files["DORNAVIK.R01"]);
  // Beside the remembered name; a remembered .RES is the user's own file.
  dbname = "B:\\DB\\MINE.RES";
  EXPECT_EQ(*rescue(dos), "B:\\DB\\MINE.R01");
  // The rescue file loads.
  std::string bytes = mem.files["B:\\DB\\MINE.R01"];
  resetcat(100, 10, 20);
  mem.files["DORNAVIK.DIR"] = bytes;
  dbname.reset();
  load();
  EXPECT_EQ(cat.nfiles, 2);
  EXPECT_EQ(cat.files[0]->category->str(), "Work");
}

TEST_F(SaveTest, RescueFallsBackToTheCurrentDirectory) {
  platform::FaultyFiles faulty(mem);
  platform::Dos fdos{con, faulty, drives};
  dbname = "A:\\MINE.DIR";
  faulty.failwrite = 1;  // the first place fails, the next one too
  EXPECT_FALSE(rescue(fdos));
  EXPECT_TRUE(mem.files.empty());  // no half-written rescue file is left
  faulty.failwrite = 0;
  struct OnlyHere : platform::FaultyFiles {
    using FaultyFiles::FaultyFiles;
    std::unique_ptr<platform::OutStream> createnew(std::string_view typed) override {
      if (typed.substr(0, 2) == "A:") return nullptr;
      return FaultyFiles::createnew(typed);
    }
  } here(mem);
  platform::Dos hdos{con, here, drives};
  EXPECT_EQ(*rescue(hdos), "MINE.RES");
}

}  // namespace
}  // namespace catalogue
