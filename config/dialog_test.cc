#include <gtest/gtest.h>

#include <cstdlib>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "console/predef.h"
#include "host/host.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace config {
namespace {

using platform::ScriptConsole;

const char* const kDefaultsShown =
    "\nCurrent configuration info:\n"
    "  Disks to be indexed will be read from drive A:\n"
    "  Limit of  3000 files\n"
    "             300 disks\n"
    "             600 subdirectories\n"
    "  Information will not be extracted from .ARC files\n"
    "  .BAK files will be created if necessary\n"
    "  Printer is 80 columns wide with 66 lines per page\n"
    "  All information will be printed on one line if possible\n"
    "  Information printed for each file:\n"
    "    Name, size, date, time (with secs), volume, subdirectory\n"
    "    .ARC file name, comment, category\n"
    "  Printing will not pause at page breaks\n"
    "  Menu display on (non-expert mode)\n"
    "  Exceptions list: COMMAND.COM \n";
const char* const kChangeQuestion =
    "\nDo you want to make any changes or read in a configuration file? N\b";
const char* const kSaveQuestion = "\nDo you want to save configuration info? N\b";

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TAVOCNF");
    console::predefsetup();
    setdefaults();
    cfg.cnfname = "DORNAVIK.CNF";
    catalogue::freecat(con);
    catalogue::releasearrays();
    catalogue::allocarrays(cfg.maxfiles, cfg.maxdisks, cfg.maxsubdirs);
    con.out.clear();
  }
  void setlist(int n) {
    cfg.exceptions.clear();
    for (int i = 0; i < n; i++)
      cfg.exceptions.push_back(Exception{platform::CoreText::must(std::string(1, char('A' + i)), 9),
                                         platform::CoreText::must(std::to_string(i + 1), 4)});
  }

  ScriptConsole con;
  platform::MemFiles files;
  std::unique_ptr<platform::Drives> drives = platform::hostdrives();
  platform::Dos dos{con, files, *drives};
};

TEST_F(DialogTest, NoChangesNoSave) {
  con.type("\n\n");
  setconf(dos, ConfMode::dialog);
  EXPECT_EQ(con.out,
            std::string(kDefaultsShown) + kChangeQuestion + "\r\n" + kSaveQuestion + "\r\n");
  EXPECT_TRUE(files.files.empty());
  EXPECT_TRUE(con.drained());
}

TEST_F(DialogTest, ExceptionListLines) {
  static const struct {
    int entries;
    const char* shown;
  } cases[] = {
      {0, "Exception list is empty\n"},
      {4, "  Exceptions list: A.1 B.2 C.3 D.4 \n"},
      {5, "  Exceptions list: A.1 B.2 C.3 D.4 \n                 E.5 \n"},
      {10, "  Exceptions list: A.1 B.2 C.3 D.4 \n                 E.5 F.6 G.7 H.8 I.9 J.10 \n"},
  };
  for (const auto& c : cases) {
    setlist(c.entries);
    con.out.clear();
    con.type("\n\n");
    setconf(dos, ConfMode::dialog);
    std::string want = std::string(c.shown) + kChangeQuestion;
    EXPECT_NE(con.out.find("  Menu display on (non-expert mode)\n" + want), std::string::npos)
        << con.out;
  }
}

TEST_F(DialogTest, Setdrive) {
  con.type("1b");
  setdrive(con);
  EXPECT_EQ(con.out,
            "Which disk drive will be used for diskettes to be indexed? 1\nMust be a letter\n"
            "Which disk drive will be used for diskettes to be indexed? b\n\n"
            "Note: this does not change the logged drive\n"
            "(the drive used for Get/Write if not explicitly specified).\n");
  EXPECT_EQ(cfg.root, "B:\\");
  EXPECT_EQ(cfg.wild, "B:\\*.*");
}

