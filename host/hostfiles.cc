// Typed DOS names on the host: "\" and "/" separate, each component is found
// whatever its case, a new file gets the name as typed, and X: reaches inside
// drive X (read and written in a host directory, only read in an image).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/dosname.h"
#include "dos/drive.h"
#include "dos/files.h"
#include "host/host.h"
#include "host/hostio.h"

namespace platform {

namespace {

class HostIn : public InStream {
 public:
  explicit HostIn(std::FILE* f) : f_(f) {}
  ~HostIn() override { std::fclose(f_); }
  int getc() override { return std::fgetc(f_); }
  size_t read(void* buf, size_t n) override { return std::fread(buf, 1, n, f_); }
  bool skip(uint32_t n) override {
    long here = std::ftell(f_);
    if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0) return false;
    long end = std::ftell(f_);
    if (end - here < long(n)) return false;
    return std::fseek(f_, here + long(n), SEEK_SET) == 0;
  }
  bool seek(uint64_t pos) override {
    return pos <= size() && fseeko(f_, off_t(pos), SEEK_SET) == 0;
  }
  uint64_t size() override {
    struct stat st;
    return fstat(fileno(f_), &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
  }

 private:
  std::FILE* f_;
};

// The temporary files of replacements not yet finished. A run that ends in
// the middle of one (a signal while a listing is written) takes them away, as
// a stream destroyed unclosed does; the file they stand for stays as it was.
std::set<std::string>& unfinished() {
  static std::set<std::string> paths;
  static bool atend = [] {
    return std::atexit([] {
             for (const std::string& p : paths) ::unlink(p.c_str());
           }) == 0;
  }();
  (void)atend;
  return paths;
}

class HostOut : public OutStream {
 public:
  // Written to path; when target is set, renamed over it on close.
  HostOut(int fd, std::string path, std::string target)
      : fd_(fd), path_(std::move(path)), target_(std::move(target)) {
    if (!target_.empty()) unfinished().insert(path_);
  }
  ~HostOut() override {
    if (fd_ >= 0) {
      ::close(fd_);
      if (!target_.empty()) {
        ::unlink(path_.c_str());
        unfinished().erase(path_);
      }
    }
  }
  bool write(const void* p, size_t n) override {
    if (writeall(fd_, p, n)) return true;
    failed_ = true;
    return false;
  }
  bool close() override {
    bool ok = !failed_ && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (target_.empty()) return ok;
    unfinished().erase(path_);
    if (ok && ::rename(path_.c_str(), target_.c_str()) == 0) return true;
    ::unlink(path_.c_str());
    return false;
  }

 private:
  int fd_;
  std::string path_, target_;
  bool failed_ = false;
};

// Where a typed name leads.
struct Where {
  enum Kind { kNone, kHost, kDrive } kind = kNone;
  std::string path;       ///< the host path (kHost) or the DOS path inside the drive (kDrive)
  bool existing = false;  ///< the last component matched an existing entry
};

bool separator(char c) {
  return c == '\\' || c == '/';
}

std::pair<std::string, std::string> dirbase(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The temporary file a replacement of base writes first: ".BASE.~" and six
// letters or digits, a form no other file is likely to have.
std::string tempprefix(const std::string& base) {
  return "." + base + ".~";
}

// Removes what earlier saves of base left when they were killed: this user's
// plain files of the temporary form, and nothing else.
void removeleftovers(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::string prefix = tempprefix(base);
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n.size() != prefix.size() + 6 || n.substr(0, prefix.size()) != prefix) continue;
    bool tail = true;
    for (char c : n.substr(prefix.size())) tail &= std::isalnum(static_cast<unsigned char>(c)) != 0;
    std::string path = dir + "/" + std::string(n);
    struct stat st;
    if (tail && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(path.c_str());
  }
  ::closedir(d);
}

// Whether a host path in a folder drive stays in the drive's folder: the file
// itself, or the folder a new one would go in, with links resolved. A link
// that leads nowhere might lead anywhere once written through.
bool indrive(const std::string& path, const std::string& realroot) {
  if (realroot.empty()) return false;
  std::string real = realof(path);
  struct stat st;
  if (real.empty() && ::lstat(path.c_str(), &st) != 0) real = realof(dirbase(path).first);
  return real == realroot || within(real, realroot);
}

// Gives a new file the owner and permission bits of the one it stands for.
void takeover(int fd, const struct stat& like) {
  if (::fchown(fd, like.st_uid, like.st_gid) != 0) {
    // Only root may give a file away; the bits below still apply.
  }
  ::fchmod(fd, like.st_mode & 07777);
}

// Names match in any case, so the file renamed away is looked up so.
std::string folded(std::string path) {
  for (char& c : path) c = char(std::tolower(static_cast<unsigned char>(c)));
  return path;
}

mode_t currentumask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// The replacement of host file target. DOS could not create a file over one
// it could not read, and a rename would drop such a file unseen: a name that
// holds something that cannot be read (no read permission, a folder, a
// dangling link) is refused. renamed: files just renamed away (W's .BAK),
// whose owner and bits a new file of their name takes.
std::unique_ptr<OutStream> startreplace(std::string target,
                                        const std::map<std::string, struct stat>* renamed) {
  struct stat st;
  bool there = ::lstat(target.c_str(), &st) == 0;
  if (there && !openhostfile(target)) return nullptr;
  if (there && S_ISLNK(st.st_mode)) {
    target = realof(target);  // the link stays; what it leads to is replaced
    if (target.empty() || ::stat(target.c_str(), &st) != 0) return nullptr;
  }
  if (there && readonly(target)) return nullptr;
  auto [dir, base] = dirbase(target);
  removeleftovers(dir, base);
  std::string tmpl = dir + "/" + tempprefix(base) + "XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return nullptr;
  const struct stat* away = nullptr;
  if (!there && renamed)
    if (auto g = renamed->find(folded(target)); g != renamed->end()) away = &g->second;
  if (there)
    takeover(fd, st);
  else if (away)
    takeover(fd, *away);
  else
    ::fchmod(fd, 0666 & ~currentumask());
  return std::make_unique<HostOut>(fd, tmpl, target);
}

class HostFiles : public Files {
 public:
  explicit HostFiles(Drives& drives) : drives_(drives) {}

