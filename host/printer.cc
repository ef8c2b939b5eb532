// "PRN:" on Linux: TAVOPRN's device or file, or the print spooler. The spooler
// is started directly, never through a shell, so nothing in the environment or
// a name can change what runs.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "dos/system.h"
#include "host/host.h"
#include "host/hostio.h"

extern char** environ;

namespace platform {

namespace {

// A device or a file opened by TAVOPRN.
class DeviceOut : public OutStream {
 public:
  explicit DeviceOut(int fd) : fd_(fd) {}
  ~DeviceOut() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const void* p, size_t n) override {
    if (failed_ || fd_ < 0) return false;
    failed_ = !writeall(fd_, p, n);
    return !failed_;
  }
  bool close() override {
    if (fd_ < 0) return false;
    bool ok = ::close(fd_) == 0 && !failed_;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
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
      ::close(p[1]);
      pid_ = 0;
      return false;
    }
    fd_ = p[1];
    return true;
  }
  // Closes the pipe and waits for the spooler; true when it took the job.
  bool finish() {
    if (fd_ < 0) return pid_ == 0;
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    pid_ = 0;
    return ok && r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string program_;
  int fd_ = -1;
  pid_t pid_ = 0;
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
    int fd = ::open(dev->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<DeviceOut>(fd);
  }
  auto lp = findprogram("lp");
  if (!lp) return nullptr;
  return std::make_unique<SpoolOut>(*lp);
}

}  // namespace platform