// One pass through every question, then the changed configuration is shown and saved.
TEST_F(DialogTest, ChangeEverything) {
  con.type("yn")                 // changes, not a file
      .type("c")                 // drive
      .type("20000\n")           // files
      .type("20000\n")           // disks
      .type("0\n")               // subdirectories
      .type("yn")                // .ARC, .BAK
      .type("132\n\n")           // width, page length kept
      .type("nynn")              // one line, pause, sizes, no dates
      .type("yyn")               // volume, subdirectory, .ARC name
      .type("yyn")               // comment, category, expert
      .type("y*.bak\nTEMP\n\n")  // exceptions
      .type("n")                 // no more changes
      .type("y\n");              // save under the current name
  setconf(dos, ConfMode::dialog);
  EXPECT_TRUE(con.drained());
  const std::string& out = con.out;
  static const char* const pieces[] = {
      "Which disk drive will be used for diskettes to be indexed? c\n\n",
      ("Enter max number of files: 3000    \x1b[8D\x1b[K20000\nLimited to 16379\n"
       "Enter max number of disks: 300     \x1b[8D\x1b[K20000\n"
       "Enter max number of subdirectories: 600     \x1b[8D\x1b[K0\nLimited to 1\n"
       "Do you want to extract info from .ARC files? N\by\n"
       "Do you want to create .BAK files? Y\bn\n"
       "Enter printer width (columns): 80      \x1b[8D\x1b[K132\n"
       "Enter lines per page on printer: 66      \x1b[8D\n"
       "Print all info on the same line if possible? Y\bn\n"
       "Pause at end of page? N\by\n"
       "Print file sizes? Y\bn\n"
       "Print file update dates? Y\bn\n"
       "Print volume name? Y\by\n"
       "Print subdirectory names? Y\by\n"
       "Print .ARC file name for members of .ARC file? Y\bn\n"
       "Print comments? Y\by\n"
       "Print categories? Y\by\n"
       "Start in expert mode (menu display off)? N\bn\n"
       "Do you want to change the exception list? N\by\n"
       "Enter new exception list (one per line)\n"
       "\x1b[K*.BAK\n\x1b[KTEMP\n\n"
       "\nCurrent configuration info:\n"
       "  Disks to be indexed will be read from drive C:\n"
       "  Limit of 16379 files\n           16379 disks\n               1 subdirectories\n"
       "  Information will be extracted from .ARC files\n"
       "  .BAK files will not be created\n"
       "  Printer is 132 columns wide with 66 lines per page\n"
       "  Comments and categories, if printed, will be on separate lines\n"
       "  Information printed for each file:\n    Name, volume, subdirectory, comment, category\n"
       "  Printing will pause at page breaks\n"
       "  Menu display on (non-expert mode)\n"
       "  Exceptions list: *.BAK TEMP. \n"),
      ("\nDo you want to save configuration info? N\by\n"
       "Enter configuration file name\n     (default is DORNAVIK.CNF): \n"),
  };
  size_t at = 0;
  for (const char* p : pieces) {
    size_t found = out.find(p, at);
    ASSERT_NE(found, std::string::npos) << "missing after " << at << ":\n" << p << "\nin\n" << out;
    at = found;
  }
  EXPECT_EQ(cfg.maxfiles, 16379);
  EXPECT_EQ(cfg.maxsubdirs, 1);
  EXPECT_EQ(cfg.prtime, 0);
  EXPECT_EQ(cfg.prsecs, 0);
  EXPECT_EQ(catalogue::cat.files.size(), 16379u);  // the maxima were applied
  ASSERT_EQ(files.files.count("DORNAVIK.CNF"), 1u);
  EXPECT_EQ(files.files["DORNAVIK.CNF"].substr(10, 6), std::string("\xFB\x3F\xFB\x3F\x01\x00", 6));
}

TEST_F(DialogTest, MaximaTakenAsUnsigned) {
  static const struct {
    const char* reply;
    uint16_t stored;
  } cases[] = {{"-5\n", 16379}, {"70000\n", 16379}, {"16379\n", 16379}, {"0\n", 0}, {"5x\n", 5}};
  for (const auto& c : cases) {
    con.out.clear();
    con.type("yn")
        .type("a")
        .type(c.reply)
        .type("\n\n")         // disks, subdirectories
        .type("nn\n\n")       // .ARC, .BAK, width, page length
        .type("nnnnnnnnnnn")  // the switches, no dates, no new list
        .type("nn");          // no more changes, no save
    setconf(dos, ConfMode::dialog);
    EXPECT_EQ(cfg.maxfiles, c.stored) << c.reply;
    EXPECT_TRUE(con.drained()) << c.reply;
  }
}

