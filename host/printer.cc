// "PRN:" on Linux: TAVOPRN's device or file, or the print spooler. The spooler
// is started directly, never through a shell, so nothing in the environment or
// a name can change what runs.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "dos/console.h"
#include "dos/system.h"
#include "host/host.h"
#include "host/hostio.h"

extern char** environ;

namespace platform {

namespace {

// A device, a FIFO or a file, written through a descriptor that never
// blocks: a device that takes no more is waited for in poll(), where the
// watcher can end the wait (a break typed at the keyboard).
class DeviceOut : public OutStream {
 public:
  explicit DeviceOut(int fd) : fd_(fd) {}
  ~DeviceOut() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const void* p, size_t n) override {
    if (failed_ || fd_ < 0) return false;
    pending_.append(static_cast<const char*>(p), n);
    return drain();
  }
  bool close() override {
    if (fd_ < 0) return false;
    bool ok = drain();
    pending_.clear();  // what a stopped wait kept
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }
  void watch(std::function<bool()> stop) override { stop_ = std::move(stop); }

 private:
  // Writes what is pending; false on a write error. A wait the watcher ends
  // keeps the rest.
  bool drain() {
    size_t done = 0;
    while (done < pending_.size()) {
      ssize_t w = ::write(fd_, pending_.data() + done, pending_.size() - done);
      if (w > 0) {
        done += size_t(w);
      } else if (w < 0 && errno == EAGAIN) {
        if (stop_ && stop_()) break;
        struct pollfd pf {
          fd_, POLLOUT, 0
        };
        ::poll(&pf, 1, 100);
      } else if (w == 0 || errno != EINTR) {
        failed_ = true;
        pending_.clear();
        return false;
      }
    }
    pending_.erase(0, done);
    return true;
  }
  int fd_;
  std::string pending_;
  std::function<bool()> stop_;
  bool failed_ = false;
};

// The spooler, started at the first byte: a listing that ends before its
// first line sends no empty job.
class SpoolOut : public OutStream {
 public:
  explicit SpoolOut(std::string program) : program_(std::move(program)) {}
  ~SpoolOut() override { finish(); }
  bool write(const void* p, size_t n) override {
    if (failed_ || done_) return false;
    if (fd_ < 0 && !start()) failed_ = true;
    if (!failed_) failed_ = !writeall(fd_, p, n);
    return !failed_;
  }
  bool close() override {
    bool ok = finish();
    done_ = true;
    return ok && !failed_;
  }
  std::string failure() override {
    finish();
    return why_;
  }

 private:
  bool start() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    // The listing on its standard input; its "request id is ..." not on our screen.
    posix_spawn_file_actions_adddup2(&fa, p[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Its complaints are kept to be told in one line, not thrown onto the screen.
    errors_ = ::memfd_create("lp-errors", MFD_CLOEXEC);
    if (errors_ >= 0) posix_spawn_file_actions_adddup2(&fa, errors_, STDERR_FILENO);
    // Its own process group, so a Ctrl-C meant for the listing does not reach
    // it; the signals this program ignores are the child's to take again.
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigaddset(&def, SIGXFSZ);
    sigaddset(&def, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &def);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    char name[] = "lp";
    char* argv[] = {name, nullptr};
    int err = posix_spawn(&pid_, program_.c_str(), &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(p[0]);
    if (err != 0) {
      if (errors_ >= 0) ::close(errors_);
      errors_ = -1;
      ::close(p[1]);
      pid_ = 0;
      return false;
    }
    fd_ = p[1];
    return true;
  }
  // Closes the pipe and waits for the spooler; true when it took the job.
  bool finish() {
    if (fd_ < 0) return pid_ == 0 && why_.empty();
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    pid_ = 0;
    bool took = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r > 0 && !took) why_ = spoolerfailed(status);
    if (errors_ >= 0) ::close(errors_);
    errors_ = -1;
    return ok && took;
  }
  // "Print spooler lp failed (exit status 1)" and what it wrote to its
  // standard error, in one line.
  std::string spoolerfailed(int status) {
    std::string how;
    if (WIFEXITED(status)) {
      how = "exit status " + std::to_string(WEXITSTATUS(status));
    } else {
      const char* name = sigabbrev_np(WTERMSIG(status));
      how = std::string("killed by ") + (name ? std::string("SIG") + name : "a signal");
    }
    std::string said;
    char buf[512];
    ssize_t n = errors_ >= 0 ? ::pread(errors_, buf, sizeof buf, 0) : 0;
    for (ssize_t i = 0; i < n; i++) said += buf[i] == '\n' ? ' ' : buf[i];
    while (!said.empty() && said.back() == ' ') said.pop_back();
    std::string text = "Print spooler lp failed (" + how + ")";
    return said.empty() ? text : text + ": " + shown(said);
  }
  std::string program_;
  int fd_ = -1;
  int errors_ = -1;  // the spooler's standard error
  pid_t pid_ = 0;
  std::string why_;
  bool failed_ = false;
  bool done_ = false;
};

// The program as a PATH search finds it, or none.
std::optional<std::string> findprogram(const std::string& name) {
  std::string path = envvar("PATH").value_or("/bin:/usr/bin");
  size_t at = 0;
  for (;;) {
    size_t colon = path.find(':', at);
    std::string dir = path.substr(at, colon == std::string::npos ? colon : colon - at);
    std::string full = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
      return full;
    if (colon == std::string::npos) return std::nullopt;
    at = colon + 1;
  }
}

}  // namespace

std::unique_ptr<OutStream> hostprinter() {
  if (auto dev = envvar("TAVOPRN")) {
    // Not waiting for a FIFO's reader: without one there is no printer.
    int fd = ::open(dev->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                    0666);
    if (fd < 0) return nullptr;
    return std::make_unique<DeviceOut>(fd);
  }
  auto lp = findprogram("lp");
  if (!lp) return nullptr;
  return std::make_unique<SpoolOut>(*lp);
}

std::unique_ptr<OutStream> opendevice(const std::string& path) {
  struct stat st;
  int fd = opennowait(path, O_WRONLY | O_CLOEXEC | O_NOCTTY, devicefile, st);
  if (fd < 0) return nullptr;
  return std::make_unique<DeviceOut>(fd);
}

}  // namespace platform
