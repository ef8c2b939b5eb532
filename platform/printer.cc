// "PRN:" on Linux: TAVOPRN's device or file, or the print spooler. The spooler
// is started directly, never through a shell, so nothing in the environment or
// a name can change what runs.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/listing.h"
#include "platform/system.h"

extern char** environ;

namespace platform {

namespace {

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

// A device or a file opened by TAVOPRN; when pid is set, the pipe to the spooler.
class PrinterOut : public OutStream {
 public:
  PrinterOut(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  ~PrinterOut() override { finish(); }
  bool write(const void* p, size_t n) override {
    if (failed_ || fd_ < 0) return false;
    failed_ = !writeall(fd_, p, n);
    return !failed_;
  }
  bool close() override { return finish() && !failed_; }

 private:
  bool finish() {
    if (fd_ < 0) return done_;
    done_ = ::close(fd_) == 0;
    fd_ = -1;
    if (pid_ > 0) {
      int status = 0;
      pid_t r;
      do r = ::waitpid(pid_, &status, 0);
      while (r < 0 && errno == EINTR);
      done_ = done_ && r == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      pid_ = 0;
    }
    return done_;
  }
  int fd_;
  pid_t pid_;
  bool failed_ = false;
  bool done_ = false;
};

std::unique_ptr<OutStream> spooler() {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  // The listing on its standard input; its "request id is ..." not on our screen.
  posix_spawn_file_actions_adddup2(&fa, p[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Its own process group, so a Ctrl-C meant for the listing does not kill it;
  // the signals this program ignores are the child's to take again.
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  sigaddset(&def, SIGXFSZ);
  sigaddset(&def, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  char lp[] = "lp";
  char* argv[] = {lp, nullptr};
  pid_t pid = 0;
  int err = posix_spawnp(&pid, "lp", &fa, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(p[0]);
  if (err != 0) {
    ::close(p[1]);
    return nullptr;
  }
  return std::make_unique<PrinterOut>(p[1], pid);
}

}  // namespace

std::unique_ptr<OutStream> hostprinter() {
  if (auto dev = envvar("TAVOPRN")) {
    int fd = ::open(dev->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PrinterOut>(fd, 0);
  }
  return spooler();
}

}  // namespace platform
