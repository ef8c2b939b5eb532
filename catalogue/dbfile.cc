#include "catalogue/dbfile.h"

#include <algorithm>
#include <cstring>

#include "catalogue/catalogue.h"
#include "catalogue/complete.h"
#include "catalogue/dbformat.h"
#include "console/conio.h"
#include "dos/dosname.h"
#include "dos/system.h"

namespace catalogue {

using platform::Console;
using platform::kBel;
using platform::shown;

std::optional<std::string> dbname;

namespace {

const std::string& remembered() {
  if (!dbname) dbname = defaultdbname();
  return *dbname;
}

// Asks for a file name with prompt and completes it against the remembered
// name, which it becomes.
std::string askname(Console& con, const char* prompt) {
  con.print(prompt, shown(remembered()).c_str());
  auto typed = console::getname(con, 60, 1);
  dbname = complete(typed ? typed->str() : "", remembered());
  return *dbname;
}

std::optional<std::string_view> textof(const platform::MaybeText& text) {
  if (!text) return std::nullopt;
  return std::string_view(text->str());
}

}  // namespace

std::string defaultdbname() {
  return platform::envvar("TAVODIR").value_or("DORNAVIK.DIR");
}

bool writecat(BufOut& out) {
  std::string rec, scratch;
  rec.reserve(8192);
  // Records are built in rec and handed over a few kilobytes at a time.
  auto spill = [&] {
    if (rec.size() < 4096) return true;
    bool ok = out.write(rec);
    rec.clear();
    return ok;
  };
  if (!writeheader(out, Counts{cat.nvolumes, cat.nsubdirs, cat.nfiles})) return false;
  unsigned char fixed[kVolumeBytes > kFixedBytes ? kVolumeBytes : kFixedBytes];
  for (uint16_t i = 0; i < cat.nvolumes; i++) {
    const VolumeRecord& v = *cat.volumes[i];
    VolumeFields r;
    std::string_view name = v.name.str();
    std::memset(r.name, ' ', sizeof r.name);
    name.substr(0, sizeof r.name).copy(r.name, sizeof r.name);
    r.total = v.total;
    r.free = v.free;
    r.files = v.files;
    r.subdirs = v.subdirs;
    r.indexed = v.indexed;
    r.bootable = v.bootable;
    encodevolume(r, fixed);
    rec.append(reinterpret_cast<const char*>(fixed), kVolumeBytes);
    if (!spill()) return false;
  }
  for (uint16_t i = 0; i < cat.nsubdirs; i++) {
    const auto& name = cat.subdirnames[i];
    putsubdir(rec, cat.subdirvolumes[i], name ? std::string_view(name->str()) : std::string_view(),
              scratch);
    if (!spill()) return false;
  }
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    // The records lie all over the heap: ask for the next ones early.
    if (i + 16 < cat.nfiles) {
      const char* p = reinterpret_cast<const char*>(cat.files[i + 16].get());
      for (size_t at = 0; at < sizeof(FileRecord); at += 64) __builtin_prefetch(p + at);
      __builtin_prefetch(p + sizeof(FileRecord) - 1);
    }
    if (i + 8 < cat.nfiles) {
      const FileRecord& next = *cat.files[i + 8];
      if (next.comment) __builtin_prefetch(next.comment->str().data());
      if (next.category) __builtin_prefetch(next.category->str().data());
    }
    const FileRecord& f = *cat.files[i];
    FileFields r;
    std::memcpy(r.name, f.name, sizeof r.name);
    std::memcpy(r.ext, f.ext, sizeof r.ext);
    r.date = f.date;
    r.time = f.time;
    r.size = f.size;
    r.volume = f.volume;
    r.subdir = f.subdir;
    encodefile(r, fixed);
    rec.append(reinterpret_cast<const char*>(fixed), kFixedBytes);
    putmarked(rec, textof(f.comment), scratch);
    putmarked(rec, textof(f.category), scratch);
    if (!spill()) return false;
  }
  return out.write(rec);
}

bool validcat() {
  if (cat.nsubdirs == 0 || cat.nvolumes > cat.volumes.size() ||
      cat.nsubdirs > cat.subdirnames.size() || cat.nfiles > cat.files.size())
    return false;
  for (uint16_t i = 0; i < cat.nvolumes; i++)
    if (!cat.volumes[i]) return false;
  const Counts counts{cat.nvolumes, cat.nsubdirs, cat.nfiles};
  for (uint16_t i = 0; i < cat.nsubdirs; i++)
    if (!cat.subdirnames[i] || !subdirok(i, cat.subdirvolumes[i], cat.nvolumes)) return false;
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const FileRecord* f = cat.files[i].get();
    if (!f || !fileok(f->volume, f->subdir, counts)) return false;
    if (cat.order[i] >= cat.nfiles) return false;
  }
  return true;
}

