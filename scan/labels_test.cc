#include "scan/labels.h"

#include "scan/testing.h"

namespace scan {
namespace {

using platform::memfile;

class Label : public ScanTest {};

TEST_F(Label, PutlabelRenamesCreatesOrIsRefused) {
  static const struct {
    const char* had;  // label before; nullptr for none
    bool readonly;
    const char* keys;
    std::string said;                  // after the prompt
    std::optional<std::string> gives;  // putlabel's result
    std::optional<std::string> has;    // label afterwards
  } cases[] = {
      {"OLD", false, "work\n", "\x1b[KWORK\nVolume label changed\n", "WORK       ", "WORK       "},
      {nullptr, false, "work\n", "\x1b[KWORK\nNew volume label written\n", "WORK       ",
       "WORK       "},
      {"OLD", true, "new\n", "\x1b[KNEW\n\aUnable to change volume name\n", std::nullopt,
       "OLD        "},
      {nullptr, true, "new\n", "\x1b[KNEW\nUnable to write volume name\n", std::nullopt,
       std::nullopt},
      {"OLD", false, "\n", "\n", std::nullopt, "OLD        "},
      {"ELEVENCHARS", false, "twelve chars\n", "\x1b[KTWELVE CHAR\a\nVolume label changed\n",
       "TWELVE CHAR", "TWELVE CHAR"},
  };
  for (const auto& c : cases) {
    insert({disk(c.had ? c.had : "", {})});
    drives.current('A')->readonly = c.readonly;
    con.type(c.keys);
    auto name = putlabel(dos, "A:\\");
    EXPECT_EQ(con.take(), "Enter desired volume name: " + c.said) << c.keys;
    EXPECT_EQ(name ? std::optional<std::string>(name->str()) : std::nullopt, c.gives) << c.keys;
    if (name) {
      EXPECT_EQ(name->capacity(), 12u);
    }
    EXPECT_EQ(drives.current('A')->label, c.has) << c.keys;
  }
}

TEST_F(Label, DamagedLabelIsRenamedAsStored) {
  std::string damaged("BAD\x01LABEL  ", 11);
  insert({disk("", {})});
  drives.current('A')->label = damaged;
  con.type("good\n");
  labeldisk(dos);
  EXPECT_EQ(con.take(),
            "\nVolume name: BAD.LABEL  \nEnter desired volume name: \x1b[KGOOD\n"
            "Volume label changed\n");
  EXPECT_EQ(drives.current('A')->label, "GOOD       ");
}

TEST_F(Label, TheLOptionLeavesTheCatalogueAlone) {
  insert({disk("WORK", {memfile("A.TXT", "")})});
  catalogue::cat.volumes[0] = catalogue::newvolume("WORK       ");
  catalogue::cat.nvolumes = 1;
  con.type("play\n");
  labeldisk(dos);
  EXPECT_EQ(con.take(),
            "\nVolume name: WORK       \nEnter desired volume name: \x1b[KPLAY\n"
            "Volume label changed\n");
  EXPECT_EQ(catalogue::cat.volumes[0]->name.str(), "WORK       ");
  EXPECT_EQ(catalogue::cat.unsaved, 0);

  insert({disk("", {})});
  con.type("\n");
  labeldisk(dos);
  EXPECT_EQ(con.take(), "\nDisk is not labeled\nEnter desired volume name: \n");
  EXPECT_FALSE(drives.current('A')->label);
}

}  // namespace
}  // namespace scan
