// A host directory as a disk: entries listed in name order with 8.3 names,
// "." and ".." first in subdirectories, space from statvfs, and a label only
// when the root holds the label file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <optional>
#include <set>

#include "dos/cp437.h"
#include "dos/dostime.h"
#include "host/host.h"
#include "host/hostio.h"
#include "media/disk.h"

namespace platform {

namespace {

struct HostEntry {
  std::string host;  // name in the host directory
  Name11 name;       // its 8.3 name
  struct stat st;    // what it is (symbolic links followed)
  // host as code page 437 text in capitals, made at the first look-up by name
  // and kept with the listing: a walk finds each folder by its name.
  mutable std::optional<std::string> folded;
};

std::string folded(std::string_view name, bool utf8);

// A directory's entries, and what could not be taken in.
struct HostList {
  std::vector<HostEntry> entries;    // files and directories sorted by host name, then any others
  std::vector<std::string> leftout;  // links left out: host name and why
  int error = 0;                     // errno when the directory could not be read
};

// The entries a DOS program would see. With realroot (a drive's folder, links
// resolved), a link is taken only when it leads inside that folder and not to
// the directory holding it or one above: the drive holds nothing else. Without
// full, only the links are looked at: what the others are comes from the
// listing itself, and their sizes and dates are left out. self, when given,
// gets the directory's own status (an st_mode of 0 when it does not exist).
// A drive's walk sees files and folders only; a typed name (anykind) may
// also stand for a FIFO or a device, which must not get a file beside it.
HostList hostlist(const std::string& dir, bool root, const std::string* realroot = nullptr,
                  bool full = true, struct stat* self = nullptr, bool anykind = false) {
  HostList out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    out.error = errno;
    if (self && ::stat(dir.c_str(), self) != 0) self->st_mode = 0;
    return out;
  }
  const int fd = ::dirfd(d);
  if (self && ::fstat(fd, self) != 0) self->st_mode = 0;
  // Without search permission the names can be listed but nothing they name
  // can be looked at or opened: the folder cannot be read either.
  if (::faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
    out.error = errno;
    ::closedir(d);
    return out;
  }
  std::string realdir;  // looked up for the first link only
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (!std::strcmp(n, ".") || !std::strcmp(n, "..") || (root && !std::strcmp(n, kLabelFile)))
      continue;
    HostEntry h;
    h.host = n;
    bool link = e->d_type == DT_LNK;
    if (e->d_type == DT_UNKNOWN || (full && !link)) {
      if (::fstatat(fd, n, &h.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      link = S_ISLNK(h.st.st_mode);
    } else if (!link) {
      h.st.st_mode = e->d_type == DT_DIR ? S_IFDIR : e->d_type == DT_REG ? S_IFREG : 0;
    }
    if (link && ::fstatat(fd, n, &h.st, 0) != 0) continue;  // leads nowhere
    if (!anykind && !S_ISREG(h.st.st_mode) && !S_ISDIR(h.st.st_mode)) continue;
    if (link && realroot) {
      std::string target = realof(dir + "/" + n);
      if (target.empty()) continue;
      if (target != *realroot && !within(target, *realroot)) {
        out.leftout.push_back(h.host + " leads outside the drive's folder");
        continue;
      }
      if (realdir.empty()) realdir = realof(dir);
      if (S_ISDIR(h.st.st_mode) && (target == realdir || within(realdir, target))) {
        out.leftout.push_back(h.host + " leads back to a directory above it");
        continue;
      }
    }
    out.entries.push_back(std::move(h));
  }
  ::closedir(d);
  std::sort(out.entries.begin(), out.entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.host < b.host; });
  std::sort(out.leftout.begin(), out.leftout.end());
  // Files and folders get the short names the walk gives them; a FIFO or a
  // device comes after them, so a short name both have is the walk's.
  auto others = std::stable_partition(
      out.entries.begin(), out.entries.end(),
      [](const HostEntry& h) { return S_ISREG(h.st.st_mode) || S_ISDIR(h.st.st_mode); });
  auto name = [](auto from, auto to) {
    std::vector<std::string> names;
    for (auto it = from; it != to; ++it) names.push_back(it->host);
    std::vector<Name11> shorts = shortnames(names);
    for (size_t i = 0; from != to; ++from, ++i) from->name = shorts[i];
  };
  name(out.entries.begin(), others);
  name(others, out.entries.end());
  return out;
}

// A name whatever its case, as the code page 437 text it stands for; a
// character that page lacks matches nothing typed.
std::string folded(std::string_view name, bool utf8) {
  return cp437upper(utf8 ? utf8tocp437(name, '\0') : std::string(name));
}

// The entry a DOS name (code page 437, as typed or as a short name) stands for.
const HostEntry* find(const std::vector<HostEntry>& list, std::string_view component) {
  std::string want = hostname(component);
  for (const HostEntry& h : list)
    if (h.host == want) return &h;
  std::string key = folded(component, false);
  bool utf8 = utf8host();
  for (const HostEntry& h : list) {
    if (!h.folded) h.folded = folded(h.host, utf8);
    if (*h.folded == key) return &h;
  }
  if (auto n = exactname(component)) {
    for (char& c : *n) c = char(cp437upper(static_cast<unsigned char>(c)));
    for (const HostEntry& h : list)
      if (h.name == *n) return &h;
  }
  return nullptr;
}

Entry entryfor(const Name11& name, const struct stat& st, const std::string& host) {
  Entry e;
  e.name = name;
  e.attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!host.empty() && host[0] == '.') e.attr |= kAttrHidden;
  if (!(st.st_mode & S_IWUSR)) e.attr |= kAttrReadOnly;
  e.size = S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  packtime(st.st_mtim.tv_sec, e.date, e.time);
  return e;
}