void putqel(platform::Dos& dos, int bak) {
  Console& con = dos.con;
  std::string outname = askname(con, "\nName of output file (default %s): ");
  std::string bakname = complete(".BAK", outname);
  if (bak && platform::samedosname(outname, bakname)) {
    con.print("%cYou don't really want to use .BAK as the file extension do you?\n", kBel);
    return;
  }
  if (dos.files.exists(outname)) {
    if (bak) {
      if (dos.files.exists(bakname)) {
        if (!dos.files.remove(bakname)) {
          con.print("%cUnable to erase old .BAK file, new file not saved\n", kBel);
          return;
        }
        con.print("Erasing old .BAK file\n");
      }
      if (!dos.files.rename(outname, bakname)) {
        con.print("%cUnable to rename %s as %s, new file not saved\n", kBel, shown(outname).c_str(),
                  shown(bakname).c_str());
        return;
      }
      con.print("Old file renamed %s\n", shown(bakname).c_str());
    } else if (console::askover(con, dos.files, outname) == console::Outcome::abandoned) {
      con.print("Database not saved\n");
      return;
    }
  }
  // A replacement: the target changes only when close() succeeds, so a failed
  // save never leaves a half-written file under the name.
  auto out = dos.files.replace(outname);
  if (!out) {
    con.print("%cUnable to open file %s for output\n", kBel, shown(outname).c_str());
    return;
  }
  BufOut buf(*out);
  if (!writecat(buf) || !buf.flush()) {
    con.print("%cError writing file\n", kBel);
    return;  // the stream goes without close(): nothing replaces the target
  }
  if (!out->close()) {
    con.print("%cError closing file\n", kBel);
    return;
  }
  con.print("Written to disk\n");
  cat.unsaved = 0;
}

namespace {

enum class Load { ok, readerror, badmagic, toolarge, outofcore };

// One load in progress. The records go into the Catalogue as they are
// allocated, with the counts raised at once, so that the Catalogue can be
// emptied on any way out.
struct Loader {
  Loader(Console& c, platform::InStream& file, const Maxima& m) : con(c), in(file), max(m) {}
  Console& con;
  BufIn in;
  Maxima max;
  int lastv = -1, lasts = -1, lastf = -1;  ///< the records started in each section
  bool fixedread = false;                  ///< the fixed part of file lastf is complete
  bool release1 = false;
  std::string line;

