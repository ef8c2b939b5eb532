#include "reports/vollist.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/system.h"
#include "reports/testing.h"
#include "testing/faultyfiles.h"

namespace reports {
namespace {

using catalogue::addvolume;
using catalogue::cat;
using config::cfg;

const char kAsk[] = "Enter \x1b[1m0\x1b[0m to sort by volume name, \x1b[1m1\x1b[0m by free space ";
const char kTarget[] = "Printer, screen or disk output (P/S/D)? ";
const char kHitkey[] = "Hit any key for main menu...\r\x1b[K";
const char kColumns[] =
    "  Volume     bytes free   bytes total   files   subdirs   indexed   bootable\n";

std::string title(int page, const char* prefix = "        ") {
  return std::string(prefix) + "DORNAVIK Volume Listing 14: 0: 9  March 7, 1987           page " +
         std::to_string(page) + "\n" + kColumns;
}

class Vollist : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    platform::started = platform::DateTime{1987, 3, 7, 14, 0, 9};
  }
  void volume(const char* name, uint32_t free, char bootable = 'N') {
    uint16_t v = addvolume(name, 12, 3);
    cat.volumes[v]->free = free;
    cat.volumes[v]->bootable = bootable;
    cat.volumes[v]->indexed = packdate(1986, 9, 3);
  }
  std::string line(const char* name, uint32_t free, char bootable = 'N') {
    char b[100];
    std::snprintf(b, sizeof b, "%-11s%11u       362496       12        3     9/ 3/86      %c\n",
                  name, free, bootable);
    return b;
  }
  std::string run(std::string_view keys) {
    con.type(keys);
    vollist(dos);
    EXPECT_TRUE(con.drained()) << keys;
    return con.take();
  }

  platform::MemFiles mem;
  platform::FaultyFiles faulty{mem};
  catalogue::NullDrives drives;
  platform::Dos dos{con, faulty, drives};
};

TEST_F(Vollist, ByNameOrByFreeSpace) {
  volume("ABC", 500, 'Y');
  volume("a", 700);
  volume("B", 100);
  volume("AB", 900);
  std::string byname = line("AB", 900) + line("ABC", 500, 'Y') + line("B", 100) + line("a", 700);
  EXPECT_EQ(run("0s "), std::string(kAsk) + "0\n" + kTarget + "s\n" + title(1) + byname + kHitkey);
  std::string byfree = line("AB", 900) + line("a", 700) + line("ABC", 500, 'Y') + line("B", 100);
  EXPECT_EQ(run("1dvols.lst\n"),
            std::string(kAsk) + "1\n" + kTarget + "d\n\nEnter disk file name: \x1b[KVOLS.LST\n");
  std::string crlf;
  for (char c : title(1) + byfree) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(mem.files.at("VOLS.LST"), crlf);
  // The Catalogue's volumes stay where they were.
  EXPECT_EQ(cat.volumes[0]->name.str(), "ABC        ");
}

TEST_F(Vollist, RefusedKeysAndTargets) {
  volume("A", 1);
  mem.files["OLD.LST"] = "keep";
  static const struct {
    const char* keys;
    std::string screen;
  } cases[] = {
      {"2", std::string(kAsk) + "2\nInvalid sort option\n"},
      {"\xb0x", std::string(kAsk) + "\xb0\n" + kTarget + "x\n\n\aWhat?\n"},  // bit 7 cleared: 0
      {"0x", std::string(kAsk) + "0\n" + kTarget + "x\n\n\aWhat?\n"},
      {"0d\n", std::string(kAsk) + "0\n" + kTarget + "d\n\nEnter disk file name: \n\n\aWhat?\n"},
      {"0dold.lst\nn", std::string(kAsk) + "0\n" + kTarget +
                           "d\n\nEnter disk file name: \x1b[KOLD.LST\n"
                           "File OLD.LST already exists, OK to overwrite it (Y/N)?  \bn\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.keys), c.screen) << c.keys;
  }
  EXPECT_EQ(mem.files.at("OLD.LST"), "keep");
  faulty.failcreate = true;
  EXPECT_EQ(run("0p"), std::string(kAsk) + "0\n" + kTarget + "p\nUnable to open PRN: for output\n");
  faulty.failcreate = false;
  faulty.failwrite = 1;
  EXPECT_EQ(run("0dnew.lst\n"), std::string(kAsk) + "0\n" + kTarget +
                                    "d\n\nEnter disk file name: \x1b[KNEW.LST\n"
                                    "\aOutput error (full disk?)\n");
  EXPECT_EQ(mem.files.count("NEW.LST"), 0u);
}

TEST_F(Vollist, OutOfCore) {
  volume("A", 1);
  platform::core().reset(16);
  std::string out = run("0");
  platform::core().reset(platform::kCoreBudget);
  EXPECT_EQ(out, std::string(kAsk) + "0\n\a\x1b[1mOut of core in routine vollist\x1b[0m\n");
}

// Page length 66: 64 volumes on the first page, the 65th starts page 2.
TEST_F(Vollist, PagesAndThePrinterPause) {
  catalogue::resetcat(200, 200, 40);
  std::string lines;
  for (int i = 0; i < 130; i++) {
    char name[12];
    std::snprintf(name, sizeof name, "V%03d", i);
    volume(name, 5);
    lines += line(name, 5);
  }
  const size_t len = line("V000", 5).size();
  auto nth = [&](int from, int n) { return lines.substr(from * len, n * len); };
  std::string paper = title(1) + nth(0, 64) + title(2, "\f       ") + nth(64, 64) +
                      title(3, "\f       ") + nth(128, 2);
  std::string crlf;
  for (char c : paper) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(run("0p "),
            std::string(kAsk) + "0\n" + kTarget + "p\n" + "Ready printer, hit any key... \r\x1b[K");
  EXPECT_EQ(mem.files.at("PRN:"), crlf);
  // With the pause: no form feed, and a wait before every page.
  mem.files.clear();
  cfg.pause = 1;
  std::string out = run("0p   ");
  std::string wait = "Ready printer, hit any key... \r\x1b[K";
  EXPECT_EQ(out, std::string(kAsk) + "0\n" + kTarget + "p\n" + wait + wait + wait);
  EXPECT_EQ(mem.files.at("PRN:").find('\f'), std::string::npos);
}

TEST_F(Vollist, BreakTakesEnterForYes) {
  volume("A", 1);
  volume("B", 1);
  EXPECT_EQ(run("0s\x03\r "), std::string(kAsk) + "0\n" + kTarget + "s\n" + title(1) +
                                  "^C\nAbort printing (Y/N)? Y\b\r\n" + kHitkey);
  EXPECT_EQ(run("0s\x03n "), std::string(kAsk) + "0\n" + kTarget + "s\n" + title(1) +
                                 "^C\nAbort printing (Y/N)? Y\bn\n" + line("A", 1) + line("B", 1) +
                                 kHitkey);
}

}  // namespace
}  // namespace reports
