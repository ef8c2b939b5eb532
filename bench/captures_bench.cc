// A 1.44M disk (16 files in folders) from its captures: a two-revolution SCP,
// an HFE and an 86F, each catalogued through fatdisk (decoded, mounted, every
// folder listed, free space) against the floor of reading the capture file
// from the page cache. Medians of the rounds; the targets are ratios of at
// most 2 (SCP) and 1.5 (HFE, 86F). Usage: captures_bench [rounds] (default 15)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "host/host.h"
#include "media/disk.h"
#include "testing/fluxencode.h"

namespace fs = std::filesystem;

namespace {

bool sh(const std::string& cmd) {
  return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

std::string slurp(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[1 << 16];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  ::close(fd);
  return out;
}

void spit(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Every folder listed and the free space asked for, as the A option does.
long catalogue(const std::string& path) {
  auto d = platform::fatdisk(path);
  if (!d->ready().ok) return -1;
  long n = 0;
  std::function<void(std::vector<std::string>)> walk = [&](std::vector<std::string> dirs) {
    auto es = d->list(dirs);
    if (!es) return;
    for (const platform::Entry& e : *es) {
      ++n;
      std::string name = platform::dotname(e.name);
      if ((e.attr & platform::kAttrDirectory) && name[0] != '.') {
        dirs.push_back(name);
        walk(dirs);
        dirs.pop_back();
      }
    }
  };
  walk({});
  d->diskfree();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  fs::path dir = fs::temp_directory_path() / ("captures_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string raw = (dir / "raw.img").string();
  std::string make = "cd '" + dir.string() +
                     "' && export MTOOLS_SKIP_CHECK=1 && mformat -C -f 1440 -v BENCH -i raw.img :: "
                     "&& mmd -i raw.img ::A ::B ::A/C";
  for (int i = 0; i < 16; ++i)
    make += " && head -c " + std::to_string(20000 + i * 3000) + " /dev/urandom > F" +
            std::to_string(i) + ".DAT && mcopy -i raw.img F" + std::to_string(i) + ".DAT ::" +
            (i % 3 == 0   ? ""
             : i % 3 == 1 ? "A/"
                          : "A/C/");
  if (!sh(make)) {
    std::fprintf(stderr, "captures_bench: mformat and mcopy are needed\n");
    return 1;
  }
  std::string image = slurp(raw);
  platform::testing::Geometry g;
  g.sectors = 18, g.rate = 500, g.gap3 = 84;
  platform::testing::Reading two;
  two.index = 12345;
  struct Capture {
    const char* name;
    std::string file;
    double target;
  } captures[] = {
      {"SCP, 2 revolutions", platform::testing::scpfile(image, g, two), 2.0},
      {"HFE", platform::testing::hfefile(image, g), 1.5},
      {"86F", platform::testing::f86file(image, g), 1.5},
  };
  long want = catalogue(raw);
  std::printf("%-20s %10s %12s %12s %8s %7s\n", "capture", "bytes", "floor ms", "catalogue ms",
              "ratio", "target");
  for (auto& c : captures) {
    std::string path = (dir / "capture").string();
    spit(path, c.file);
    if (catalogue(path) != want) {
      std::fprintf(stderr, "captures_bench: %s does not catalogue like the raw image\n", c.name);
      return 1;
    }
    size_t got = 0;
    double floor = seconds([] {}, [&] { got += slurp(path).size(); }, rounds);
    double full = seconds([] {}, [&] { got += size_t(catalogue(path)); }, rounds);
    std::printf("%-20s %10zu %12.2f %12.2f %8.2f %7.1f\n", c.name, c.file.size(), floor * 1e3,
                full * 1e3, full / floor, c.target);
  }
  fs::remove_all(dir);
  return 0;
}
