#include "reports/dirlist.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/system.h"
#include "reports/output.h"
#include "reports/sort.h"
#include "reports/testing.h"
#include "testing/faultyfiles.h"

namespace reports {
namespace {

using catalogue::addsubdir;
using catalogue::addvolume;
using catalogue::cat;
using config::cfg;

const char kHead[] =
    "        DORNAVIK Directory Listing  9: 5: 3  September 3, 1986        page 1\n"
    "  File name     Size     Last updated     Disk volume Subdirectory\n";
const char kHitkey[] = "Hit any key for main menu...\r\x1b[K";

// Volumes WORK, BACKUP and OLD; \UTIL on WORK holds X.ARC with member A.TXT.
class Dirlist : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    platform::started = platform::DateTime{1986, 9, 3, 9, 5, 3};
    platform::Console::breakflag = 0;
    work = addvolume("WORK");
    backup = addvolume("BACKUP");
    old = addvolume("OLD");
    util = addsubdir("\\UTIL", work);
  }

  /// Runs dirlist with keys typed; returns what the screen showed.
  std::string run(ListMode mode, std::string_view keys) {
    con.type(keys);
    dirlist(dos, mode);
    EXPECT_TRUE(con.drained()) << keys;
    return con.take();
  }

  uint16_t work = 0, backup = 0, old = 0, util = 0;
  platform::MemFiles mem;
  platform::FaultyFiles faulty{mem};
  catalogue::NullDrives drives;
  platform::Dos dos{con, faulty, drives};
};

TEST_F(Dirlist, FindListsEveryColumnOnTheScreen) {
  file("READ", "ME", work, 0, packdate(1986, 9, 3), packtime(9, 5, 58), 1234, "read me");
  uint16_t x = file("X", "ARC", work, util, packdate(2001, 12, 31), packtime(23, 0, 0), 99999,
                    nullptr, "Archives");
  member("A", "TXT", x);
  std::string out = run(ListMode::find, "0\nx");
  EXPECT_EQ(out, "\n" + std::string(kSelect) + "\x1b[K0\n" + kHead +
                     "READ     ME     1234   9/ 3/86   9:05:58  WORK        Root  read me\n"
                     "X        ARC   99999  12/31/ 1  23:00:00  WORK        \\UTIL  (Archives)\n"
                     "A        TXT     100  12/31/ 1  23:00:00  WORK        \\UTIL[X.ARC]\n" +
                     kHitkey);
}

TEST_F(Dirlist, ColumnsFollowTheSwitches) {
  uint16_t x =
      file("X", "ARC", work, util, packdate(1986, 1, 2), packtime(8, 7, 6), 5, "a comment", "Cat");
  member("A", "TXT", x);
  static const struct {
    int size, date, time, secs, volume, subdir, arcname, oneline;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 1,
       "  File name \n"
       "X        ARC  a comment  (Cat)\n"
       "A        TXT\n"},
      {0, 0, 0, 0, 0, 0, 1, 1,
       "  File name  Subdirectory\n"
       "X        ARC  a comment  (Cat)\n"
       "A        TXT  [X.ARC]\n"},
      {1, 1, 0, 1, 0, 0, 0, 1,
       "  File name     Size   Updated\n"
       "X        ARC       5   1/ 2/86  a comment  (Cat)\n"
       "A        TXT     100   1/ 2/86\n"},
      {0, 1, 1, 0, 0, 0, 0, 1,
       "  File name     Last updated \n"
       "X        ARC   1/ 2/86   8:07  a comment  (Cat)\n"
       "A        TXT   1/ 2/86   8:07\n"},
      {0, 0, 0, 0, 1, 1, 0, 0,
       "  File name   Disk volume Subdirectory\n"
       "X        ARC  WORK        \\UTIL\n     a comment\n     (Cat)\n"
       "A        TXT  WORK        \\UTIL\n"},
  };
  for (const auto& c : cases) {
    cfg.prsize = c.size, cfg.prdate = c.date, cfg.prtime = c.time, cfg.prsecs = c.secs;
    cfg.prvolume = c.volume, cfg.prsubdir = c.subdir, cfg.prarcname = c.arcname;
    cfg.oneline = c.oneline;
    std::string out = run(ListMode::find, "0\nx");
    size_t at = out.find("page 1\n") + 7;
    EXPECT_EQ(out.substr(at, out.size() - at - std::string(kHitkey).size()), c.text)
        << c.size << c.date << c.time << c.secs << c.volume << c.subdir << c.arcname;
  }
}

