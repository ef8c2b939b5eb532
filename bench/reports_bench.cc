// Times the sort of 16379 files by keys 3,4,1,2 and by -6, and an F find with a
// wildcard selection, beside GNU sort on the same records written as text
// lines, in the same run. Usage: reports_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "catalogue/catalogue.h"
#include "config/config.h"
#include "dos/core.h"
#include "dos/drive.h"
#include "dos/files.h"
#include "reports/dirlist.h"
#include "reports/select.h"
#include "reports/sort.h"
#include "testing/memdrive.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace {

using namespace catalogue;

constexpr int kFiles = 16379, kDisks = 1000, kSubdirs = 2000;

// The screen is not what is measured.
class QuietConsole : public platform::ScriptConsole {
 public:
  void put(std::string_view) override {}
};

uint32_t rnd() {
  static uint32_t x = 2463534242u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

std::string word(int min, int max) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::string s;
  int n = min + int(rnd() % uint32_t(max - min + 1));
  for (int i = 0; i < n; i++) s += kChars[rnd() % (sizeof kChars - 1)];
  return s;
}

// 1000 disks in no name order, 2000 subdirectories, names and dates at random,
// a third of the files with a comment.
void build() {
  const char* exts[] = {"TXT", "COM", "EXE", "DOC", "ARC", "BAS", "", "DAT"};
  for (int v = 0; v < kDisks; v++) {
    std::string n = word(3, 11);
    n.resize(11, ' ');
    cat.volumes[v] = newvolume(n);
    cat.nvolumes++;
    for (int s = 0; s < 2; s++) {
      cat.subdirnames[cat.nsubdirs] = platform::CoreText::make("\\" + word(2, 8));
      cat.subdirvolumes[cat.nsubdirs] = uint16_t(v);
      cat.nsubdirs++;
    }
    int nfiles = kFiles / kDisks + (v < kFiles % kDisks ? 1 : 0);
    for (int f = 0; f < nfiles; f++) {
      auto fr = newfile();
      std::string name = word(1, 8);
      std::memcpy(fr->name, name.data(), name.size());
      std::strcpy(fr->ext, exts[rnd() % 8]);
      fr->size = rnd() % 400000;
      fr->date = uint16_t((rnd() % 20) << 9 | (1 + rnd() % 12) << 5 | (1 + rnd() % 28));
      fr->time = uint16_t((rnd() % 24) << 11 | (rnd() % 60) << 5 | (rnd() % 30));
      fr->volume = uint16_t(v);
      fr->subdir = f % 3 == 0 ? 0 : uint16_t(cat.nsubdirs - 1 - f % 2);
      if (f % 3 == 1) fr->comment = platform::CoreText::make("comment " + word(5, 30));
      cat.order[cat.nfiles] = cat.nfiles;
      cat.files[cat.nfiles++] = std::move(fr);
    }
  }
}

// The same records as text lines: disk|subdirectory|name|ext|date and time.
std::string writelines() {
  char path[] = "/tmp/reports_bench.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) std::abort();
  std::FILE* f = fdopen(fd, "w");
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const FileRecord& r = *cat.files[i];
    std::fprintf(f, "%s|%s|%s|%s|%05u%05u\n", volumeof(r).name.c_str(), dirof(r).c_str(), r.name,
                 r.ext, r.date, r.time);
  }
  std::fclose(f);
  return path;
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
  platform::core().reset(64u << 20);
  config::setdefaults();
  config::cfg.maxfiles = config::cfg.maxdisks = config::cfg.maxsubdirs = kMaxLimit;
  allocarrays(kMaxLimit, kMaxLimit, kMaxLimit);
  build();
  std::string lines = writelines();
  QuietConsole con;
  platform::MemFiles files;
  platform::MemDrives drives;
  platform::Dos dos{con, files, drives};

  // The S option's dialog, answered.
  auto sortby = [&](const char* reply) {
    con.type(reply);
    if (reports::getsort(con) != console::Outcome::done) std::abort();
  };
  const std::string gnu = "LC_ALL=C sort -t'|' ";
  double floor = seconds([] {}, [] { run("true"); }, rounds);
  double s3412 = seconds([] {}, [&] { sortby("3,4,1,2\n"); }, rounds);
  double g3412 = seconds(
      [] {}, [&] { run(gnu + "-k1,1 -k2,2 -k3,3 -k4,4 " + lines + " >/dev/null"); }, rounds);
  double s6 = seconds([] {}, [&] { sortby("-6\n"); }, rounds);
  double g6 = seconds([] {}, [&] { run(gnu + "-k5,5r " + lines + " >/dev/null"); }, rounds);

  // F with the selection "1", "A*.T?T", over the current order.
  int listed = 0;
  double find = seconds([] {},
                        [&] {
                          con.type("1\nA*.T?T\n ");
                          reports::dirlist(dos, reports::ListMode::find);
                        },
                        rounds);
  for (uint16_t n = 0; n < cat.nfiles; n++) listed += reports::selfile(cat.order[n]) == 0;
  std::remove(lines.c_str());

  std::printf("%d files, median of %d rounds; GNU sort started through the shell (%.3f ms alone)\n",
              kFiles, rounds, floor * 1e3);
  std::printf("sort 3,4,1,2 %8.3f ms   GNU sort %8.3f ms\n", s3412 * 1e3, g3412 * 1e3);
  std::printf("sort -6      %8.3f ms   GNU sort %8.3f ms\n", s6 * 1e3, g6 * 1e3);
  std::printf("find A*.T?T  %8.3f ms   %.4f ms per thousand files, %d listed\n", find * 1e3,
              find * 1e3 / (kFiles / 1000.0), listed);
  return 0;
}