Name11 dots(const char* d) {
  Name11 n;
  n.fill(' ');
  for (size_t i = 0; d[i]; ++i) n[i] = d[i];
  return n;
}

class HostDirDisk : public Disk {
 public:
  explicit HostDirDisk(std::string root) : root_(std::move(root)) {}

  Status ready() override {
    struct stat st;
    if (::stat(root_.c_str(), &st) != 0) return Status::fail("does not exist");
    if (!S_ISDIR(st.st_mode)) return Status::fail("is no longer a directory");
    if (::access(root_.c_str(), R_OK | X_OK) != 0) return Status::fail("cannot be read");
    realroot_ = realof(root_);
    listed_.clear();
    return {};
  }

  DiskFree diskfree() override {
    warned_.clear();  // each read of the disk tells what it leaves out once
    struct statvfs v;
    if (::statvfs(root_.c_str(), &v) != 0) return {};
    // 512-byte sectors; clusters grow up to 32K so the counts fit 16 bits, as on
    // a FAT16 disk, which caps what is reported at 2 GB.
    uint64_t total = uint64_t(v.f_blocks) * v.f_frsize, avail = uint64_t(v.f_bavail) * v.f_frsize;
    uint64_t spc = 1;
    while (total / (512 * spc) > 0xFFFF && spc < 64) spc *= 2;
    DiskFree d;
    d.sectorspercluster = uint16_t(spc);
    d.bytespersector = 512;
    d.totalclusters = uint16_t(std::min<uint64_t>(total / (512 * spc), 0xFFFF));
    d.freeclusters = uint16_t(std::min<uint64_t>(avail / (512 * spc), d.totalclusters));
    return d;
  }

  std::optional<std::vector<Entry>> list(const std::vector<std::string>& dirs) override {
    std::vector<std::string> path;
    if (!resolve(dirs, path)) return std::nullopt;
    std::vector<Entry> out;
    std::vector<struct stat> up;
    for (size_t i = 0; i <= path.size(); ++i) {
      const Listing& l = listing({path.begin(), path.begin() + i}, i == path.size());
      if (l.self.st_mode == 0) return std::nullopt;
      up.push_back(l.self);
    }
    if (path.empty()) {
      if (auto l = label()) out.push_back(*l);
    } else {
      // MKDIR wrote both dot entries at once: ".." carries the directory's own date.
      out.push_back(entryfor(dots("."), up.back(), ""));
      out.push_back(entryfor(dots(".."), up.back(), ""));
    }
    const HostList& here = listing(path, true).list;
    auto where = [&] { return dospath(path); };
    if (here.error)
      say((path.empty() ? "\\" : where()) + " cannot be read (" + std::strerror(here.error) +
          "); what it holds is left out");
    for (const std::string& why : here.leftout)
      say(where() + "\\" + utf8tocp437(why) + "; it is left out");
    for (const HostEntry& h : here.entries) {
      if (S_ISDIR(h.st.st_mode) && std::any_of(up.begin(), up.end(), [&](const struct stat& a) {
            return a.st_dev == h.st.st_dev && a.st_ino == h.st.st_ino;
          })) {
        say(where() + "\\" + utf8tocp437(h.host) +
            " leads back to a directory above it; it is left out");
        continue;
      }
      out.push_back(entryfor(h.name, h.st, h.host));
    }
    return out;
  }