TEST_F(Dirlist, LayoutEstimate) {
  static const struct {
    int width, oneline, subdir, arcname;
    const char* dir;
    size_t comment, category;  ///< lengths, 0 for none
    bool member;
    Layout want;
  } cases[] = {
      // 13 + 8 + 10 + 7 + 3 + 12 + 6 = 59; 59 + 2 + 10 <= 80
      {80, 1, 1, 1, "\\UTIL", 10, 0, false, {1, false, false}},
      {70, 1, 1, 1, "\\UTIL", 10, 0, false, {2, true, false}},
      {71, 1, 1, 1, "\\UTIL", 10, 0, false, {1, false, false}},  // exactly the width
      {80, 0, 1, 1, "\\UTIL", 10, 0, false, {2, true, false}},
      {80, 0, 1, 1, "\\UTIL", 0, 3, false, {2, false, true}},
      // 59 + 2 + 10 = 71; 71 + 4 + 5 = 80
      {80, 1, 1, 1, "\\UTIL", 10, 5, false, {1, false, false}},
      {80, 1, 1, 1, "\\UTIL", 10, 6, false, {2, false, true}},
      // a comment on its own line starts the width again: 60 + 5 = 65; 65 + 4 + 11 = 80
      {80, 1, 1, 1, "\\UTIL", 60, 11, false, {2, true, false}},
      {80, 1, 1, 1, "\\UTIL", 60, 12, false, {3, true, true}},
      // a member adds [X.ARC]: 59 + 7 = 66; 66 + 2 + 12 = 80
      {80, 1, 1, 1, "\\UTIL", 12, 0, true, {1, false, false}},
      {80, 1, 1, 1, "\\UTIL", 13, 0, true, {2, true, false}},
      {80, 1, 1, 0, "\\UTIL", 13, 0, true, {1, false, false}},
      // without the subdirectory: 53 + 7 + 2 = 62; 62 + 2 + 16 = 80
      {80, 1, 0, 1, "\\UTIL", 16, 0, true, {1, false, false}},
      {80, 1, 0, 1, "\\UTIL", 17, 0, true, {2, true, false}},
  };
  for (const auto& c : cases) {
    catalogue::resetcat(200, 20, 40);
    uint16_t v = addvolume("V");
    uint16_t d = addsubdir(c.dir, v);
    uint16_t x = file("X", "ARC", v, d);
    uint16_t i = c.member ? member("A", "TXT", x) : x;
    auto& f = *cat.files[i];
    if (c.comment) f.comment = platform::CoreText::make(std::string(c.comment, 'c'));
    if (c.category) f.category = platform::CoreText::make(std::string(c.category, 'k'));
    config::Config conf;
    conf.width = uint16_t(c.width);
    conf.oneline = c.oneline;
    conf.prsubdir = c.subdir;
    conf.prarcname = c.arcname;
    Layout l = layout(f, conf);
    EXPECT_EQ(l.lines, c.want.lines) << c.width << " " << c.comment << " " << c.category;
    EXPECT_EQ(l.commentline, c.want.commentline) << c.width << " " << c.comment;
    EXPECT_EQ(l.categoryline, c.want.categoryline) << c.width << " " << c.category;
  }
}