  std::unique_ptr<InStream> openread(std::string_view typed) override {
    Where w = resolve(typed);
    if (w.kind == Where::kDrive) return drives_.open(w.path);
    if (w.kind == Where::kNone) return nullptr;
    return openhostfile(w.path);
  }
  std::unique_ptr<OutStream> create(std::string_view typed) override {
    return openout(typed, O_TRUNC);
  }
  // O_EXCL also refuses a dangling symbolic link, so nothing is written
  // through one either.
  std::unique_ptr<OutStream> createnew(std::string_view typed) override {
    return openout(typed, O_EXCL);
  }
  std::unique_ptr<OutStream> listing(std::string_view typed) override {
    Where w = resolve(typed);
    struct stat st;
    if (w.kind == Where::kHost && !wild(typed) && ::stat(w.path.c_str(), &st) == 0 &&
        (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
      return opendevice(w.path);
    return replace(typed);
  }
  std::unique_ptr<OutStream> replace(std::string_view typed) override {
    Where w = resolve(typed);
    if (w.kind != Where::kHost || wild(typed)) return nullptr;
    return startreplace(w.path, &renamed_);
  }
  std::unique_ptr<OutStream> printer() override { return hostprinter(); }
  bool exists(std::string_view typed) override { return openread(typed) != nullptr; }
  std::string whynot(std::string_view typed) override {
    Where w = resolve(typed);
    if (w.kind == Where::kNone) return "no such file within reach";
    if (w.kind == Where::kDrive) return drives_.open(w.path) ? "" : "not found in the drive";
    struct stat st;
    if (::stat(w.path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (::access(w.path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
  }
  bool remove(std::string_view typed) override {
    Where w = resolve(typed);
    if (w.kind != Where::kHost || !w.existing) return false;
    struct stat st;
    if (::lstat(w.path.c_str(), &st) != 0 || (!S_ISLNK(st.st_mode) && readonly(w.path)))
      return false;
    return ::unlink(w.path.c_str()) == 0;
  }
  bool rename(std::string_view from, std::string_view to) override {
    Where f = resolve(from), t = resolve(to);
    if (f.kind != Where::kHost || t.kind != Where::kHost || !f.existing) return false;
    struct stat st, fst;
    if (t.existing || ::lstat(t.path.c_str(), &st) == 0)
      return false;  // DOS never renamed over a file
    if (::lstat(f.path.c_str(), &fst) != 0) return false;
    // A name that is a link keeps leading where it did: the old contents are
    // copied to the new name, and a replacement later goes to the link's target.
    if (S_ISLNK(fst.st_mode)) return copyfile(f.path, t.path);
    if (::rename(f.path.c_str(), t.path.c_str()) != 0) return false;
    renamed_[folded(f.path)] = fst;
    return true;
  }

 private:
  std::unique_ptr<OutStream> openout(std::string_view typed, int how) {
    Where w = resolve(typed);
    if (w.kind != Where::kHost || wild(typed) || readonly(w.path)) return nullptr;
    // A FIFO or a device of that name is no file to write: neither waited
    // for at the open nor written to.
    struct stat st;
    int fd = opennowait(w.path, O_WRONLY | O_CREAT | O_CLOEXEC | how, plainfile, st);
    if (fd < 0) return nullptr;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<HostOut>(fd, w.path, "");
  }

  // DOS created no file whose name held a wildcard. The folders before it are
  // only found, never made: one the host named so may hold what is saved.
  static bool wild(std::string_view typed) {
    std::string_view name = typed.substr(typed.find_last_of("\\/:") + 1);
    return name.find_first_of("*?") != std::string_view::npos;
  }

  Where resolve(std::string_view typed) {
    Where w;
    std::string base = ".";
    bool driveroot = false;
    std::string realroot;  // a folder drive's, links resolved
    if (typed.size() >= 2 && typed[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(typed[0]))) {
      char letter = dosupper(typed[0]);
      typed.remove_prefix(2);
      auto dir = drives_.hostdir(letter - 'A' + 1);
      if (!dir) {
        // An image or device: only its own reader can reach the file.
        w.kind = Where::kDrive;
        w.path = std::string(1, letter) + ":";
        if (typed.empty() || !separator(typed[0])) w.path += '\\';
        for (char c : typed) w.path += c == '/' ? '\\' : c;
        return w;
      }
      base = *dir;
      driveroot = true;
      realroot = realof(base);
    } else if (!typed.empty() && separator(typed[0])) {
      base = "";
    }
    auto parts = dosparts(typed);
    if (!parts) return w;  // no file name
    // Resolved names from base on; ".." never leaves a drive's folder, as DOS
    // never went above a disk's root.
    std::vector<std::string> names;
    auto here = [&] {
      std::string p = base;
      for (const std::string& n : names) p += "/" + n;
      return p.empty() ? std::string("/") : p;
    };
    for (const std::string& p : *parts) {
      w.existing = false;
      if (p == ".") continue;
      if (p == "..") {
        if (!names.empty() && names.back() != "..")
          names.pop_back();
        else if (!driveroot)
          names.push_back(p);
        continue;
      }
      auto m = hostmatch(here(), p, driveroot && names.empty(), driveroot ? &realroot : nullptr);
      w.existing = m.has_value();
      names.push_back(m ? *m : hostname(p));
    }
    std::string path = here();
    // A name typed as a link is spelt may still lead out of a drive's folder.
    if (driveroot && !indrive(path, realroot)) return Where{};
    w.kind = Where::kHost;
    w.path = path;
    return w;
  }

  // A new file to with the contents, owner and permission bits of from,
  // complete or not there at all.
  bool copyfile(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    auto [dir, base] = dirbase(to);
    removeleftovers(dir, base);
    std::string tmpl = dir + "/" + tempprefix(base) + "XXXXXX";
    int fd = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? ::mkstemp(tmpl.data()) : -1;
    if (fd < 0) {
      ::close(in);
      return false;
    }
    takeover(fd, st);
    HostOut out(fd, tmpl, to);
    char buf[1 << 16];
    ssize_t n;
    // A read error leaves no copy: the old contents must not be cut short.
    while ((n = ::read(in, buf, sizeof buf)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || !out.write(buf, size_t(n))) break;
    }
    ::close(in);
    return n == 0 && out.close();
  }

  Drives& drives_;
  std::map<std::string, struct stat> renamed_;  // host paths renamed away, with what they were
};

}  // namespace

std::unique_ptr<OutStream> replacehost(const std::string& path) {
  return startreplace(path, nullptr);
}

bool writeall(int fd, const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = ::write(fd, c, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    c += w;
    n -= size_t(w);
  }
  return true;
}

size_t preadall(int fd, void* p, size_t n, uint64_t off) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::pread(fd, static_cast<char*>(p) + done, n - done, off_t(off + done));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += size_t(k);
  }
  return done;
}

// Judged by the mode bits too, so that root, who may write anything, still
// keeps off a file marked read-only.
bool readonly(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string realof(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return {};
  std::string s = r;
  std::free(r);
  return s;
}

int opennowait(const std::string& path, int flags, bool (*kind)(mode_t), struct stat& st,
               mode_t perms) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK, perms);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !kind(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::unique_ptr<InStream> openhostfile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  return std::make_unique<HostIn>(f);
}

std::unique_ptr<Files> hostfiles(Drives& drives) {
  return std::make_unique<HostFiles>(drives);
}

}  // namespace platform
