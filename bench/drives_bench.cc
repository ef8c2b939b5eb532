// Walks every file of 1000 floppy images through the drives, the way a
// catalogue scan does, and times it side by side with "mdir -/ -a" over the
// same images. Counts the bytes read per image against the bytes of one FAT
// plus the directories. Usage: drives_bench [images]   (default 1000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "media/disk.h"
#include "media/fat.h"
#include "testing/memsource.h"

namespace fs = std::filesystem;
using platform::FindData;

namespace {

bool sh(const std::string& cmd) {
  return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// One directory as the scan reads it: a search for files, then one for subdirectories.
void tavofl(platform::Drives& d, const std::string& path, long& files) {
  FindData f;
  if (auto s = d.findfirst(path + "*.*", 0, f)) do
      ++files;
    while (s->next(f));
  std::vector<std::string> subs;
  if (auto s = d.findfirst(path + "*.*", platform::kAttrDirectory, f)) do
      if ((f.attribute & platform::kAttrDirectory) && f.name[0] != '.') subs.push_back(f.name);
    while (s->next(f));
  for (const std::string& sub : subs) tavofl(d, path + sub + "\\", files);
}

// Bytes of one FAT copy plus every directory of an image.
uint64_t metadata(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  platform::Status st;
  auto v = platform::Volume::mount(platform::memsource(bytes), st, nullptr);
  const platform::Bpb& b = v->bpb();
  uint64_t total = uint64_t(b.sectorsperfat) * b.bytespersector + b.rootbytes;
  std::vector<std::vector<std::string>> todo{{}};
  while (!todo.empty()) {
    auto dirs = todo.back();
    todo.pop_back();
    auto entries = v->list(dirs);
    for (const platform::Entry& e : *entries) {
      if ((e.attr & 0x18) != 0x10 || e.name[0] == '.') continue;
      total += v->chain(e.cluster, 1 << 20, "").size() * b.clusterbytes;
      auto sub = dirs;
      sub.push_back(platform::dotname(e.name));
      todo.push_back(sub);
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  fs::path dir = fs::temp_directory_path() / ("drives_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string d = dir.string();

  // Twenty kinds of floppy, each copied to make up the count.
  const char* formats[] = {"360", "720", "1200", "1440"};
  const int kinds = 20;
  for (int k = 0; k < kinds; ++k) {
    std::string img = d + "/kind" + std::to_string(k) + ".img";
    std::string cmd = "cd " + d + " && mformat -C -f " + formats[k % 4] + " -v KIND" +
                      std::to_string(k) + " -i " + img + " :: && mmd -i " + img +
                      " ::/UTIL ::/GAMES ::/GAMES/ARCADE ::/DOCS";
    for (int i = 0; i < 8 + k * 3; ++i) {
      const char* where[] = {"", "UTIL/", "GAMES/", "GAMES/ARCADE/", "DOCS/"};
      cmd += " && head -c " + std::to_string(500 + 977 * i % 9000) +
             " /dev/urandom > f && mcopy -i " + img + " f ::/" + where[i % 5] + "FILE" +
             std::to_string(i) + ".DAT";
    }
    if (!sh(cmd)) {
      std::fprintf(stderr, "drives_bench: could not make the images (mtools missing?)\n");
      return 1;
    }
  }
  std::vector<std::string> images;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/disk%04d.img", i);
    fs::copy_file(d + "/kind" + std::to_string(i % kinds) + ".img", d + name);
    images.push_back(d + name);
  }
  uint64_t meta = 0;
  for (const std::string& img : images) meta += metadata(img);

  // The drives: one changer, a disk per A-option pass.
  auto drives = platform::mappeddrives([&](char l) -> std::optional<std::string> {
    if (l == 'A') return d + "/disk*.img";
    return std::nullopt;
  });
  uint64_t before = platform::fatbytesread();
  long files = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    drives->diskfreetoadd(1);
    drives->getlabel(1);
    tavofl(*drives, "A:\\", files);
  }
  auto t1 = std::chrono::steady_clock::now();
  uint64_t readbytes = platform::fatbytesread() - before;

  // mdir over the same images, one process per image as a shell loop would.
  for (const std::string& img : images)
    if (std::system(("mdir -/ -a -i " + img + " :: >/dev/null").c_str()) != 0) return 1;
  auto t2 = std::chrono::steady_clock::now();

  double ours = std::chrono::duration<double>(t1 - t0).count();
  double theirs = std::chrono::duration<double>(t2 - t1).count();
  std::printf("images:                      %d (%ld files walked)\n", count, files);
  std::printf("drives walk:                 %.3f s (%.3f ms per image)\n", ours,
              ours * 1000 / count);
  std::printf("mdir -/ -a loop:             %.3f s (%.3f ms per image)\n", theirs,
              theirs * 1000 / count);
  std::printf("speed-up:                    %.1fx\n", theirs / ours);
  std::printf("bytes read per image:        %.0f\n", double(readbytes) / count);
  std::printf("FAT + directories per image: %.0f\n", double(meta) / count);
  std::printf("read / metadata:             %.2f\n", double(readbytes) / double(meta));
  fs::remove_all(dir);
  return 0;
}