// Page length 66: the header's 2 lines and 64 files; the 65th starts page 2.
TEST_F(Dirlist, PagesBreakAtThePageLength) {
  cfg.prsize = cfg.prdate = cfg.prvolume = cfg.prsubdir = cfg.prarcname = 0;
  for (int i = 0; i < 130; i++) file(("F" + std::to_string(i)).c_str(), "", work, 0);
  std::string lines;
  auto entry = [](int i) {
    std::string n = "F" + std::to_string(i);
    return n + std::string(12 - n.size(), ' ') + "\n";
  };
  for (int i = 0; i < 64; i++) lines += entry(i);
  std::string head = "  File name \n";
  std::string page2 =
      "\f       DORNAVIK Directory Listing  9: 5: 3  September 3, 1986        page 2\n";
  std::string page3 =
      "\f       DORNAVIK Directory Listing  9: 5: 3  September 3, 1986        page 3\n";
  std::string want =
      "        DORNAVIK Directory Listing  9: 5: 3  September 3, 1986        page 1\n" + head +
      lines + page2 + head;
  for (int i = 64; i < 128; i++) want += entry(i);
  want += page3 + head + entry(128) + entry(129);
  run(ListMode::print, "0\ndLIST.TXT\n0\n");
  std::string crlf;
  for (char c : want) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(mem.files.at("LIST.TXT"), crlf);

  // The page pause: no form feed, and the printer waits before every page.
  cfg.pause = 1;
  cfg.pagelen = 40;
  std::string out = run(ListMode::print, "0\np0\n" + std::string(4, ' '));
  size_t waits = 0;
  for (size_t at = 0;
       (at = out.find("Ready printer, hit any key... \r\x1b[K", at)) != std::string::npos; at++)
    waits++;
  EXPECT_EQ(waits, 4u);  // 130 files at 38 a page
  const std::string& paper = mem.files.at("PRN:");
  EXPECT_EQ(paper.find('\f'), std::string::npos);
  EXPECT_NE(paper.find("\r\n        DORNAVIK Directory Listing  9: 5: 3  September 3, 1986 "
                       "       page 4\r\n"),
            std::string::npos);
}

TEST_F(Dirlist, HeaderShowsTheStartUp) {
  static const struct {
    platform::DateTime t;
    const char* title;
  } cases[] = {
      {{2026, 12, 20, 23, 59, 0},
       "        DORNAVIK Directory Listing 23:59: 0  December 20, 2026        page 1\n"},
      {{1986, 0, 1, 0, 0, 0},
       "        DORNAVIK Directory Listing  0: 0: 0  illegal month 1, 1986        page 1\n"},
      {{1999, 13, 31, 10, 10, 10},
       "        DORNAVIK Directory Listing 10:10:10  illegal month 31, 1999        page 1\n"},
      {{1987, 5, 31, 1, 2, 3},
       "        DORNAVIK Directory Listing  1: 2: 3  May 31, 1987        page 1\n"},
  };
  file("A", "", work, 0);
  for (const auto& c : cases) {
    platform::started = c.t;
    std::string out = run(ListMode::find, "0\nx");
    EXPECT_NE(out.find(std::string(c.title) + "  File name "), std::string::npos) << c.title;
  }
}

