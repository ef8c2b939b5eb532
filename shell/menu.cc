#include "shell/menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/rescue.h"
#include "comments/categories.h"
#include "config/config.h"
#include "console/conio.h"
#include "dos/system.h"
#include "dos/version.h"
#include "shell/instructions.h"
#include "shell/options.h"

namespace shell {

using catalogue::cat;
using config::cfg;
using platform::Console;
using platform::kBel;

namespace {

constexpr uint32_t kLowCore = 4096;

constexpr const char* kMenu =
    "Options: A - \e[1mA\e[0mdd disks to database\n"
    "         B - list files not \e[1mB\e[0macked up\n"
    "         C - add or modify \e[1mC\e[0momments for files\n"
    "         D - \e[1mD\e[0misplay statistics\n"
    "         E - change pr\e[1mE\e[0mdefined categories\n"
    "         F - \e[1mF\e[0mind a file in the database\n"
    "         G - \e[1mG\e[0met a database from disk\n"
    "         I - change \e[1mI\e[0mndexing disk drive\n"
    "         L - \e[1mL\e[0mabel a disk on drive %1.1s\n"
    "         N - re\e[1mN\e[0mame a disk in the database\n"
    "         O - change c\e[1mO\e[0mnfiguration info\n"
    "         P - \e[1mP\e[0mrint (and sort)\n"
    "         Q - \e[1mQ\e[0muit\n"
    "         R - \e[1mR\e[0memove disk from database\n"
    "         S - \e[1mS\e[0mort without printing (sets order for adding comments)\n"
    "         V - List \e[1mV\e[0molumes in database\n"
    "         W - \e[1mW\e[0mrite database to disk\n"
    "         X - toggle e\e[1mX\e[0mpert mode (don't print this menu)\n";

// Start-up steps 2 to 5. False when the user declines to go on with an unset date.
bool greet(Console& con) {
  con.print("\e[H\e[2J");
  con.print("DORNAVIK disk indexing program version %s - Sept. 6, 1986\n", platform::kVersion);
  con.print("Free to use and to share with everyone who has a box of old disks.\n\n");
  platform::DateTime t = platform::now();
  if (t.year < 1986) {
    con.print("You have not initialized the date properly.  This will mess up the\n");
    con.print("date indexed field if you add a new disk to the database, as well\n");
    con.print("as giving an incorrect creation date for any volume labels written.\n");
    con.print("\n%cDo you want to continue (Y/N)? ", kBel);
    if (!console::yesno(con, 0)) return false;
  }
  platform::started = t;
  if (platform::envvar("TAVOCNF")) {
    con.print("\n\n");
  } else {
    con.print("Do you want instructions (Y/N)? ");
    if (console::yesno(con, 1))
      instructions(con);
    else
      con.print("\n\n");
  }
  return true;
}

// Ends the run when no key will ever come again, keeping unsaved work.
[[noreturn]] void endofinput(platform::Dos& dos) {
  std::fflush(stdout);
  std::string sig = dos.con.endsignal();
  if (sig.empty())
    std::fputs("\ndornavik: the keyboard input has ended, so the program cannot go on.\n", stderr);
  else
    std::fprintf(stderr, "\ndornavik: %s has ended the run.\n", sig.c_str());
  if (cat.unsaved && cat.nfiles > 0) {
    if (auto name = catalogue::rescue(dos))
      std::fprintf(stderr, "dornavik: the unsaved catalogue was written to %s\n", name->c_str());
    else
      std::fputs("dornavik: the unsaved catalogue could not be written!\n", stderr);
  }
  platform::endrun(1);
}

}  // namespace

void statistics(Console& con) {
  uint32_t left = platform::coreleft();
  con.print("\n%10d  files          (%d max)\n", cat.nfiles, cfg.maxfiles);
  con.print("%10d  subdirectories (%d max)\n", cat.nsubdirs, cfg.maxsubdirs);
  con.print("%10d  disks          (%d max)\n", cat.nvolumes, cfg.maxdisks);
  con.print("%10lu  bytes of (contiguous) core remaining.\n", (unsigned long)left);
}

void renamedisk(Console& con) {
  con.print("Enter old disk name: ");
  auto old = console::getvolname(con);
  if (!old) return;
  int v = catalogue::findvolume(old->str());
  if (v < 0) {
    con.print("\n%s not found in database!%c\n", old->c_str(), kBel);
    return;
  }
  con.print("Enter new disk name: ");
  auto fresh = console::getvolname(con);
  if (!fresh) return;
  if (catalogue::findvolume(fresh->str()) >= 0) {
    con.print("\nThat name already exists in the database!\n");
    return;
  }
  cat.volumes[v]->name.assign(fresh->str());
  con.print("Name changed to %s in database.\n", fresh->c_str());
  cat.unsaved = 1;
}

bool quit(Console& con) {
  bool warn = cat.unsaved && cat.nfiles > 0;
  if (warn) con.print("%cWarning: in core data has not been saved to disk\n", kBel);
  con.print("\nReturn to DOS (Y/N)? ");
  return console::yesno(con, warn ? 0 : 1);
}

bool menuoption(platform::Dos& dos, uint8_t key) {
  Console& con = dos.con;
  const Option* o = findoption(key);
  if (!o) {
    console::what(con);
    return true;
  }
  if (o->guard == Guard::kFiles && cat.nfiles == 0) {
    con.print("%cNo files in database!\n", kBel);
    return true;
  }
  if (o->guard == Guard::kDisks && cat.nvolumes == 0) {
    con.print("%cNo disks in database!\n", kBel);
    return true;
  }
  if (key == 'Q') return !quit(con);
  o->action(dos);
  return true;
}

void menu(platform::Dos& dos) {
  Console& con = dos.con;
  for (;;) {
    con.print("\n");
    if (!cfg.expert) con.print(kMenu, cfg.root.c_str());
    uint32_t left = platform::coreleft();
    if (left < kLowCore)
      con.print("\e[1mWarning, only %lu bytes of core left\e[0m\n", (unsigned long)left);
    con.print("Enter option A,B,C,D,E,F,G,I,L,N,O,P,Q,R,S,V,W,X: ");
    uint8_t key = con.readecho() & 0xDF;
    con.print("\n");
    if (!menuoption(dos, key)) return;
  }
}

int run(platform::Dos& dos) {
  platform::Console& con = dos.con;
  con.onendofinput = [&dos] { endofinput(dos); };
  dos.drives.askretry = [&con](const std::string& problem) {
    con.print("\n%s\nRetry (Y/N)? ", platform::shown(problem).c_str());
    return console::yesno(con, 0) == 1;
  };
  dos.drives.warn = [&con](const std::string& problem) {
    con.print("%s\n", platform::shown(problem).c_str());
  };

  cat.nvolumes = cat.nfiles = 0;
  cat.unsaved = 0;
  if (!greet(con)) return 0;
  // The two indexing-drive buffers a DOS program took once for the run; nothing
  // uses them here, they exist so the memory model counts what the PC counted.
  if (!platform::core().take(4) || !platform::core().take(7)) platform::allocabort();
  comments::categories(con, comments::CategoryMode::setup);
  config::setconf(dos, config::ConfMode::startup);
  menu(dos);
  return 0;
}

}  // namespace shell