TEST_F(DialogTest, TimeAndSecondsQuestions) {
  con.type("yn").type("a\n\n\n").type("nn\n\n").type("nnn").type("yyn").type("nnnnnnn").type("nn");
  setconf(dos, ConfMode::dialog);
  EXPECT_NE(con.out.find("Print file update dates? Y\by\nInclude time? Y\by\n"
                         "Include seconds? Y\bn\nPrint volume name? "),
            std::string::npos);
  EXPECT_EQ(cfg.prtime, 1);
  EXPECT_EQ(cfg.prsecs, 0);
  EXPECT_NE(con.out.find("    Name, date, time\n"), std::string::npos);
  EXPECT_TRUE(con.drained());
}

TEST_F(DialogTest, TenExceptionsAtMost) {
  con.type("yn").type("a\n\n\n").type("nn\n\n").type("nnnnnnnnnn").type("y");
  for (char d = '0'; d <= '9'; d++) con.type(std::string{'F', d, '\n'});
  con.type("n\n");
  setconf(dos, ConfMode::dialog);
  ASSERT_EQ(cfg.exceptions.size(), 10u);
  EXPECT_EQ(cfg.exceptions[9].name.str(), "F9");
  EXPECT_TRUE(con.drained());
}

// The name read from becomes the default for saving, even when reading failed.
TEST_F(DialogTest, ReadThenSaveUsesTheNameRead) {
  con.type("yy").type("other\n").type("n").type("y\n");
  setconf(dos, ConfMode::dialog);
  EXPECT_NE(con.out.find("\nRead a configuration file? N\by\n"
                         "Enter configuration file name\n     (default is DORNAVIK.CNF): "
                         "\x1b[KOTHER\n"
                         "Configuration file OTHER.CNF not found, configuration unchanged\n"
                         "\nCurrent configuration info:\n"),
            std::string::npos)
      << con.out;
  EXPECT_NE(con.out.find("(default is OTHER.CNF): \n"), std::string::npos);
  EXPECT_EQ(cfg.cnfname, "OTHER.CNF");
  EXPECT_EQ(files.files.count("OTHER.CNF"), 1u);

  // Reading it back restores what was changed since.
  cfg.width = 40;
  con.out.clear();
  con.type("yy\n").type("n").type("n");
  setconf(dos, ConfMode::dialog);
  EXPECT_NE(con.out.find("Configuration initialized from file OTHER.CNF\n"), std::string::npos);
  EXPECT_EQ(cfg.width, 80);
}

// An empty reply keeps the name as it is, even one that completion would cut.
TEST_F(DialogTest, EmptyReplyKeepsTheNameWhole) {
  cfg.cnfname = "settings/" + std::string(70, 'd') + ".config";
  const std::string name = cfg.cnfname;
  con.type("yy\n").type("n").type("n");
  setconf(dos, ConfMode::dialog);
  EXPECT_EQ(cfg.cnfname, name);
  con.out.clear();
  con.type("yy").type("other\n").type("n").type("n");
  setconf(dos, ConfMode::dialog);
  EXPECT_EQ(cfg.cnfname, "settings/OTHER.con");
}

TEST_F(DialogTest, StartupAppliesTheMaximaEvenWithoutChanges) {
  catalogue::freecat(con);
  catalogue::releasearrays();
  con.out.clear();
  con.type("nn");
  setconf(dos, ConfMode::startup);
  EXPECT_EQ(catalogue::cat.files.size(), 3000u);
  EXPECT_EQ(catalogue::cat.subdirnames[0]->str(), "Root");
  EXPECT_NE(con.out.find(kSaveQuestion), std::string::npos);
}

}  // namespace
}  // namespace config