TEST_F(Dirlist, TargetsAndRefusals) {
  file("A", "", work, 0);
  mem.files["OLD.LST"] = "keep";
  static const struct {
    const char* keys;
    std::string screen;  ///< what follows the target prompt
  } cases[] = {
      {"x", "x\n\aWhat?\n"},
      {"d\n", "d\nEnter disk file name: \n\n\aWhat?\n"},
      {"dold.lst\nn",
       "d\nEnter disk file name: \x1b[KOLD.LST\n"
       "File OLD.LST already exists, OK to overwrite it (Y/N)?  \bn\n"},
      {"dold.lst\n\ry\n",
       "d\nEnter disk file name: \x1b[KOLD.LST\n"
       "File OLD.LST already exists, OK to overwrite it (Y/N)?  \b\r\n"
       "Y or N answer required:  \by\n\n" +
           std::string(kSelect) + "\n"},
  };
  for (const auto& c : cases) {
    std::string out = run(ListMode::print, std::string("0\n") + c.keys);
    size_t at = out.find("(P/S/D)? ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.substr(at + 9), c.screen) << c.keys;
  }
  // An abandoned selection leaves the file created empty.
  EXPECT_EQ(mem.files.at("OLD.LST"), "");

  faulty.failcreate = true;
  std::string out = run(ListMode::print, "0\nDNEW.LST\n");
  EXPECT_EQ(
      out.substr(out.find("(P/S/D)? ")),
      "(P/S/D)? D\nEnter disk file name: \x1b[KNEW.LST\n\n\aUnable to open NEW.LST for output\n");
  out = run(ListMode::backup, "WORK\np");
  EXPECT_EQ(out.substr(out.find("(P/S/D)? ")), "(P/S/D)? p\n\aUnable to open PRN: for output\n");
  faulty.failcreate = false;

  // Abandoning the sort asks nothing more; the backup disk must exist by its exact name.
  std::string sort = run(ListMode::print, "\n");
  EXPECT_EQ(sort.substr(sort.size() - 3), ":\n\n");
  EXPECT_EQ(run(ListMode::backup, "W*\n"),
            "Enter name (no wildcards) of disk to check for backups: \x1b[KW*\n"
            "\nDisk not found in database\n");
  EXPECT_EQ(run(ListMode::backup, "\n"),
            "Enter name (no wildcards) of disk to check for backups: \n");
}

TEST_F(Dirlist, OutputErrorLeavesNoListing) {
  for (int i = 0; i < 200; i++) file("LONGNAME", "TXT", work, util, 0, 0, 0, "some comment");
  mem.files["LIST.TXT"] = "the old listing";
  faulty.failwrite = 2;
  std::string out = run(ListMode::print, "0\ndlist.txt\ny0\n");
  EXPECT_EQ(out.substr(out.size() - 27), "\aOutput error (full disk?)\n");
  EXPECT_EQ(mem.files.at("LIST.TXT"), "the old listing");
  faulty.failwrite = 0;
  faulty.writes = 0;
  faulty.failflush = true;
  out = run(ListMode::find, "0\nx");  // the screen never fails
  EXPECT_EQ(out.substr(out.size() - std::string(kHitkey).size()), kHitkey);
}

TEST_F(Dirlist, BreakAsksBeforeTheNextEntry) {
  for (const char* n : {"A", "B", "C"}) file(n, "", work, 0);
  cfg.prsize = cfg.prdate = cfg.prvolume = cfg.prsubdir = cfg.prarcname = 0;
  platform::Console::breakflag = 1;  // a break at the menu is forgotten
  std::string out = run(ListMode::print, "0\ns0\n\x03nx");
  EXPECT_EQ(out.substr(out.find("  File name \n")),
            "  File name \n"
            "^C\nAbort printing (Y/N)?  \bn\n"
            "A           \nB           \nC           \n" +
                std::string(kHitkey));
  out = run(ListMode::print, "0\ns0\n\x03\ryx");
  EXPECT_EQ(out.substr(out.find("  File name \n")),
            "  File name \n^C\nAbort printing (Y/N)?  \b\r\nY or N answer required:  \by\n" +
                std::string(kHitkey));
}

// A signal that ends the run is seen where a break is looked for: no entry
// is printed after it.
TEST_F(Dirlist, SignalEndsTheListingAtTheNextEntry) {
  struct Ended {};
  // The signal comes while the first entry is printed.
  struct SignalAtA : platform::ScriptConsole {
    void put(std::string_view bytes) override {
      ScriptConsole::put(bytes);
      if (bytes.substr(0, 2) == "A ") signal = "SIGTERM";
    }
  } sigcon;
  for (const char* n : {"A", "B", "C"}) file(n, "", work, 0);
  cfg.prsize = cfg.prdate = cfg.prvolume = cfg.prsubdir = cfg.prarcname = 0;
  sigcon.onendofinput = [] { throw Ended{}; };
  sigcon.type("0\ns0\n");
  platform::Dos sdos{sigcon, faulty, drives};
  EXPECT_THROW(dirlist(sdos, ListMode::print), Ended);
  EXPECT_EQ(sigcon.out.substr(sigcon.out.find("  File name \n")), "  File name \nA           \n");
}

// B: files grouped by name, the checked disk first, then the others newest first.
TEST_F(Dirlist, BackupReport) {
  cfg.prsize = cfg.prvolume = cfg.prsubdir = cfg.prarcname = 0;
  cfg.prtime = 1;
  uint16_t day = packdate(1986, 5, 5);
  // SAME: an equal copy elsewhere. NEWER: one older and one newer copy. OLDER:
  // two older copies. EARLIER: same day, earlier in the day. ALONE: no copy.
  // OTHER: another extension only.
  file("SAME", "TXT", work, 0, day, packtime(10, 0, 0));
  file("NEWER", "TXT", work, 0, day);
  file("OLDER", "TXT", work, 0, day);
  file("EARLIER", "TXT", work, 0, day, packtime(18, 0, 0));
  file("ALONE", "", work, 0, day);
  file("OTHER", "TXT", work, 0, day);
  file("SAME", "TXT", backup, 0, day, packtime(10, 0, 0));
  file("NEWER", "TXT", backup, 0, packdate(1986, 5, 4));
  file("NEWER", "TXT", old, 0, packdate(1986, 5, 6));
  file("OLDER", "TXT", backup, 0, packdate(1986, 5, 4));
  file("OLDER", "TXT", old, 0, packdate(1985, 5, 6));
  file("EARLIER", "TXT", backup, 0, day, packtime(8, 0, 0));
  file("OTHER", "DOC", old, 0, packdate(1987, 1, 1));
  file("BACKUP", "ONLY", backup, 0);
  std::string out = run(ListMode::backup, "work\ns0\nx");
  EXPECT_EQ(out,
            "Enter name (no wildcards) of disk to check for backups: \x1b[KWORK\n"
            "Sorting...\n"
            "Output to printer, screen or disk (P/S/D)? s\n" +
                std::string(kSelect) + "\x1b[K0\n" +
                "        DORNAVIK Directory Listing  9: 5: 3  September 3, 1986        page 1\n"
                "        Files on WORK        without current backups\n"
                "  File name      Last updated   \n"
                "ALONE          5/ 5/86  12:30:14\n"
                "OLDER    TXT   5/ 5/86  12:30:14\n"
                "OTHER    TXT   5/ 5/86  12:30:14\n" +
                kHitkey);
  EXPECT_EQ(sortspec.count, 4);
  EXPECT_EQ(sortspec.backupvol, work);
  // The order stays in backup order: a P with "0" lists in it.
  out = run(ListMode::print, "0\ns0\nx");
  EXPECT_NE(out.find("ALONE"), std::string::npos);
  EXPECT_LT(out.find("BACKUP   ONL"), out.find("EARLIER  TXT"));
  EXPECT_LT(out.find("NEWER    TXT   5/ 6/86"), out.find("NEWER    TXT   5/ 4/86"));
}

// A printer that takes nothing at the close until its watcher says stop.
struct StalledOut : platform::OutStream {
  bool write(const void*, size_t) override { return true; }
  bool close() override {
    for (int i = 0; i < 100; i++)
      if (stop()) return true;
    return true;
  }
  void watch(std::function<bool()> s) override { stop = std::move(s); }
  std::function<bool()> stop;
};

// A break that came after the last entry's question is asked about while the
// end waits, not taken for a Yes; one already answered Yes is not asked again.
TEST_F(Dirlist, BreakBeforeAStalledEndIsAsked) {
  StalledOut out;
  for (int listing = 0; listing < 2; listing++) {  // a Yes at one close is not the next one's
    platform::Console::breakflag = 1;
    con.type("y");
    endlisting(con, out, true, 'P', -1);
    EXPECT_EQ(con.take(), "Abort printing (Y/N)?  \by\n");
  }
  platform::Console::breakflag = 1;
  con.type("y");
  EXPECT_TRUE(abortasked(con, -1));
  endlisting(con, out, true, 'P', -1);
  EXPECT_EQ(con.take(), "Abort printing (Y/N)?  \by\n");
  EXPECT_TRUE(con.drained());
  platform::Console::breakflag = 0;
}

}  // namespace
}  // namespace reports
