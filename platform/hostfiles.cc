#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"

namespace platform {

namespace {

// A DOS-form name on the host: backslashes become slashes.
std::string hostname(std::string_view typed) {
  std::string s(typed);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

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

 private:
  std::FILE* f_;
};

class HostOut : public OutStream {
 public:
  // Written to path; when target is set, renamed over it on close.
  HostOut(int fd, std::string path, std::string target)
      : fd_(fd), path_(std::move(path)), target_(std::move(target)) {}
  ~HostOut() override {
    if (fd_ >= 0) {
      ::close(fd_);
      if (!target_.empty()) ::unlink(path_.c_str());
    }
  }
  bool write(const void* p, size_t n) override {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
      ssize_t w = ::write(fd_, c, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failed_ = true;
        return false;
      }
      c += w;
      n -= size_t(w);
    }
    return true;
  }
  bool close() override {
    bool ok = !failed_ && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (target_.empty()) return ok;
    if (ok && ::rename(path_.c_str(), target_.c_str()) == 0) return true;
    ::unlink(path_.c_str());
    return false;
  }

 private:
  int fd_;
  std::string path_, target_;
  bool failed_ = false;
};

class HostFiles : public Files {
 public:
  std::unique_ptr<InStream> openread(std::string_view typed) override {
    std::string p = hostname(typed);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return nullptr;
    return std::make_unique<HostIn>(f);
  }
  std::unique_ptr<OutStream> create(std::string_view typed) override {
    std::string p = hostname(typed);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<HostOut>(fd, p, "");
  }
  std::unique_ptr<OutStream> replace(std::string_view typed) override {
    std::string target = hostname(typed);
    std::string dir = ".";
    std::string base = target;
    if (auto slash = target.rfind('/'); slash != std::string::npos) {
      dir = slash == 0 ? "/" : target.substr(0, slash);
      base = target.substr(slash + 1);
    }
    std::string tmpl = dir + "/." + base + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return nullptr;
    ::fchmod(fd, 0666 & ~currentumask());
    return std::make_unique<HostOut>(fd, tmpl, target);
  }
  bool exists(std::string_view typed) override { return openread(typed) != nullptr; }
  bool remove(std::string_view typed) override { return ::unlink(hostname(typed).c_str()) == 0; }
  bool rename(std::string_view from, std::string_view to) override {
    std::string t = hostname(to);
    struct stat st;
    if (::lstat(t.c_str(), &st) == 0) return false;  // DOS never renamed over a file
    return ::rename(hostname(from).c_str(), t.c_str()) == 0;
  }

 private:
  static mode_t currentumask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }
};

}  // namespace

std::unique_ptr<Files> hostfiles() {
  return std::make_unique<HostFiles>();
}

}  // namespace platform
