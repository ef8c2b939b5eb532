// The drives as TAVO_A .. TAVO_Z map them: each letter holds one disk, or a
// list of disks that forms a changer; an unreadable disk asks "Retry".
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "dos/console.h"
#include "dos/dosname.h"
#include "dos/system.h"
#include "host/host.h"
#include "host/hostio.h"
#include "media/captures.h"
#include "media/disk.h"

namespace platform {

namespace {

bool hasglob(const std::string& s) {
  return s.find_first_of("*?[") != std::string::npos;
}

// The paths a TAVO_X value names: ":"-separated, each glob expanded and sorted.
std::vector<std::string> expand(const std::string& spec) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= spec.size()) {
    size_t end = spec.find(':', start);
    if (end == std::string::npos) end = spec.size();
    std::string part = spec.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (!hasglob(part)) {
      out.push_back(part);
      continue;
    }
    glob_t g{};
    std::vector<std::string> found;
    if (::glob(part.c_str(), 0, nullptr, &g) == 0)
      for (size_t i = 0; i < g.gl_pathc; ++i) found.push_back(g.gl_pathv[i]);
    ::globfree(&g);
    std::sort(found.begin(), found.end());
    // The streams of one KryoFlux capture are one disk: their folder.
    for (const std::string& f : found) {
      size_t slash = f.rfind('/');
      std::string folder = slash == std::string::npos ? "." : f.substr(0, slash);
      uint32_t cyl, head;
      if (!streamname(f.substr(slash + 1), cyl, head))
        out.push_back(f);
      else if (out.empty() || out.back() != folder)
        out.push_back(folder);
    }
  }
  return out;
}

