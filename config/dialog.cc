// The O option's dialog: show the configuration, change it question by
// question or read another file, apply the maxima, offer to save.
#include <algorithm>

#include "catalogue/catalogue.h"
#include "catalogue/complete.h"
#include "config/config.h"
#include "console/conio.h"
#include "console/filespec.h"

namespace config {

namespace {

using platform::Console;
using platform::shown;

// The configuration file name lives in a buffer of this many bytes.
constexpr uint16_t kNameSize = 60;

void showconf(Console& con) {
  const Config& c = cfg;
  con.print("\nCurrent configuration info:\n");
  con.print("  Disks to be indexed will be read from drive %.2s\n", shown(c.root).c_str());
  con.print("  Limit of %5d files\n%16d disks\n%16d subdirectories\n", c.maxfiles, c.maxdisks,
            c.maxsubdirs);
  con.print(c.arc ? "  Information will be extracted from .ARC files\n"
                  : "  Information will not be extracted from .ARC files\n");
  con.print(c.bak ? "  .BAK files will be created if necessary\n"
                  : "  .BAK files will not be created\n");
  con.print("  Printer is %d columns wide with %d lines per page\n", c.width, c.pagelen);
  con.print(c.oneline ? "  All information will be printed on one line if possible\n"
                      : "  Comments and categories, if printed, will be on separate lines\n");
  con.print("  Information printed for each file:\n    Name");
  const struct {
    int on;
    const char* text;
  } columns[] = {
      {c.prsize, ", size"},
      {c.prdate, ", date"},
      {c.prtime, ", time"},
      {c.prsecs, " (with secs)"},
      {c.prvolume, ", volume"},
      {c.prsubdir, ", subdirectory"},
      {c.prarcname, "\n    .ARC file name"},
      {c.prcomment, ", comment"},
      {c.prcategory, ", category"},
  };
  for (const auto& col : columns)
    if (col.on) con.print("%s", col.text);
  con.print("\n");
  con.print(c.pause ? "  Printing will pause at page breaks\n"
                    : "  Printing will not pause at page breaks\n");
  con.print(c.expert ? "  Menu display off (expert mode)\n"
                     : "  Menu display on (non-expert mode)\n");
  if (c.exceptions.empty()) {
    con.print("Exception list is empty\n");
    return;
  }
  con.print("  Exceptions list: ");
  for (size_t i = 0; i < c.exceptions.size(); i++) {
    if (i == 4) con.print("\n%17s", " ");  // entries 5 to 10 on a second line
    con.print("%s.%s ", shown(c.exceptions[i].name.str()).c_str(),
              shown(c.exceptions[i].ext.str()).c_str());
  }
  con.print("\n");
}

// Asks for a configuration file name, completed against the current one,
// which it then replaces. An empty reply keeps the current name exactly, even
// one longer than a DOS name that completion would cut.
void askname(Console& con) {
  con.print("Enter configuration file name\n     (default is %s): ", shown(cfg.cnfname).c_str());
  auto reply = console::getname(con, kNameSize, 1);
  std::string name = reply ? catalogue::complete(reply->str(), cfg.cnfname) : cfg.cnfname;
  // A DOS program kept the name in a 60-byte buffer; a longer completion is
  // kept whole rather than cut into the name of some other file.
  uint32_t size = std::max<uint32_t>(kNameSize, uint32_t(name.size() + 1));
  cfg.cnfblock = platform::CoreBlock();
  if (auto b = platform::CoreBlock::make(size)) cfg.cnfblock = std::move(*b);
  cfg.cnfname = name;
}

// A maximum typed as a number of any size or sign, cut to the limit.
uint16_t askmax(Console& con, const char* prompt, uint16_t current, bool tell) {
  con.print("%s", prompt);
  unsigned long n = static_cast<unsigned long>(console::getnum(con, current));
  if (n > catalogue::kMaxLimit) {
    n = catalogue::kMaxLimit;
    if (tell) con.print("Limited to %d\n", catalogue::kMaxLimit);
  }
  return uint16_t(n);
}

int ask(Console& con, const char* question, int current) {
  con.print("%s", question);
  return console::yesno(con, current);
}

void change(Console& con) {
  Config& c = cfg;
  setdrive(con);
  c.maxfiles = askmax(con, "Enter max number of files", c.maxfiles, true);
  c.maxdisks = askmax(con, "Enter max number of disks", c.maxdisks, false);
  c.maxsubdirs = askmax(con, "Enter max number of subdirectories", c.maxsubdirs, false);
  // Entry 0 is always the Root entry, so at least one subdirectory is needed.
  if (c.maxsubdirs == 0) {
    c.maxsubdirs = 1;
    con.print("Limited to %d\n", 1);
  }
  c.arc = ask(con, "Do you want to extract info from .ARC files? ", c.arc);
  c.bak = ask(con, "Do you want to create .BAK files? ", c.bak);
  con.print("Enter printer width (columns)");
  c.width = uint16_t(console::getnum(con, c.width));
  con.print("Enter lines per page on printer");
  c.pagelen = uint16_t(console::getnum(con, c.pagelen));
  c.oneline = ask(con, "Print all info on the same line if possible? ", c.oneline);
  c.pause = ask(con, "Pause at end of page? ", c.pause);
  c.prsize = ask(con, "Print file sizes? ", c.prsize);
  c.prdate = ask(con, "Print file update dates? ", c.prdate);
  if (c.prdate) {
    c.prtime = ask(con, "Include time? ", c.prtime);
    c.prsecs = c.prtime ? ask(con, "Include seconds? ", c.prsecs) : 0;
  } else {
    c.prtime = c.prsecs = 0;
  }
  c.prvolume = ask(con, "Print volume name? ", c.prvolume);
  c.prsubdir = ask(con, "Print subdirectory names? ", c.prsubdir);
  c.prarcname = ask(con, "Print .ARC file name for members of .ARC file? ", c.prarcname);
  c.prcomment = ask(con, "Print comments? ", c.prcomment);
  c.prcategory = ask(con, "Print categories? ", c.prcategory);
  c.expert = ask(con, "Start in expert mode (menu display off)? ", c.expert);
  if (!ask(con, "Do you want to change the exception list? ", 0)) return;
  con.print("Enter new exception list (one per line)\n");
  c.exceptions.clear();
  while (c.exceptions.size() < size_t(kMaxExceptions)) {
    Exception e;
    if (console::fnparse(con, e.name, e.ext) == console::Outcome::abandoned) break;
    c.exceptions.push_back(std::move(e));
  }
}

}  // namespace

void dialog(platform::Dos& dos, const Maxima& entry) {
  Console& con = dos.con;
  for (;;) {
    showconf(con);
    con.print("\nDo you want to make any changes or read in a configuration file? ");
    if (!console::yesno(con, 0)) break;
    con.print("\nRead a configuration file? ");
    if (console::yesno(con, 0)) {
      askname(con);
      getconf(dos, cfg.cnfname);  // its messages say how it went
      continue;
    }
    change(con);
  }
  applymaxima(dos, entry);
  con.print("\nDo you want to save configuration info? ");
  if (!console::yesno(con, 0)) return;
  askname(con);
  putconf(dos, cfg.cnfname);
}

}  // namespace config
