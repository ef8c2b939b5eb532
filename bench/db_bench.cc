// Times G (load), W (save) and dornavik-merge on databases at the limits, each
// beside the time to read or copy the same bytes through the same file layer
// (the I/O floor), and G beside reading the file and cutting every record into
// its fields (the floor of a loader), in the same run. Usage: db_bench [folder] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/timing.h"
#include "catalogue/catalogue.h"
#include "catalogue/dbfile.h"
#include "config/config.h"
#include "dos/coding.h"
#include "dos/console.h"
#include "dos/core.h"
#include "dos/drive.h"
#include "dos/files.h"
#include "host/host.h"
#include "merge/merge.h"
#include "testing/scriptconsole.h"

namespace {

using namespace catalogue;

constexpr int kFiles = 16379, kDisks = 1000, kSubdirs = 2000;

void empty() {
  platform::ScriptConsole quiet;
  freecat(quiet);
  makeroot();
}

// 1000 disks of 16 or 17 files, 2000 subdirectories with Root, every other file
// with a comment and a category. prefix keeps the disk names of two builds apart.
void build(const char* prefix) {
  empty();
  int perdisk = kFiles / kDisks, extra = kFiles % kDisks;
  for (int v = 0; v < kDisks; v++) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%05d", prefix, v);
    std::string n(name);
    n.resize(11, ' ');
    auto vr = newvolume(n);
    vr->total = 1457664;
    vr->free = 12345;
    cat.volumes[v] = std::move(vr);
    cat.nvolumes++;
    uint16_t firstsub = cat.nsubdirs;
    for (int s = 0; s < 2 && cat.nsubdirs < kSubdirs; s++) {
      std::string path = "\\DIR" + std::to_string(v) + (s ? "\\SUB" : "");
      cat.subdirnames[cat.nsubdirs] = platform::CoreText::make(path);
      cat.subdirvolumes[cat.nsubdirs] = uint16_t(v);
      cat.nsubdirs++;
    }
    int nfiles = perdisk + (v < extra ? 1 : 0);
    for (int f = 0; f < nfiles; f++) {
      auto fr = newfile();
      std::snprintf(fr->name, sizeof fr->name, "F%d", cat.nfiles);
      std::strcpy(fr->ext, "DAT");
      fr->size = 1000u + cat.nfiles;
      fr->volume = uint16_t(v);
      int mine = cat.nsubdirs - firstsub;
      fr->subdir = f % 3 == 0 || mine == 0 ? 0 : uint16_t(firstsub + f % mine);
      if (cat.nfiles % 2) {
        fr->comment = platform::CoreText::make("a comment of a fair length for file " +
                                               std::to_string(cat.nfiles));
        fr->category = platform::CoreText::make("Utilities");
      }
      cat.order[cat.nfiles] = cat.nfiles;
      cat.files[cat.nfiles++] = std::move(fr);
    }
  }
}

// Reads a whole file into buf, which is kept from round to round so that the
// floor pays for no fresh memory.
size_t readinto(platform::Files& files, const std::string& name, std::vector<char>& buf) {
  auto in = files.openread(name);
  size_t got = 0, n;
  for (;;) {
    if (buf.size() - got < (1 << 16)) buf.resize(buf.size() + (1 << 20));
    if ((n = in->read(buf.data() + got, 1 << 16)) == 0) break;
    got += n;
  }
  return got;
}

// One file record cut into its fields, for the floor of G.
struct Fields {
  std::string_view name, ext, comment, category;
  uint16_t date, time, volume, subdir;
  uint32_t size;
};

// The floor of G: the file read as readinto reads it, then every record cut
// into its fields by the layout of the database file (lines, words, markers),
// the fields kept, nothing checked and no Catalogue built. Returns the files.
size_t splitinto(platform::Files& files, const std::string& name, std::vector<char>& buf,
                 std::vector<Fields>& out) {
  size_t n = readinto(files, name, buf);
  const auto* p = reinterpret_cast<const unsigned char*>(buf.data());
  const unsigned char* end = p + n;
  auto line = [&] {
    const auto* lf = static_cast<const unsigned char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!lf) lf = end;
    std::string_view v(reinterpret_cast<const char*>(p), size_t(lf - p));
    p = lf < end ? lf + 1 : end;
    return v;
  };
  auto word = [&] {
    uint16_t w = platform::get16(p);
    p += 2;
    return w;
  };
  line();
  line();
  uint16_t nv = word(), ns = word(), nf = word();
  p += 26 * size_t(nv);
  for (uint16_t i = 0; i < ns; i++) {
    word();
    line();
  }
  out.clear();
  for (uint16_t i = 0; i < nf && end - p >= 27; i++) {
    Fields f;
    f.name = std::string_view(reinterpret_cast<const char*>(p),
                              strnlen(reinterpret_cast<const char*>(p), 9));
    f.ext = std::string_view(reinterpret_cast<const char*>(p + 9),
                             strnlen(reinterpret_cast<const char*>(p + 9), 4));
    f.date = platform::get16(p + 13);
    f.time = platform::get16(p + 15);
    f.size = platform::get32(p + 17);
    f.volume = platform::get16(p + 21);
    f.subdir = platform::get16(p + 23);
    p += 25;
    f.comment = *p++ != ' ' ? line() : std::string_view();
    f.category = p < end && *p++ != ' ' ? line() : std::string_view();
    out.push_back(f);
  }
  return out.size();
}

