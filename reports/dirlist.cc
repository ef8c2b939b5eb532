#include "reports/dirlist.h"

#include <cstring>
#include <memory>
#include <string>

#include "console/conio.h"
#include "dos/system.h"
#include "reports/listing.h"
#include "reports/output.h"
#include "reports/select.h"
#include "reports/sort.h"

namespace reports {

namespace {

using catalogue::cat;
using catalogue::FileRecord;
using config::cfg;
using platform::kBel;

// One listing in progress.
struct Run {
  platform::Dos& dos;
  ListMode mode;
  char letter;
  platform::OutStream& out;
  uint16_t page = 1;
  uint16_t lines = 0;
};

bool dirhead(Run& r) {
  if (r.letter == 'P' && (r.page == 1 || cfg.pause)) readyprinter(r.dos.con);
  const platform::DateTime& t = platform::started;
  const char* prefix = r.page > 1 && !cfg.pause ? "\f " : " ";
  if (!lprint(r.out, "%-8sDORNAVIK Directory Listing %2d:%2d:%2d  %s %d, %-12dpage %d\n", prefix,
              t.hour, t.minute, t.second, monthname(t.month), t.day, t.year, r.page))
    return false;
  r.page++;
  r.lines = 2;
  if (r.mode == ListMode::backup) {
    r.lines = 3;
    if (!lprint(r.out, "        Files on %s without current backups\n",
                cat.volumes[sortspec.backupvol]->name.c_str()))
      return false;
  }
  std::string h = "  File name ";
  if (cfg.prsize) h += "    Size";
  if (cfg.prdate && cfg.prtime)
    h += cfg.prsecs ? "     Last updated   " : "    Last updated ";
  else if (cfg.prdate)
    h += "   Updated";
  if (cfg.prvolume) h += "  Disk volume";
  if (cfg.prsubdir || cfg.prarcname) h += " Subdirectory";
  h += "\n";
  return r.out.write(h);
}

// The backup test: the first file after position n that is not on the
// checked volume must be the same name and extension, dated no earlier.
bool backedup(uint16_t n, const FileRecord& f) {
  for (uint32_t m = n + 1u; m < cat.nfiles; m++) {
    const FileRecord& g = *cat.files[cat.order[m]];
    if (g.vol() == sortspec.backupvol) continue;
    return std::strcmp(g.name, f.name) == 0 && std::strcmp(g.ext, f.ext) == 0 && g.date >= f.date;
  }
  return false;
}

bool printentry(Run& r, const FileRecord& f, const Layout& l) {
  platform::OutStream& o = r.out;
  const Printable& p = printable;
  bool ok = lprint(o, "%-9s%-3s", f.name, f.ext);
  if (ok && cfg.prsize) ok = lprint(o, "%8lu", static_cast<unsigned long>(f.size));
  if (ok && cfg.prdate) ok = lprint(o, "  %2u/%2u/%2u", p.month, p.day, p.year);
  if (ok && cfg.prdate && cfg.prtime) ok = lprint(o, "  %2u:%02u", p.hour, p.minute);
  if (ok && cfg.prdate && cfg.prtime && cfg.prsecs) ok = lprint(o, ":%02u", p.second);
  if (ok && cfg.prvolume) ok = lprint(o, "  %-11s", catalogue::volumeof(f).name.c_str());
  if (ok && cfg.prsubdir) ok = lprint(o, " %s", catalogue::dirof(f).c_str());
  if (ok && f.member() && cfg.prarcname && !cfg.prsubdir) ok = o.write("  ");
  if (ok && f.member() && cfg.prarcname)
    ok = lprint(o, "[%s]", catalogue::containername(f).c_str());
  if (ok && l.commentline) ok = o.write("\n   ");
  if (ok && f.comment && cfg.prcomment) ok = lprint(o, "  %s", f.comment->c_str());
  if (ok && l.categoryline) ok = o.write("\n   ");
  if (ok && f.category && cfg.prcategory) ok = lprint(o, "  (%s)", f.category->c_str());
  return ok && o.write("\n");
}

// The listing proper; false when the output failed.
bool listfiles(Run& r) {
  platform::Console::breakflag = 0;
  if (!dirhead(r)) return false;
  for (uint16_t n = 0; n < cat.nfiles; n++) {
    uint16_t i = cat.order[n];
    const FileRecord& f = *cat.files[i];
    if (r.mode == ListMode::backup && f.vol() != sortspec.backupvol) continue;
    if (selfile(i)) continue;
    if (r.mode == ListMode::backup && backedup(n, f)) continue;
    Layout l = layout(f, cfg);
    r.lines += l.lines;
    if (r.lines > cfg.pagelen) {
      if (!dirhead(r)) return false;
      r.lines += 1 + l.commentline + l.categoryline;
    }
    if (abortasked(r.dos.con, -1)) return true;
    if (!printentry(r, f, l)) return false;
  }
  return true;
}

}  // namespace

Layout layout(const FileRecord& f, const config::Config& c) {
  Layout l;
  unsigned w = 13;
  if (c.prsize) w += 8;
  if (c.prdate) {
    w += 10;
    if (c.prtime) {
      w += 7;
      if (c.prsecs) w += 3;
    }
  }
  if (c.prvolume) w += 12;
  if (c.prsubdir) w += unsigned(catalogue::dirof(f).str().size()) + 1;
  if (f.member() && c.prarcname) {
    w += unsigned(catalogue::containername(f).size()) + 2;
    if (!c.prsubdir) w += 2;
  }
  if (f.comment && c.prcomment) {
    unsigned len = unsigned(f.comment->str().size());
    if (c.oneline && w + 2 + len <= c.width) {
      w += len + 2;
    } else {
      l.commentline = true;
      l.lines++;
      w = len + 5;
    }
  }
  if (f.category && c.prcategory) {
    unsigned len = unsigned(f.category->str().size());
    if (c.oneline && w + 4 + len <= c.width) {
      w += len + 4;
    } else {
      l.categoryline = true;
      l.lines++;
    }
  }
  return l;
}

void dirlist(platform::Dos& dos, ListMode mode) {
  platform::Console& con = dos.con;
  if (mode == ListMode::print && getsort(con) == console::Outcome::abandoned) return;
  if (mode == ListMode::backup) {
    con.print("Enter name (no wildcards) of disk to check for backups: ");
    auto name = console::getvolname(con);
    if (!name) return;
    int v = catalogue::findvolume(name->str());
    name.reset();
    if (v < 0) {
      con.print("\nDisk not found in database\n");
      return;
    }
    sortspec = SortSpec{4, {1, 2, kBackupKey, 6}, {1, 1, 1, -1}, uint16_t(v)};
    sortfiles(con);
  }
  Target target{'S', "CON:", std::nullopt};
  if (mode != ListMode::find) {
    con.print("Output to printer, screen or disk (P/S/D)? ");
    auto t = asktarget(dos, false);
    if (!t) return;
    target = std::move(*t);
  }
  con.print("\n");
  auto out = platform::openlisting(dos, target.name);
  if (!out) {
    con.print("%cUnable to open %s for output\n", kBel, platform::shown(target.name).c_str());
    return;
  }
  if (getsel(con) == console::Outcome::abandoned) {
    out->close();
    return;
  }
  watchbreak(con, *out);
  Run r{dos, mode, target.letter, *out};
  endlisting(con, *out, listfiles(r), target.letter, -1);
}

}  // namespace reports