  std::optional<Entry> label() override {
    std::string path = root_ + "/" + kLabelFile;
    // The folder's own file: a link to one elsewhere is no label.
    std::string real = realof(path);
    if (real.empty() || !within(real, realroot_.empty() ? realof(root_) : realroot_))
      return std::nullopt;
    // Non-blocking, and only a plain file: a pipe of that name must not hang the drive.
    struct stat st;
    int fd = opennowait(path, O_RDONLY | O_CLOEXEC, plainfile, st);
    if (fd < 0) return std::nullopt;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
      ::close(fd);
      return std::nullopt;
    }
    // The first line, in UTF-8: at most 11 characters of up to 4 bytes each.
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n' && c != '\r' && line.size() < 44)
      line += char(c);
    std::fclose(f);
    std::string text = utf8tocp437(line);
    if (text.size() > 11) text.resize(11);
    if (text.empty()) return std::nullopt;
    text.resize(11, ' ');
    Name11 n;
    std::copy(text.begin(), text.end(), n.begin());
    Entry e = entryfor(n, st, "");
    e.attr = kAttrLabel;
    return e;
  }

  Status writelabel(const std::optional<std::string>& old11, const std::string& new11,
                    const DateTime&) override {
    auto current = label();
    if (old11 && (!current || !std::equal(old11->begin(), old11->end(), current->name.begin())))
      return Status::fail("has another label");
    if (!old11 && current) return Status::fail("already has a label");
    std::string text = new11;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text = cp437toutf8(text);
    std::string target = root_ + "/" + kLabelFile, temp = target + ".new";
    if (readonly(target)) return Status::fail("is read-only");
    // A new file of its own: what already has the temporary name (a leftover,
    // a link to somewhere else) is taken away, never written through.
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!f) {
      if (fd >= 0) {
        ::close(fd);
        ::unlink(temp.c_str());
      }
      return Status::fail("is read-only");
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() &&
              std::fputc('\n', f) != EOF && std::fflush(f) == 0;
    // A rename changes only the name: the label keeps the date it was made on.
    struct stat made;
    if (ok && old11 && ::stat(target.c_str(), &made) == 0) {
      const struct timespec times[2] = {made.st_atim, made.st_mtim};
      ok = ::futimens(fileno(f), times) == 0;
    }
    ok = ok && ::fsync(fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
      std::remove(temp.c_str());
      return Status::fail("could not be written");
    }
    return {};
  }

  std::unique_ptr<InStream> open(const std::vector<std::string>& dirs,
                                 const std::string& name) override {
    std::vector<std::string> path;
    if (!resolve(dirs, path)) return nullptr;
    const HostEntry* h = find(listing(path, false).list.entries, name);
    if (!h) return nullptr;
    return openhostfile(join(path) + "/" + h->host);
  }

  std::string hostroot() const override { return root_; }
  std::string format() const override { return "folder"; }

 private:
  // The host names of the directories dirs names, from the root.
  bool resolve(const std::vector<std::string>& dirs, std::vector<std::string>& path) {
    for (const std::string& d : dirs) {
      if (d == ".") continue;
      if (d == "..") {
        if (!path.empty()) path.pop_back();
        continue;
      }
      const HostEntry* h = find(listing(path, false).list.entries, d);
      if (!h || !S_ISDIR(h->st.st_mode)) return false;
      path.push_back(h->host);
    }
    return true;
  }
  // The DOS path of a directory, from the short names of its host names.
  std::string dospath(const std::vector<std::string>& path) {
    std::string s;
    for (size_t i = 0; i < path.size(); ++i)
      for (const HostEntry& h : listing({path.begin(), path.begin() + i}, false).list.entries)
        if (h.host == path[i]) s.append(1, '\\').append(dotname(h.name));
    return s;
  }

  // A folder as listed once for the walk that is going on (until the disk is
  // made ready again, after the next key): the walk lists each folder for its
  // files, again for its subdirectories, and every folder above it to find it.
  struct Listing {
    std::vector<std::string> path;  // host names from the root
    bool full = false;              // sizes and dates taken in
    struct stat self {};            // the folder itself; st_mode 0: it does not exist
    HostList list;
  };
  const Listing& listing(const std::vector<std::string>& path, bool full) {
    for (Listing& l : listed_)
      if (l.path == path && (l.full || !full)) return l;
    // Only the folders above this one are kept: a walk goes depth first.
    std::erase_if(listed_, [&](const Listing& l) {
      return l.path.size() >= path.size() ||
             !std::equal(l.path.begin(), l.path.end(), path.begin());
    });
    Listing l;
    l.path = path;
    l.full = full;
    l.list = hostlist(join(path), path.empty(), &realroot_, full, &l.self);
    listed_.push_back(std::move(l));
    return listed_.back();
  }
  std::string join(const std::vector<std::string>& path, size_t n = std::string::npos) const {
    std::string s = root_;
    for (size_t i = 0; i < path.size() && i < n; ++i) s += "/" + path[i];
    return s;
  }

  void say(const std::string& problem) {
    if (warn && warned_.insert(problem).second) warn(problem);
  }

  std::string root_;
  std::string realroot_;          // root_ with its links resolved
  std::set<std::string> warned_;  // what this read of the disk has told already
  std::list<Listing> listed_;     // the folders the walk is in, the root first
};

}  // namespace

bool within(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         (dir == "/" || path[dir.size()] == '/');
}

std::string hostname(std::string_view dosname) {
  return utf8host() ? cp437toutf8(dosname) : std::string(dosname);
}

std::optional<std::string> hostmatch(const std::string& dir, std::string_view component, bool root,
                                     const std::string* realroot) {
  HostList list = hostlist(dir, root, realroot, false, nullptr, true);
  const HostEntry* h = find(list.entries, component);
  if (!h) return std::nullopt;
  return h->host;
}

std::unique_ptr<Disk> hostdirdisk(const std::string& path) {
  return std::make_unique<HostDirDisk>(path);
}

}  // namespace platform