std::string readall(platform::Files& files, const std::string& name) {
  std::vector<char> buf;
  size_t n = readinto(files, name, buf);
  return std::string(buf.data(), n);
}

void report(const char* what, double op, double floor) {
  std::printf("%-6s %9.3f ms   I/O floor %8.3f ms   ratio %5.2f\n", what, op * 1e3, floor * 1e3,
              op / floor);
}

}  // namespace

int main(int argc, char** argv) {
  // Names are typed, and so upper-cased: the files live in the current folder.
  if (argc > 1) std::filesystem::current_path(argv[1]);
  int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  platform::core().reset(64u << 20);  // room for everything at the limits
  config::cfg.maxfiles = config::cfg.maxdisks = config::cfg.maxsubdirs = kMaxLimit;
  config::cfg.bak = 0;
  allocarrays(kMaxLimit, kMaxLimit, kMaxLimit);

  auto drives = platform::hostdrives();
  auto files = platform::hostfiles(*drives);
  platform::ScriptConsole con;
  platform::Dos dos{con, *files, *drives};
  const std::string a = "BENCHA.DIR", b = "BENCHB.DIR", out = "BENCHM.DIR";
  auto save = [&](const std::string& name) {
    dbname = name;
    con.type(files->exists(name) ? "\ny" : "\n");
    putqel(dos, config::cfg.bak);
    std::string said = con.take();
    if (said.find("Written to disk") == std::string::npos) {
      std::fprintf(stderr, "%s\n", said.c_str());
      std::abort();
    }
  };
  build("B");
  save(b);
  build("A");
  save(a);
  if (!validcat()) std::abort();
  std::string bytes = readall(*files, a);
  size_t bsize = readall(*files, b).size();
  std::printf("database: %d files, %d disks, %d subdirectories, %zu bytes\n", cat.nfiles,
              cat.nvolumes, cat.nsubdirs, bytes.size());

  double tsave = seconds([] {}, [&] { save(a); }, rounds);
  double tsavefloor = seconds([] {},
                              [&] {
                                auto o = files->replace(a);
                                if (!o->write(bytes.data(), bytes.size()) || !o->close())
                                  std::abort();
                              },
                              rounds);

  double tload = seconds(
      empty,
      [&] {
        dbname = a;
        con.type("\n");
        getqel(dos, config::maxima());
        if (cat.nfiles != kFiles) {
          std::fprintf(stderr, "%s\n", con.take().c_str());
          std::abort();
        }
      },
      rounds);
  con.take();
  std::vector<char> buf1, buf2;
  double tloadfloor = seconds([] {}, [&] { readinto(*files, a, buf1); }, rounds);
  std::vector<Fields> fields;
  fields.reserve(kFiles);
  double tsplitfloor = seconds([] {}, [&] { splitinto(*files, a, buf1, fields); }, rounds);
  if (fields.size() != size_t(kFiles)) std::abort();

  auto drop = [&] { files->remove(out); };
  double tmerge = seconds(
      drop,
      [&] {
        con.type(a + "\n" + b + "\n" + out + "\n");
        int status = merge::run(dos);
        std::string said = con.take();
        if (status != 0) {
          std::fprintf(stderr, "%s\n", said.c_str());
          std::abort();
        }
      },
      rounds);
  double tmergefloor = seconds(
      drop,
      [&] {
        std::string x = readall(*files, a), y = readall(*files, b);
        auto o = files->create(out);
        if (!o->write(x.data(), x.size()) || !o->write(y.data(), y.size()) || !o->close())
          std::abort();
      },
      rounds);
  std::printf(
      "(medians of %d rounds; the floors read or write the same bytes through the same\n"
      " file layer; save and merge include the flush to disk, as their floors do)\n",
      rounds);
  report("load", tload, tloadfloor);
  std::printf(
      "load   %9.3f ms   records cut into fields %6.3f ms   ratio %5.2f (target: at most 5)\n",
      tload * 1e3, tsplitfloor * 1e3, tload / tsplitfloor);
  report("save", tsave, tsavefloor);
  report("merge", tmerge, tmergefloor);
  std::printf("merge output %zu bytes from inputs of %zu and %zu\n", readall(*files, out).size(),
              bytes.size(), bsize);
  files->remove(a);
  files->remove(b);
  files->remove(out);
  return 0;
}