// A path taken literally inside a glob pattern.
std::string globquote(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string extension(const std::string& path) {
  size_t slash = path.rfind('/'), dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

bool imageextension(const std::string& ext) {
  std::string e;
  for (char c : ext) e += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* known : {"img", "ima", "vfd", "dsk", "flp", "imd", "td0", "cqm", "cfi"})
    if (e == known) return true;
  return false;
}

class HostDrives : public DosDrives {
 public:
  explicit HostDrives(const std::function<std::optional<std::string>(char)>& mapping) {
    for (int i = 0; i < 26; ++i) {
      Slot& s = slots_[i];
      auto v = mapping(char('A' + i));
      if (!v) continue;
      s.mapped = true;
      s.spec = *v;
      s.paths = expand(s.spec);
      s.seen.insert(s.paths.begin(), s.paths.end());
      s.changer = s.paths.size() > 1;
    }
  }

  DiskFree diskfreetoadd(int drive, AddTurn* turn) override {
    if (turn) *turn = AddTurn::disk;
    Slot* s = slot(drive);
    if (!s) {
      if (warn && drive >= 1 && drive <= 26) {
        std::string var = std::string("TAVO_") + char('A' + drive - 1);
        warn(prefix(drive) + "is not mapped: set " + var + ", for example " + var +
             "='/floppies/*.img'");
      }
      return {};
    }
    if (!s->changer) {
      DiskFree d = DosDrives::diskfree(drive);
      // Disks that came in while Retry was asked make a changer of it: the
      // one just read counts as read.
      if (s->changer && s->current < s->paths.size()) s->added = s->current + 1;
      return d;
    }
    // The A option takes the disks from the box in order, whatever the viewer
    // put in meanwhile; disks added to the box since are taken in at its end.
    if (s->added >= s->paths.size()) rescan(*s);
    putat(*s, s->added);
    if (s->current >= s->paths.size()) {
      if (warn) warn(prefix(drive) + "every disk of " + s->spec + " has been read");
      if (turn) *turn = AddTurn::done;
      return {};
    }
    ++s->added;
    // A file of the changer that is no disk is told and passed over.
    quiet_ = true;
    DiskFree d = DosDrives::diskfree(drive);
    quiet_ = false;
    if (d.sectorspercluster == 0xFFFF && turn) *turn = AddTurn::skip;
    return d;
  }

  bool putin(int drive, std::string_view label11) override {
    Slot* s = slot(drive);
    if (!s || !s->changer) return false;
    if (s->current < s->paths.size() && labelof(*s, s->paths[s->current]) == label11) return true;
    for (size_t i = 0; i < s->paths.size(); ++i)
      if (labelof(*s, s->paths[i]) == label11) {
        putat(*s, i);
        return true;
      }
    return false;
  }

  std::optional<std::string> hostdir(int drive) override {
    Slot* s = slot(drive);
    if (!s || s->current >= s->paths.size()) return std::nullopt;
    struct stat st;
    const std::string& path = s->paths[s->current];
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return path;
  }

 private:
  // An image's label and the status of its file when it was read.
  struct Known {
    struct stat st;
    std::optional<std::string> label;
  };

  struct Slot {
    bool mapped = false;             // TAVO_X is set
    std::string spec;                // its value
    std::vector<std::string> paths;  // the disks, in order
    std::set<std::string> seen;      // every path taken in so far
    bool changer = false;            // more than one disk
    size_t current = 0;              // the disk in the drive; paths.size(): empty
    size_t added = 0;                // disks the A option has read, in order
    std::unique_ptr<Disk> disk;      // the medium of the current disk, once looked at
    bool checked = false;            // disk was found ready after key keysat was read
    uint64_t keysat = 0;
    std::set<std::string> hinted;         // folders already looked at for disk images
    std::map<std::string, Known> labels;  // each image's label, as last looked at
  };

  // The label of an image of the changer, read once while its file is
  // unchanged. A folder's label file may change without the folder, and a
  // device's medium without the device: those are read each time.
  static std::optional<std::string> labelof(Slot& s, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    auto it = s.labels.find(path);
    if (it != s.labels.end() && S_ISREG(st.st_mode) && samefile(it->second.st, st))
      return it->second.label;
    // Looked at quietly: the damage of a disk nobody asked for is no news.
    auto disk = S_ISDIR(st.st_mode) ? hostdirdisk(path) : fatdisk(path, &st);
    std::optional<std::string> label;
    if (disk->ready().ok) label = shownlabel(*disk);
    s.labels[path] = {st, label};
    return label;
  }

  // Puts disk i in the drive (paths.size(): none).
  static void putat(Slot& s, size_t i) {
    i = std::min(i, s.paths.size());
    if (i == s.current) return;
    s.current = i;
    s.disk.reset();
    s.checked = false;
  }

  // A folder that holds nothing but disk images was most likely meant as a
  // changer: say once how to map it so.
  void imagehint(int drive, const std::string& dir) {
    if (!warn) return;
    std::vector<std::string> found;
    glob_t g{};
    if (::glob((globquote(dir) + "/*").c_str(), 0, nullptr, &g) == 0)
      for (size_t i = 0; i < g.gl_pathc; ++i) found.push_back(g.gl_pathv[i]);
    ::globfree(&g);
    if (found.empty()) return;
    std::string ext;
    for (const std::string& f : found) {
      struct stat st;
      std::string e = extension(f);
      if (::stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !imageextension(e)) return;
      ext = ext.empty() || ext == e ? e : "*";
    }
    // The example works when typed: the folder's glob characters escaped, and
    // its quotes closed and opened again around a quoted one.
    std::string quoted;
    for (char c : globquote(dir) + "/*." + ext) quoted += c == '\'' ? "'\\''" : std::string(1, c);
    std::string var = std::string("TAVO_") + char('A' + drive - 1);
    warn(prefix(drive) + dir + " holds only disk images, read here as plain files; " +
         "to read them as disks one after another: " + var + "='" + quoted + "'");
  }

  Slot* slot(int drive) {
    if (drive < 1 || drive > 26 || !slots_[drive - 1].mapped) return nullptr;
    return &slots_[drive - 1];
  }

  std::string prefix(int drive) { return std::string("Drive ") + char('A' + drive - 1) + ": "; }

  void written(int drive) override {
    slots_[drive - 1].checked = false;  // the medium has changed: read it afresh
  }

  std::string where(int drive) override {
    return prefix(drive) + slots_[drive - 1].paths[slots_[drive - 1].current];
  }

  // The disk in the drive, ready to read; asks to retry while it is not.
  Disk* ready(int drive) override {
    Slot* s = slot(drive);
    if (!s) return nullptr;
    for (;;) {
      std::string problem;
      if (s->current >= s->paths.size()) {
        if (s->spec.empty())
          problem = std::string("TAVO_") + char('A' + drive - 1) + " is empty";
        else if (s->paths.empty())
          problem = "nothing matches " + s->spec;
        else
          problem = "every disk of " + s->spec + " has been read";
      } else {
        const std::string& path = s->paths[s->current];
        if (!s->disk) {
          struct stat st;
          bool known = ::stat(path.c_str(), &st) == 0, dir = known && S_ISDIR(st.st_mode);
          s->disk =
              dir && !streamfolder(path) ? hostdirdisk(path) : fatdisk(path, known ? &st : nullptr);
          s->disk->warn = [this, drive, path](const std::string& p) {
            if (warn) warn(prefix(drive) + path + ": " + p);
          };
        }
        // Nobody can have changed the medium for DOS before the next key: a
        // disk found ready is not looked at again until then.
        if (s->checked && s->keysat == keysread()) return s->disk.get();
        Status st = s->disk->ready();
        if (st.ok) {
          s->checked = true;
          s->keysat = keysread();
          if (s->disk->hostroot() == path && s->hinted.insert(path).second) imagehint(drive, path);
          return s->disk.get();
        }
        s->checked = false;
        problem = path + " " + st.problem;
      }
      std::string line = prefix(drive) + problem;
      if (!askretry || quiet_) {
        if (warn) warn(line);
        return nullptr;
      }
      if (!askretry(line)) return nullptr;
      s->disk.reset();  // look at the path afresh: it may have become something else
      s->checked = false;
      if (s->current >= s->paths.size()) rescan(*s);
    }
  }

  // An empty drive takes in disks that have appeared since.
  void rescan(Slot& s) {
    for (const std::string& p : expand(s.spec))
      if (s.seen.insert(p).second) s.paths.push_back(p);
    s.changer = s.paths.size() > 1;
  }

  Slot slots_[26];
  bool quiet_ = false;  // a failure is told without the Retry question
};

}  // namespace

std::unique_ptr<Drives> mappeddrives(
    const std::function<std::optional<std::string>(char letter)>& mapping) {
  return std::make_unique<HostDrives>(mapping);
}

std::unique_ptr<Drives> hostdrives() {
  return mappeddrives([](char letter) -> std::optional<std::string> {
    std::string name = std::string("TAVO_") + letter;
    if (auto v = envvar(name.c_str())) return v;
    struct stat st;
    if (letter == 'A' && ::stat("/dev/fd0", &st) == 0 && S_ISBLK(st.st_mode))
      return std::string("/dev/fd0");
    return std::nullopt;
  });
}

}  // namespace platform
