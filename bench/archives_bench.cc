// Archive members at catalogue time. (1) A 1.44M disk of 100 ZIP files of 20
// members each: the bytes the reader asks of the drive's InStream per archive,
// and the image sectors behind them, against that archive's end records and
// central directory.
// (2) A 1.44M disk full of ZIP, LZH and ARJ archives catalogued against the same
// disk with the archives' files unpacked. Usage: archives_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "dos/coding.h"
#include "dos/files.h"
#include "host/host.h"
#include "media/disk.h"
#include "media/fat.h"
#include "scan/archive.h"
#include "scan/filedirx.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace fs = std::filesystem;

namespace {

bool sh(const std::string& cmd) {
  return std::system(("MTOOLS_SKIP_CHECK=1 " + cmd + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readall(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The bytes of a ZIP (without a comment) that a reader needs: the central
// directory and the end record after it.
uint64_t zipheaders(const std::string& z) {
  const auto* end = reinterpret_cast<const unsigned char*>(z.data() + z.size() - 22);
  return platform::get32(end + 12) + 22;
}

// Counts the bytes a reader takes from the file.
class Counted : public platform::InStream {
 public:
  Counted(platform::InStream& in, uint64_t& count) : in_(in), count_(count) {}
  int getc() override {
    int c = in_.getc();
    count_ += c >= 0;
    return c;
  }
  size_t read(void* buf, size_t n) override {
    size_t k = in_.read(buf, n);
    count_ += k;
    return k;
  }
  bool skip(uint32_t n) override { return in_.skip(n); }
  bool seek(uint64_t pos) override { return in_.seek(pos); }
  uint64_t size() override { return in_.size(); }

 private:
  platform::InStream& in_;
  uint64_t& count_;
};

struct Result {
  uint64_t bytes = 0;
  double seconds = 0;
  uint16_t files = 0;
};

// Catalogues drive A (the image) once with the .ARC switch as given.
Result walkdisk(const std::string& image, bool members) {
  auto drives = platform::mappeddrives([image](char l) -> std::optional<std::string> {
    if (l == 'A') return image;
    return std::nullopt;
  });
  platform::ScriptConsole con;
  platform::MemFiles files;
  platform::Dos dos{con, files, *drives};
  config::cfg.arc = members ? 1 : 0;
  catalogue::cat.cursubdir = 0;
  uint64_t before = platform::fatbytesread();
  auto start = std::chrono::steady_clock::now();
  scan::tavofl(dos, "A:\\");
  Result r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.bytes = platform::fatbytesread() - before;
  r.files = catalogue::cat.nfiles;
  platform::ScriptConsole quiet;
  catalogue::freecat(quiet);
  catalogue::makeroot();
  return r;
}

// The two disks catalogued in turn, rounds times each: the median times.
std::pair<Result, Result> alternating(const std::string& a, const std::string& b, int rounds) {
  std::vector<Result> ra, rb;
  for (int i = 0; i < rounds; i++) {
    ra.push_back(walkdisk(a, true));
    rb.push_back(walkdisk(b, true));
  }
  auto median = [](std::vector<Result>& r) {
    std::sort(r.begin(), r.end(),
              [](const Result& x, const Result& y) { return x.seconds < y.seconds; });
    return r[r.size() / 2];
  };
  return {median(ra), median(rb)};
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  std::string work = (fs::temp_directory_path() / "dornavik-archives-bench").string();
  fs::remove_all(work);
  fs::create_directories(work + "/src");
  config::cfg.maxfiles = 8000;
  config::cfg.maxdisks = 10;
  config::cfg.maxsubdirs = 100;
  catalogue::allocarrays(8000, 10, 100);

  // (1) 100 ZIP files of 20 text members each.
  std::string img = work + "/zips.img";
  if (!sh("mformat -C -f 1440 -i " + img + " ::")) return std::perror("mformat"), 1;
  uint64_t headers = 0;
  for (int z = 0; z < 100; z++) {
    std::string dir = work + "/src/z" + std::to_string(z);
    fs::create_directories(dir);
    for (int m = 0; m < 20; m++) {
      std::ofstream f(dir + "/MEMBER" + std::to_string(m) + ".TXT");
      for (int l = 0; l < 10 + (z * 7 + m * 13) % 30; l++) f << "line " << l << " of " << m << "\n";
    }
    std::string zip = work + "/A" + std::to_string(z) + ".ZIP";
    sh("cd " + dir + " && zip -q -9 " + zip + " *");
    headers += zipheaders(readall(zip));
    sh("mcopy -i " + img + " " + zip + " ::");
  }
  Result off = walkdisk(img, false), on = walkdisk(img, true);
  // What opening the archives costs by itself: the drive layer's path lookup.
  uint64_t opening = 0;
  {
    auto drives = platform::mappeddrives([img](char l) -> std::optional<std::string> {
      if (l == 'A') return img;
      return std::nullopt;
    });
    uint64_t before = platform::fatbytesread();
    for (int z = 0; z < 100; z++) drives->open("A:\\A" + std::to_string(z) + ".ZIP");
    opening = platform::fatbytesread() - before;
  }
  // What the reader asks of the files themselves.
  uint64_t asked = 0;
  {
    auto drives = platform::mappeddrives([img](char l) -> std::optional<std::string> {
      if (l == 'A') return img;
      return std::nullopt;
    });
    for (int z = 0; z < 100; z++) {
      auto in = drives->open("A:\\A" + std::to_string(z) + ".ZIP");
      Counted counted(*in, asked);
      scan::listarchive(scan::ArchiveKind::zip, counted);
    }
  }
  std::printf("100 ZIP files of 20 members: %u records\n", on.files);
  std::printf("  bytes the reader takes from each file: %.0f\n", double(asked) / 100);
  std::printf("  bytes read for members per archive: %.0f (image sectors, directory reads aside)\n",
              double(on.bytes - off.bytes) / 100);
  std::printf("  of which opening the file (the path lookup): %.0f\n", double(opening) / 100);
  std::printf("  bytes of end record and central directory per archive: %.0f\n",
              double(headers) / 100);
  std::printf("  ratio of the bytes taken: %.3f (target: at most 1.1)\n",
              double(asked) / double(headers));
  std::printf("  ratio of the image sectors: %.2f (without the lookup: %.2f)\n",
              double(on.bytes - off.bytes) / double(headers),
              double(on.bytes - off.bytes - opening) / double(headers));

  // (2) Disks full of archives (of one kind, then mixed) against the same files unpacked.
  static const char* const kinds[] = {"ZIP", "LZH", "ARJ", "mixed"};
  for (int k = 0; k < 4; k++) {
    std::string packed = work + "/packed.img", loose = work + "/loose.img";
    fs::remove(packed);
    fs::remove(loose);
    sh("mformat -C -f 1440 -i " + packed + " ::");
    sh("mformat -C -f 1440 -i " + loose + " ::");
    for (int a = 0;; a++) {
      std::string dir = work + "/src/p" + std::to_string(a);
      fs::remove_all(dir);
      fs::create_directories(dir);
      for (int m = 0; m < 15; m++) {
        std::ofstream f(dir + "/F" + std::to_string(m) + ".DAT");
        for (int l = 0; l < 50 + (a * 11 + m * 17) % 400; l++) f << "record " << l * a << "\n";
      }
      std::string kind = k < 3 ? kinds[k] : kinds[a % 3];
      std::string file = work + "/P" + std::to_string(a) + "." + kind;
      fs::remove(file);
      if (kind == "ZIP") sh("cd " + dir + " && zip -q -9 " + file + " *");
      if (kind == "LZH") sh("cd " + dir + " && lha a " + file + " *");
      if (kind == "ARJ") sh("cd " + dir + " && arj a " + file + " '*'");
      if (!sh("mcopy -i " + packed + " " + file + " ::")) break;  // the disk is full
      std::string sub = "D" + std::to_string(a);
      if (!sh("mmd -i " + loose + " ::" + sub) ||
          !sh("mcopy -i " + loose + " " + dir + "/* ::" + sub))
        break;
    }
    auto [archives, unpacked] = alternating(packed, loose, rounds);
    std::printf("1.44M disk of %s archives: %u records in %.2f ms (%.0f KB read)\n", kinds[k],
                archives.files, archives.seconds * 1e3, archives.bytes / 1024.0);
    std::printf("  the same files unpacked: %u records in %.2f ms (%.0f KB read)\n", unpacked.files,
                unpacked.seconds * 1e3, unpacked.bytes / 1024.0);
    std::printf("  time ratio: %.2f%s\n", archives.seconds / unpacked.seconds,
                k < 2 ? " (target: at most 1.5)" : "");
  }
  fs::remove_all(work);
  return 0;
}
