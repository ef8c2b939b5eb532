#include "config/config.h"

#include "catalogue/catalogue.h"
#include "console/conio.h"
#include "dos/system.h"

namespace config {

Config cfg;

namespace {

// Below this much core at start-up the smaller default maxima are taken.
constexpr uint32_t kSmallCore = 115500;

}  // namespace

Maxima maxima() {
  return Maxima{cfg.maxfiles, cfg.maxdisks, cfg.maxsubdirs};
}

void setdefaults() {
  Config& c = cfg;
  bool large = platform::coreleft() > kSmallCore;
  c.maxfiles = large ? 3000 : 1000;
  c.maxdisks = large ? 300 : 100;
  c.maxsubdirs = large ? 600 : 200;
  c.expert = 0;
  c.width = 80;
  c.pagelen = 66;
  c.bak = 1;
  c.oneline = 1;
  c.pause = 0;
  c.prsize = c.prdate = c.prtime = c.prsecs = 1;
  c.prvolume = c.prsubdir = c.prcomment = c.prcategory = 1;
  c.prarcname = 1;
  c.root = "A:\\";
  c.wild = "A:\\*.*";
  c.exceptions.clear();
  c.exceptions.push_back(
      Exception{platform::CoreText::must("COMMAND", 9), platform::CoreText::must("COM", 4)});
  c.arc = 0;
}

void applymaxima(platform::Dos& dos, const Maxima& entry) {
  // Entry 0 is always Root; a file may still ask for no subdirectories at all.
  if (cfg.maxsubdirs == 0) cfg.maxsubdirs = 1;
  auto differs = [&] {
    return cfg.maxfiles != entry.files || cfg.maxdisks != entry.disks ||
           cfg.maxsubdirs != entry.subdirs;
  };
  if (!differs()) return;
  if (catalogue::cat.nvolumes > 0) {
    dos.con.print(
        "\nSize limits cannot be changed with a database in core.\nDo you want to erase data in "
        "core? ");
    if (!console::yesno(dos.con, 0)) {
      cfg.maxfiles = entry.files;
      cfg.maxdisks = entry.disks;
      cfg.maxsubdirs = entry.subdirs;
      return;
    }
  }
  // Whether the arrays exist, not whether the old maximum of files was above 0:
  // arrays sized for 0 files still hold disks and subdirectories.
  if (!catalogue::cat.arrays.empty()) {
    catalogue::freecat(dos.con);
    catalogue::releasearrays();
  }
  catalogue::allocarrays(cfg.maxfiles, cfg.maxdisks, cfg.maxsubdirs);
}

void setconf(platform::Dos& dos, ConfMode mode) {
  if (mode == ConfMode::dialog) {
    dialog(dos, maxima());
    return;
  }
  const Maxima none;  // the arrays do not exist yet
  setdefaults();
  if (auto env = platform::envvar("TAVOCNF")) {
    cfg.cnfname = *env;
    cfg.cnfblock = platform::CoreBlock();
  } else {
    cfg.cnfname = "DORNAVIK.CNF";
    auto b = platform::CoreBlock::make(13);
    if (!b) platform::allocabort();
    cfg.cnfblock = std::move(*b);
  }
  if (getconf(dos, cfg.cnfname))
    applymaxima(dos, none);
  else
    dialog(dos, none);
}

void setdrive(platform::Console& con) {
  for (;;) {
    con.print("Which disk drive will be used for diskettes to be indexed? ");
    char c = char(con.readecho() & 0xDF);
    cfg.root = std::string(1, c);
    if (c >= 'A' && c <= 'Z') break;
    con.print("\nMust be a letter\n");
  }
  con.print("\n\nNote: this does not change the logged drive\n");
  con.print("(the drive used for Get/Write if not explicitly specified).\n");
  cfg.root += ":\\";
  cfg.wild = cfg.root + "*.*";
}

}  // namespace config
