#include "merge/merge.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "catalogue/dbformat.h"
#include "console/conio.h"
#include "dos/core.h"
#include "dos/system.h"

namespace merge {

using platform::BufIn;
using platform::BufOut;
using catalogue::kFixedBytes;
using catalogue::kVolumeBytes;
using platform::Console;

namespace {

constexpr int kLine = catalogue::kLineMax + 1;  // the work areas of a text line

// One input being copied: its counts and the offsets its indices get.
struct Source {
  BufIn& in;
  const Counts& counts;
  uint16_t voloffset = 0, suboffset = 0, fileoffset = 0;
  bool second = false;
};

Copy volumes(Source& s, BufOut& out, VolumeName* names) {
  unsigned char rec[kVolumeBytes];
  for (uint16_t i = 0; i < s.counts.disks; i++) {
    if (s.in.read(rec, kVolumeBytes) != kVolumeBytes) return Copy::readerror;
    std::memcpy(names[i].data(), catalogue::decodevolume(rec).name, 11);
    names[i][11] = '\0';
    if (!out.write(rec, kVolumeBytes)) return Copy::writeerror;
  }
  return Copy::ok;
}

Copy subdirs(Source& s, BufOut& out, std::string& line) {
  std::string bytes, scratch;
  for (uint16_t i = 0; i < s.counts.subdirs; i++) {
    uint16_t vol;
    if (!catalogue::readsubdir(s.in, vol, line)) return Copy::readerror;
    if (!catalogue::subdirok(i, vol, s.counts.disks)) return Copy::readerror;
    if (s.second && i == 0) continue;  // the shared Root is written once
    bytes.clear();
    catalogue::putsubdir(bytes, uint16_t(vol + s.voloffset), line, scratch);
    if (!out.write(bytes)) return Copy::writeerror;
  }
  return Copy::ok;
}

// A comment or category marker and its text: a blank stays a blank, a text is
// written with the marker "C". FFh is refused as the loader refuses it, so the
// output never holds a text the inputs did not.
Copy marked(BufIn& in, BufOut& out, std::string& line, std::string& scratch) {
  catalogue::Marked m = catalogue::readmarked(in, line);
  if (m == catalogue::Marked::readerror) return Copy::readerror;
  std::string bytes;
  catalogue::putmarked(
      bytes, m == catalogue::Marked::text ? std::optional<std::string_view>(line) : std::nullopt,
      scratch);
  return out.write(bytes) ? Copy::ok : Copy::writeerror;
}

Copy files(Source& s, BufOut& out, std::string& line) {
  unsigned char rec[kFixedBytes];
  std::string scratch;
  for (uint16_t i = 0; i < s.counts.files; i++) {
    if (s.in.read(rec, kFixedBytes) != kFixedBytes) return Copy::readerror;
    catalogue::FileFields f = catalogue::decodefile(rec);
    if (!catalogue::fileok(f.volume, f.subdir, s.counts)) return Copy::readerror;
    if (s.second) {
      bool member = f.volume & 0x8000;
      f.volume = uint16_t(f.volume + s.voloffset);
      if (member)
        f.subdir = uint16_t(f.subdir + s.fileoffset);
      else if (f.subdir != 0)
        f.subdir = uint16_t(f.subdir + s.suboffset);
      catalogue::encodefile(f, rec);
    }
    if (!out.write(rec, kFixedBytes)) return Copy::writeerror;
    for (int k = 0; k < 2; k++)
      if (Copy r = marked(s.in, out, line, scratch); r != Copy::ok) return r;
  }
  return Copy::ok;
}

}  // namespace

Header readheader(BufIn& in, Counts& c) {
  bool release1 = false;
  switch (catalogue::readmagic(in, release1)) {
    case catalogue::Header::readerror:
      return Header::readerror;
    case catalogue::Header::notdatabase:
      return Header::notdatabase;
    case catalogue::Header::ok:
      break;
  }
  if (release1) return Header::release1;
  return catalogue::readcounts(in, c) ? Header::ok : Header::readerror;
}

Copy copy(BufIn& a, const Counts& ca, BufIn& b, const Counts& cb, BufOut& out, Console& con,
          std::vector<VolumeName>& names) {
  std::string line;
  line.reserve(kLine);
  Counts merged{uint16_t(ca.disks + cb.disks), uint16_t(ca.subdirs + cb.subdirs - 1),
                uint16_t(ca.files + cb.files)};
  if (!catalogue::writeheader(out, merged)) return Copy::writeerror;
  Source first{a, ca};
  Source second{b, cb, ca.disks, uint16_t(ca.subdirs - 1), ca.files, true};
  if (Copy r = volumes(first, out, names.data()); r != Copy::ok) return r;
  if (Copy r = volumes(second, out, names.data() + ca.disks); r != Copy::ok) return r;

  std::sort(names.begin(), names.end(), [](const VolumeName& x, const VolumeName& y) {
    return std::strcmp(x.data(), y.data()) < 0;
  });
  for (size_t i = 1; i < names.size(); i++)
    if (std::strcmp(names[i].data(), names[i - 1].data()) == 0)
      con.print("Error: duplicate volume name %s\n", platform::shown(names[i].data()).c_str());

  for (Source* s : {&first, &second})
    if (Copy r = subdirs(*s, out, line); r != Copy::ok) return r;
  for (Source* s : {&first, &second})
    if (Copy r = files(*s, out, line); r != Copy::ok) return r;
  return out.flush() ? Copy::ok : Copy::writeerror;
}

namespace {

// The work areas: obtained once, kept to the end of the run. Nothing is read
// into them; they exist so the memory model counts what the PC counted.
struct WorkAreas {
  std::optional<platform::CoreBlock> name, header, subdir, comment, category, volume, file;
  bool obtained() const {
    return name && header && subdir && comment && category && volume && file;
  }
};

// Asks for a name; an empty answer ends the run.
std::string askname(Console& con, const char* prompt) {
  con.print("%s", prompt);
  auto typed = console::getname(con, 60, 1);
  if (!typed) platform::fatalstop("Need a file name!");
  return std::string(typed->str());
}

// Asks for an input and opens it; a file that cannot be opened ends the run.
std::unique_ptr<platform::InStream> openinput(platform::Dos& dos, const char* prompt) {
  std::string name = askname(dos.con, prompt);
  auto file = dos.files.openread(name);
  if (!file) {
    std::string why = dos.files.whynot(name);
    std::string text = "Can't open file " + platform::shown(name) + (why.empty() ? "" : ": " + why);
    platform::fatalstop(text.c_str());
  }
  return file;
}

}  // namespace

int run(platform::Dos& dos) {
  Console& con = dos.con;
  con.print("DORNAVIK database merging utility version %s - %s\n", "2.0", "8/3/86");
  WorkAreas work{platform::CoreBlock::make(12),         platform::CoreBlock::make(kLine),
                 platform::CoreBlock::make(kLine),      platform::CoreBlock::make(kLine),
                 platform::CoreBlock::make(kLine),      platform::CoreBlock::make(15),
                 platform::CoreBlock::make(kFixedBytes)};
  if (!work.obtained()) platform::fatalstop("Out of memory!");

  Counts counts[2];
  std::unique_ptr<platform::InStream> files[2];
  std::optional<BufIn> inputs[2];
  const char* prompts[2] = {"Enter name of first input database: ",
                            "Enter name of second input database: "};
  for (int k = 0; k < 2; k++) {
    files[k] = openinput(dos, prompts[k]);
    inputs[k].emplace(*files[k]);
    Header h = readheader(*inputs[k], counts[k]);
    if (h == Header::notdatabase) platform::fatalstop("Not a DORNAVIK database!");
    if (h == Header::release1) {
      con.print("This is a release 1 database.  It must be loaded and resaved by\n");
      con.print("any DORNAVIK 2.xx or 3.xx version to convert it to a form which this\n");
      con.print("routine can handle.\n");
      platform::fatalstop("Bad version");
    }
    if (h == Header::ok)
      con.print("%d disks, %d subdirectories, %d files\n", counts[k].disks, counts[k].subdirs,
                counts[k].files);
    // Without Root (no subdirectory at all) the indices cannot be renumbered.
    if (h == Header::readerror || counts[k].subdirs == 0) {
      con.print("Error reading input file\n");
      return 1;
    }
  }
  // A merged count must fit its field, and a volume index must stay clear of
  // the member flag; inputs that big never came from the indexing program.
  if (counts[0].disks + counts[1].disks > 0x7FFF ||
      counts[0].subdirs + counts[1].subdirs - 1 >= 0xFFFF ||
      counts[0].files + counts[1].files >= 0xFFFF)
    platform::fatalstop("Merged database too large");
  size_t nnames = size_t(counts[0].disks) + counts[1].disks;
  // The names live in the vector; the block exists so the memory model counts
  // the list the PC kept.
  auto list = platform::CoreBlock::make(uint32_t(nnames * sizeof(VolumeName)));
  if (!list) platform::fatalstop("Out of memory!");
  std::vector<VolumeName> names(nnames);

  std::string outname = askname(con, "Enter name for merged database: ");
  if (dos.files.exists(outname)) platform::fatalstop("File already exists");
  // Created only when no file has the name, so one that exists but cannot be
  // read, or one that appeared since the check, is never overwritten either.
  auto output = dos.files.createnew(outname);
  if (!output) platform::fatalstop("Can't open output file");

  BufOut out(*output);
  Copy r = copy(*inputs[0], counts[0], *inputs[1], counts[1], out, con, names);
  inputs[0].reset();
  inputs[1].reset();
  files[0].reset();
  files[1].reset();
  if (r != Copy::ok) {
    // What was written stays in the output, as the run leaves it.
    out.flush();
    output->close();
    con.print(r == Copy::readerror ? "Error reading input file\n" : "Error writing output file\n");
    return 1;
  }
  // A merged file that could not be closed may not be on disk whole: the run
  // fails as after a write error, though it ends with "** Done **".
  bool closed = output->close();
  if (!closed) con.print("Error closing output file\n");
  con.print("** Done **\n");
  return closed ? 0 : 1;
}

}  // namespace merge
