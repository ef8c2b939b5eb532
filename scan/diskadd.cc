#include "scan/diskadd.h"

#include <cstring>
#include <functional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/diskdel.h"
#include "config/config.h"
#include "console/conio.h"
#include "console/filespec.h"
#include "dos/dostime.h"
#include "dos/system.h"
#include "scan/filedirx.h"
#include "scan/labels.h"

namespace scan {

using catalogue::cat;
using catalogue::FileRecord;
using config::cfg;
using platform::kBel;

namespace {

constexpr uint32_t kCoreWarning = 4096;

void outofcore(platform::Console& con) {
  con.print("\n%cOut of core in routine diskadd, in core data for this disk garbaged\n", kBel);
}

// What the drive says while a disk is put in starts on the line below the
// space-bar prompt: the new line the disk's reading begins with comes first.
class NotesBelow {
 public:
  NotesBelow(platform::Dos& dos, bool& told) : drives_(dos.drives), warn_(drives_.warn) {
    if (!warn_) return;
    drives_.warn = [this, &con = dos.con, &told](const std::string& note) {
      if (!told) con.print("\n");
      told = true;
      warn_(note);
    };
  }
  ~NotesBelow() {
    if (warn_) drives_.warn = warn_;
  }
  NotesBelow(const NotesBelow&) = delete;
  NotesBelow& operator=(const NotesBelow&) = delete;

 private:
  platform::Drives& drives_;
  std::function<void(const std::string&)> warn_;
};

bool samefile(const FileRecord& old, const FileRecord& now) {
  if (std::strcmp(old.name, now.name) != 0 || std::strcmp(old.ext, now.ext) != 0) return false;
  if (catalogue::dirof(old).str() != catalogue::dirof(now).str()) return false;
  if (old.member() && now.member()) {
    const FileRecord& a = *cat.files[old.subdir];
    const FileRecord& b = *cat.files[now.subdir];
    return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.ext, b.ext) == 0;
  }
  if (old.member() != now.member()) return old.size == now.size && old.date == now.date;
  return true;
}

bool copytext(platform::MaybeText& to, const platform::MaybeText& from) {
  if (!from) return true;
  to.reset();
  to = platform::CoreText::make(from->str());
  return to.has_value();
}

// The disk's name: its label, a label written now or a name typed for it.
// none with end set: the A option ends; none without: back to the space bar.
std::optional<platform::CoreText> nameof(platform::Dos& dos, bool& end, bool& typed) {
  platform::Console& con = dos.con;
  end = false;
  typed = false;
  auto label = volumelabel(dos, cfg.wild);
  if (label) return label;
  con.print("No volume name found, enter\n");
  con.print("    \e[1mL\e[0m - to write a label on the disk\n");
  con.print("    \e[1mE\e[0m - to enter a name to use without writing on disk\n");
  con.print("    \e[1mENTER\e[0m - to skip\n");
  con.print("Enter option L,E,ENTER: ");
  uint8_t c = con.readecho() & 0xDF;
  con.print("\n");
  if (c == 'L') {
    auto name = putlabel(dos, cfg.root);
    if (!name) end = true;
    return name;
  }
  if (c == 'E') {
    con.print("Enter name for this disk: ");
    auto name = console::getvolname(con);
    if (!name) return std::nullopt;
    typed = true;
    return name;
  }
  end = true;
  return std::nullopt;
}

}  // namespace

bool iscommandcom(const char* name, const char* ext) {
  return console::wildmatch("COMMAND", name) && console::wildmatch("COM", ext);
}

bool carryover(uint16_t oldvolume, uint16_t firstnew) {
  for (uint16_t i = 0; i < firstnew; i++) {
    const FileRecord& old = *cat.files[i];
    if (old.vol() != oldvolume || (!old.comment && !old.category)) continue;
    for (uint16_t j = firstnew; j < cat.nfiles; j++) {
      FileRecord& now = *cat.files[j];
      if (!samefile(old, now)) continue;
      if (!copytext(now.comment, old.comment) || !copytext(now.category, old.category))
        return false;
    }
  }
  return true;
}

void diskadd(platform::Dos& dos) {
  platform::Console& con = dos.con;
  if (cat.nvolumes >= cfg.maxdisks || cat.nvolumes >= cat.volumes.size()) {
    con.print("Reached limit of %d disks\n", cfg.maxdisks);
    return;
  }
  catalogue::VolumeNames names;  // a lookup per disk, not a walk over all disks
  for (;;) {
    con.print("\nHit SPACE bar to read next disk, any other key if done: ");
    if (con.readnoecho() != ' ') return;
    char letter = cfg.root.empty() ? '@' : cfg.root[0];
    int drive = drivenumber(cfg.root);
    platform::AddTurn turn = platform::AddTurn::disk;
    bool told = false;
    platform::DiskFree space;
    {
      NotesBelow below(dos, told);
      if (drive) space = dos.drives.diskfreetoadd(drive, &turn);
    }
    if (turn == platform::AddTurn::done) return;
    if (turn == platform::AddTurn::skip) continue;
    if (space.sectorspercluster == 0xFFFF) {
      con.print("\n%cInvalid indexing drive mode letter %c:\n\n", kBel, letter);
      return;
    }
    if (!told) con.print("\n");
    bool end, typed;
    auto name = nameof(dos, end, typed);
    if (!name) {
      if (end) return;
      continue;
    }
    con.print("Volume name: %s\n", platform::shown(name->str()).c_str());

    int old = names.find(name->str());
    if (old >= 0) {
      con.print("This volume is already in the database, replace it (Y/N)? ");
      if (!console::yesno(con, 1)) return;
    }

    const uint16_t f0 = cat.nfiles, s0 = cat.nsubdirs;
    auto volume = catalogue::newvolume(name->str());
    name.reset();
    if (!volume) {
      outofcore(con);
      return;
    }
    const uint16_t index = cat.nvolumes;
    cat.volumes[index] = std::move(volume);
    catalogue::VolumeRecord& vr = *cat.volumes[index];
    cat.cursubdir = 0;
    vr.indexed = platform::dosdate(platform::started);
    uint32_t cluster = uint32_t(space.bytespersector) * space.sectorspercluster;
    vr.total = space.totalclusters * cluster;
    vr.free = space.freeclusters * cluster;

    tavofl(dos, cfg.root);

    vr.files = uint16_t(cat.nfiles - f0);
    vr.subdirs = uint16_t(cat.nsubdirs - s0);
    vr.bootable = 'N';
    for (uint16_t i = f0; i < cat.nfiles; i++)
      if (iscommandcom(cat.files[i]->name, cat.files[i]->ext)) {
        vr.bootable = 'Y';
        break;
      }
    cat.nvolumes++;

    if (old >= 0) {
      if (!carryover(uint16_t(old), f0)) {
        outofcore(con);
        return;
      }
      std::string oldname(cat.volumes[old]->name.str());
      if (!catalogue::diskdel(con, oldname, "replaced"))
        con.print("\n\n%cInternal error, unable to remove old disk from database\n\n", kBel);
      names.rebuild();
    }
    cat.unsaved = 1;
    if (typed) con.print("Name used but not written to disk\n");
    if (platform::coreleft() < kCoreWarning)
      con.print("\e[1mWarning, only %lu bytes of core left\e[0m\n",
                static_cast<unsigned long>(platform::coreleft()));
    if (cat.nvolumes >= cfg.maxdisks || cat.nvolumes >= cat.volumes.size()) {
      con.print("Reached limit of %d disks\n", cfg.maxdisks);
      return;
    }
  }
}

}  // namespace scan