  Load run();
  Load text(platform::MaybeText& into);
};

Load Loader::text(platform::MaybeText& into) {
  Marked m = readmarked(in, line);
  if (m == Marked::readerror) return Load::readerror;
  if (m == Marked::none) return Load::ok;
  into = platform::CoreText::make(line);
  return into ? Load::ok : Load::outofcore;
}

Load Loader::run() {
  Header h = readmagic(in, release1);
  if (h == Header::readerror) return Load::readerror;
  if (h == Header::notdatabase) return Load::badmagic;
  Counts c;
  if (!readcounts(in, c)) return Load::readerror;
  const long nv = c.disks, ns = c.subdirs, nf = c.files;
  auto limit = [](uint16_t max, size_t room) { return long(std::min<size_t>(max, room)); };
  if (nv > limit(max.disks, cat.volumes.size()) ||
      ns > limit(max.subdirs, cat.subdirnames.size()) || nf > limit(max.files, cat.files.size())) {
    con.print("%cDatabase too large, has %d files, %d disks, %d subdirectories.\n", kBel, int(nf),
              int(nv), int(ns));
    con.print("Configuration info must be changed to read this database.\n");
    return Load::toolarge;
  }
  // Every database has Root at entry 0; a file without it has nowhere to put
  // the root directories.
  if (ns == 0) return Load::readerror;

  unsigned char rec[kVolumeBytes];
  for (long i = 0; i < nv; i++) {
    auto v = newvolume("           ");
    if (!v) return Load::outofcore;
    cat.volumes[i] = std::move(v);
    cat.nvolumes = uint16_t(i + 1);
    lastv = int(i);
    if (in.read(rec, kVolumeBytes) != kVolumeBytes) return Load::readerror;
    VolumeRecord& vr = *cat.volumes[i];
    VolumeFields r = decodevolume(rec);
    vr.name.assign(std::string_view(r.name, sizeof r.name));
    vr.total = r.total;
    vr.free = r.free;
    vr.files = r.files;
    vr.subdirs = r.subdirs;
    vr.indexed = r.indexed;
    vr.bootable = r.bootable;
  }
  for (long i = 0; i < ns; i++) {
    uint16_t vol;
    if (!readsubdir(in, vol, line)) return Load::readerror;
    auto name = platform::CoreText::make(line);
    if (!name) return Load::outofcore;
    lasts = int(i);
    cat.subdirnames[i] = std::move(name);
    cat.subdirvolumes[i] = vol;
    cat.nsubdirs = uint16_t(i + 1);
    if (!subdirok(uint16_t(i), vol, c.disks)) return Load::readerror;
  }
  for (long i = 0; i < nf; i++) {
    auto f = newfile();
    if (!f) return Load::outofcore;
    lastf = int(i);
    fixedread = false;
    cat.files[i] = std::move(f);
    cat.order[i] = uint16_t(i);
    cat.nfiles = uint16_t(i + 1);
    if (in.read(rec, kFixedBytes) != kFixedBytes) return Load::readerror;
    FileRecord& fr = *cat.files[i];
    FileFields r = decodefile(rec);
    std::memcpy(fr.name, r.name, sizeof fr.name);
    std::memcpy(fr.ext, r.ext, sizeof fr.ext);
    fr.name[8] = fr.ext[3] = '\0';  // the fields are strings however the file filled them
    fr.date = r.date;
    fr.time = r.time;
    fr.size = r.size;
    fr.volume = r.volume;
    fr.subdir = r.subdir;
    fixedread = true;
    if (!fileok(fr.volume, fr.subdir, c)) return Load::readerror;
    if (Load r = text(fr.comment); r != Load::ok) return r;
    if (!release1)
      if (Load r = text(fr.category); r != Load::ok) return r;
  }
  return Load::ok;
}

// Releases what a failed load left and makes the Catalogue empty with Root.
void emptycat() {
  for (uint16_t i = 0; i < cat.nvolumes; i++) cat.volumes[i].reset();
  for (uint16_t i = 0; i < cat.nsubdirs; i++) cat.subdirnames[i].reset();
  for (uint16_t i = 0; i < cat.nfiles; i++) cat.files[i].reset();
  cat.nvolumes = cat.nsubdirs = cat.nfiles = 0;
  if (!cat.subdirnames.empty()) makeroot();
}

// Name, extension and volume name of file i for the read-error report; "?"
// for fields the file never filled in or a volume that does not exist.
struct Shown {
  std::string name = "?", ext = "?", volume = "?";
};
Shown describe(int i, bool complete) {
  Shown s;
  if (!complete) return s;
  const FileRecord& f = *cat.files[i];
  s.name = shown(f.name);
  s.ext = shown(f.ext);
  if (f.vol() < cat.nvolumes) s.volume = shown(cat.volumes[f.vol()]->name.str());
  return s;
}

void readerror(Loader& l) {
  l.con.print("%c\nError reading database, nv, ns, nf = %d, %d, %d.\n", kBel, l.lastv, l.lasts,
              l.lastf);
  if (l.lastf >= 1) {
    Shown good = describe(l.lastf - 1, true), bad = describe(l.lastf, l.fixedread);
    l.con.print("Last good, first bad: %s.%s on %s and %s.%s on %s\n", good.name.c_str(),
                good.ext.c_str(), good.volume.c_str(), bad.name.c_str(), bad.ext.c_str(),
                bad.volume.c_str());
  }
}

}  // namespace

void getqel(platform::Dos& dos, const Maxima& max) {
  Console& con = dos.con;
  if (cat.unsaved && cat.nvolumes > 0) {
    con.print("\n%cDatabase has not been saved, reading will destroy the in-core data.\n", kBel);
    con.print("Do you want to do this (Y/N)? ");
    if (!console::yesno(con, 0)) return;
  }
  std::string inname = askname(con, "\nName of input file (default %s): ");
  auto file = dos.files.openread(inname);
  if (!file) {
    con.print("%cFile %s not found\n", kBel, shown(inname).c_str());
    return;
  }
  freecat(con);
  cat.cursubdir = 0;  // no walk state may point past the new contents
  // Nothing is read into this block: it exists so the memory model counts what the PC counted.
  auto linebuf = platform::CoreText::make("", 255);
  if (!linebuf) {
    emptycat();
    con.print("\n%cOut of core in routine getqel, quit and restart recommended\n", kBel);
    return;
  }
  con.print("\nLoading...");
  Loader l(con, *file, max);
  switch (l.run()) {
    case Load::ok:
      con.print("\n");
      cat.unsaved = 0;
      return;
    case Load::readerror:
      readerror(l);
      break;
    case Load::badmagic:
      con.print("%c\n%s is not a DORNAVIK database!\n", kBel, shown(inname).c_str());
      break;
    case Load::toolarge:
      break;
    case Load::outofcore:
      // Nothing half-loaded stays: the Catalogue is emptied as after a read error.
      linebuf.reset();
      file.reset();
      con.print("\n%cOut of core in routine getqel, quit and restart recommended\n", kBel);
      emptycat();
      return;
  }
  linebuf.reset();
  file.reset();
  emptycat();
}

}  // namespace catalogue
