// add: disks read on worker threads, each worker with its own drive and its
// own view of the shelf; one writer (this thread) stores them one transaction
// a disk, so a run killed at any moment leaves whole disks only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "dos/dostime.h"
#include "host/host.h"
#include "host/hostpaths.h"
#include "media/sectorimage.h"
#include "shelf/commands.h"
#include "shelf/disk.h"
#include "shelf/queue.h"
#include "shelf/store.h"
#include "shelf/writer.h"

namespace shelf {

namespace {

struct Job {
  std::string path;     // absolute
  bool folder = false;  // a folder read as a disk
  bool named = false;   // given on the command line: not being a disk is a failure
  uint64_t size = 0;    // bytes of the image, for the rate
};

struct Done {
  Job job;
  DiskResult result;
};

struct Options {
  unsigned jobs = 0;
  bool asdisk = false;
  std::vector<std::string> paths;
};

bool options(const std::vector<std::string>& args, Options& o) {
  bool rest = false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (rest || a.empty() || a[0] != '-' || a == "-") {
      o.paths.push_back(a);
    } else if (a == "--") {
      rest = true;
    } else if (a == "--as-disk") {
      o.asdisk = true;
    } else if (a == "-j" || (a.rfind("-j", 0) == 0 && a.size() > 2)) {
      std::string n = a.size() > 2 ? a.substr(2) : (i + 1 < args.size() ? args[++i] : "");
      char* end = nullptr;
      unsigned long v = std::strtoul(n.c_str(), &end, 10);
      if (n.empty() || *end || v == 0 || v > 1024) {
        complain("-j needs a number of threads from 1 to 1024");
        return false;
      }
      o.jobs = unsigned(v);
    } else {
      complain("add: unknown option " + a);
      return false;
    }
  }
  if (o.paths.empty()) {
    complain("usage: dornavik-shelf add [-j N] [--as-disk] PATH...");
    return false;
  }
  return true;
}

// A file that claims to be a disk image: a preservation format by its first
// bytes, or a raw image by its name. Not being readable is then worth a line.
bool imagelike(const std::string& path) {
  size_t dot = path.rfind('.'), slash = path.rfind('/');
  std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                        ? path.substr(dot)
                        : "";
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* e : {".img", ".ima", ".vfd", ".dsk", ".flp", ".imd", ".td0", ".cqm", ".cfi"})
    if (ext == e) return true;
  std::string head = platform::readstart(path, 4);
  return platform::imageformat(reinterpret_cast<const uint8_t*>(head.data()), head.size(), path)
      .has_value();
}

struct Counts {
  std::atomic<uint64_t> queued{0};  // disks to read
  std::atomic<bool> listed{false};  // every path has been looked through
  std::atomic<uint64_t> failed{0};  // paths that could not be read, named on stderr
  uint64_t written = 0, same = 0, others = 0, files = 0, bytes = 0, done = 0, read = 0;
};

// Puts the disks the paths name into jobs: images and devices as they are,
// folders searched through (their own entries in name order, subfolders
// after), or each taken as one disk with --as-disk.
class Lister {
 public:
  Lister(Queue<Job>& jobs, Counts& counts) : jobs_(jobs), counts_(counts) {}

  void path(const std::string& given, bool asdisk) {
    std::string abs = platform::absolutepath(given);
    platform::PathInfo info = platform::pathinfo(abs);
    switch (info.kind) {
      case platform::PathKind::missing:
        fail(given, "does not exist");
        break;
      case platform::PathKind::unreadable:
        fail(given, "cannot be read: " + info.problem);
        break;
      case platform::PathKind::folder:
        if (asdisk)
          put({abs, true, true, 0});
        else
          folder(abs);
        break;
      case platform::PathKind::file:
      case platform::PathKind::device:
        put({abs, false, true, info.size});
        break;
      case platform::PathKind::other:
        fail(given, "is neither a disk image, a device nor a folder");
        break;
    }
  }

 private:
  void folder(const std::string& dir) {
    std::vector<std::string> names;
    std::string why;
    if (!platform::folderentries(dir, names, why)) {
      fail(dir, "cannot be read: " + why);
      return;
    }
    std::vector<std::string> subfolders;
    for (const std::string& n : names) {
      std::string p = dir + "/" + n;
      platform::PathInfo info = platform::pathinfo(p);
      // A link to a folder is not followed: it could lead round in a circle.
      // Pipes, sockets and dangling links hold nothing to read.
      if (info.kind == platform::PathKind::folder && !info.link)
        subfolders.push_back(p);
      else if (info.kind == platform::PathKind::file || info.kind == platform::PathKind::device)
        put({p, false, false, info.size});
    }
    for (const std::string& s : subfolders) folder(s);
  }

  void put(Job j) {
    counts_.queued++;
    jobs_.put(std::move(j));
  }

  void fail(const std::string& path, const std::string& why) {
    complain(path + " " + why);
    counts_.failed++;
  }

  Queue<Job>& jobs_;
  Counts& counts_;
};

std::string megabytes(uint64_t bytes) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f MB", double(bytes) / 1e6);
  return b;
}

class Progress {
 public:
  explicit Progress(bool on) : on_(on), start_(std::chrono::steady_clock::now()) {}
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void show(const Counts& c, bool force = false) {
    if (!on_) return;
    double t = seconds();
    if (!force && t - shown_ < 0.2) return;
    shown_ = t;
    uint64_t total = c.queued.load();
    bool all = c.listed.load();
    std::string left = "--:--";
    if (all && c.done > 0 && total >= c.done) {
      long s = long(t / double(c.done) * double(total - c.done) + 0.5);
      char b[32];
      std::snprintf(b, sizeof b, "%ld:%02ld", s / 60, s % 60);
      left = b;
    }
    std::fprintf(stderr, "\r\033[K%llu of %llu%s disks, %llu files, %.1f MB/s, %s left",
                 (unsigned long long)c.done, (unsigned long long)total, all ? "" : "+",
                 (unsigned long long)c.files, t > 0 ? double(c.read) / 1e6 / t : 0.0, left.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }
  void clear() {
    if (drawn_) std::fprintf(stderr, "\r\033[K");
    drawn_ = false;
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point start_;
  double shown_ = -1;
  bool drawn_ = false;
};

}  // namespace

int runadd(const Invocation& inv) {
  Options o;
  if (!options(inv.args, o)) return kNothingDone;
  std::string problem;
  std::string path = shelfpath(inv.shelf, problem);
  if (path.empty()) {
    complain(problem);
    return kNothingDone;
  }
  auto store = Store::open(path, Access::write, problem);
  if (!store) {
    complain(problem);
    return kNothingDone;
  }
  // Once, before any thread reads a time: it may set TZ.
  platform::holdtimezone();
  unsigned n = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  Writer writer(*store);
  int64_t run = 0;
  {
    Statement s(*store, "INSERT INTO adds (started) VALUES (?1)");
    if (!s.bind(1, int64_t(std::time(nullptr))).run()) {
      complain("shelf " + path + " cannot be written: " + store->error());
      return kNothingDone;
    }
    run = sqlite3_last_insert_rowid(store->db());
  }

  Counts counts;
  Queue<Job> jobs(4 * size_t(n));
  Queue<Done> done(2 * size_t(n));
  std::thread lister([&] {
    Lister l(jobs, counts);
    for (const std::string& p : o.paths) l.path(p, o.asdisk);
    counts.listed = true;
    jobs.close();
  });
  std::atomic<unsigned> working{n};
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < n; i++) {
    workers.emplace_back([&] {
      // Each worker asks the shelf through a connection of its own.
      std::string why;
      auto view = Store::open(path, Access::read, why);
      std::unique_ptr<Statement> ask;
      if (view)
        ask = std::make_unique<Statement>(*view, "SELECT image_sha1 FROM disk WHERE image = ?1");
      auto known = [&](const std::string& image) -> std::optional<std::string> {
        if (!ask) return std::nullopt;
        ask->reset();
        ask->bind(1, image);
        std::optional<std::string> out;
        if (ask->step() == SQLITE_ROW && !ask->null(0)) out = ask->blob(0);
        ask->reset();
        return out;
      };
      while (auto j = jobs.take()) {
        DiskResult r = readdisk(j->path, j->folder, known);
        done.put({std::move(*j), std::move(r)});
      }
      if (--working == 0) done.close();
    });
  }

  Progress progress(platform::errorterminal());
  while (auto d = done.take()) {
    const Job& j = d->job;
    DiskResult& r = d->result;
    counts.done++;
    counts.read += j.size;
    auto say = [&](const std::string& line) {
      progress.clear();
      complain(line);
      counts.failed++;
    };
    switch (r.outcome) {
      case Outcome::read:
        if (writer.put(r.row, problem)) {
          if (!r.row.damage.empty()) {
            // Stored all the same, with every note; the user hears of the first.
            progress.clear();
            size_t more = r.row.damage.size() - 1;
            complain(j.path + " is damaged: " + r.row.damage.front() +
                     (more ? " (" + std::to_string(more) + " more on the shelf)" : ""));
          }
          counts.written++;
          counts.files += r.row.files.size();
          counts.bytes += r.row.bytes;
        } else {
          say(j.path + " " + problem);
        }
        break;
      case Outcome::same:
        counts.same++;
        break;
      case Outcome::notdisk:
        if (j.named || imagelike(j.path))
          say(j.path + " " + r.problem);
        else
          counts.others++;
        break;
      case Outcome::failed:
        say(j.path + " " + r.problem);
        break;
    }
    progress.show(counts);
  }
  lister.join();
  for (std::thread& t : workers) t.join();
  progress.clear();

  {
    Statement s(*store,
                "UPDATE adds SET finished = ?2, disks = ?3, skipped = ?4, failed = ?5, files = ?6, "
                "bytes = ?7 WHERE id = ?1");
    s.bind(1, run).bind(2, int64_t(std::time(nullptr))).bind(3, int64_t(counts.written));
    s.bind(4, int64_t(counts.same)).bind(5, int64_t(counts.failed.load()));
    s.bind(6, int64_t(counts.files)).bind(7, int64_t(counts.bytes));
    s.run();
  }
  std::printf(
      "%llu disks added (%llu files, %s), %llu already on the shelf, %llu other files "
      "skipped, %llu failed, %.1f s\n",
      (unsigned long long)counts.written, (unsigned long long)counts.files,
      megabytes(counts.bytes).c_str(), (unsigned long long)counts.same,
      (unsigned long long)counts.others, (unsigned long long)counts.failed.load(),
      progress.seconds());
  uint64_t failed = counts.failed.load();
  if (failed == 0) return kAllDone;
  return counts.written + counts.same + counts.others == 0 ? kNothingDone : kSomeFailed;
}

}  // namespace shelf
