#include "host/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "dos/cp437.h"
#include "dos/system.h"
#include "host/host.h"
#include "host/hostio.h"
#include "host/keydecode.h"

namespace platform {

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

struct termios saved, raw;
volatile sig_atomic_t rawon = 0;    // the terminal is in raw mode now
volatile sig_atomic_t wantraw = 0;  // the run wants it so (between start and end)
volatile sig_atomic_t hungup = 0;
// The screen has to be drawn again (a resize, a continue after a stop); the
// handlers also write a byte to the pipe, which wakes a wait for a key.
volatile sig_atomic_t redraw = 0;
int wake[2] = {-1, -1};
int screenwait = 0;  // a wait for a key that a redraw may take the place of

void onredraw() {
  int keep = errno;
  redraw = 1;
  if (wake[1] >= 0) {
    ssize_t n = ::write(wake[1], "", 1);  // a full pipe already wakes the wait
    (void)n;
  }
  errno = keep;
}
void onresize(int) {
  onredraw();
}

void restore() {
  if (rawon) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    rawon = 0;
  }
}

// Async-signal-safe: only tcgetpgrp and tcsetattr. Only in the foreground:
// a job the shell goes on with in the background (bg, or kill %1, which
// continues it so that the signal arrives) would stop again at tcsetattr; a
// read there stops it until fg, which takes raw mode back. A terminal that
// is not the program's own (no foreground to ask about) has no such rule.
void rawagain() {
  if (!wantraw || rawon) return;
  pid_t front = tcgetpgrp(STDIN_FILENO);
  if ((front < 0 || front == getpgrp()) && tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) rawon = 1;
}

void onbreak(int) {
  Console::breakflag = 1;
}
// The first signal is the one that ends the run; one that comes while it
// ends changes nothing.
void onhangup(int sig) {
  if (!hungup) hungup = sig;
}

// A stop (Ctrl-Z, or SIGTSTP from outside) leaves the terminal as the shell
// wants it, and the run takes raw mode back when it goes on.
void onstop(int) {
  int keep = errno;
  restore();
  signal(SIGTSTP, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(SIGTSTP);
  // Stopped here until SIGCONT.
  struct sigaction sa {};
  sa.sa_handler = onstop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  rawagain();
  errno = keep;
}
void oncontinue(int) {
  int keep = errno;
  rawon = 0;  // after SIGSTOP, which no handler sees, the shell may have changed it
  rawagain();
  errno = keep;
  onredraw();
}

// Every signal whose default ends the run, other than the faults of the
// program itself (SIGSEGV and its kind stay as they are, for a core dump):
// each ends it the way a hangup does, with the rescue file and the terminal back.
void catchends() {
  struct sigaction sa {};
  sa.sa_handler = onhangup;  // no SA_RESTART: a waiting read wakes up
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                  SIGPWR, SIGSTKFLT, SIGXCPU})
    sigaction(sig, &sa, nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, nullptr);
}

// Keeps the terminal's settings from start to every end of the run.
class RawMode {
 public:
  RawMode() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    wantraw = 1;
    rawagain();
    std::atexit(restore);
    beforeexit = [] {
      wantraw = 0;
      restore();
    };
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onstop;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = oncontinue;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &sa, nullptr);
  }
  ~RawMode() {
    wantraw = 0;
    restore();
  }
};

class TerminalConsole : public Console {
 public:
  TerminalConsole() : utf8_(utf8host()) {
    struct sigaction sa {};
    sa.sa_handler = onbreak;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    catchends();
    signal(SIGPIPE, SIG_IGN);
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    sa.sa_handler = onresize;
    sa.sa_flags = SA_RESTART;  // only a wait for a screen key needs to wake up
    sigaction(SIGWINCH, &sa, nullptr);
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit makes a write fail, not the program
  }

  std::string endsignal() const override {
    if (!hungup) return {};
    const char* name = sigabbrev_np(hungup);
    return name ? std::string("SIG") + name : "signal " + std::to_string(hungup);
  }

  std::optional<ScreenSize> screensize() override {
    struct winsize w {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0)
      return std::nullopt;
    return ScreenSize{w.ws_col, w.ws_row};
  }
  bool showsutf8() const override { return utf8_; }
  void pututf8(std::string_view text) override {
    writeall(STDOUT_FILENO, text.data(), text.size());
  }

  void put(std::string_view bytes) override {
    std::string out;
    const std::string_view* data = &bytes;
    std::string_view converted;
    if (utf8_) {
      bool high = false;
      for (char c : bytes) high |= static_cast<unsigned char>(c) >= 0x80;
      if (high) {
        out = cp437toutf8(bytes);
        converted = out;
        data = &converted;
      }
    }
    writeall(STDOUT_FILENO, data->data(), data->size());
  }

 protected:
  bool nextkey(Key& k) override {
    auto key = decoder_.next();
    if (!key) return false;
    k = *key;
    return true;
  }
  // A wait that a redraw also ends: the pipe the handlers write to is polled
  // beside the keyboard.
  bool nextscreenkey(Key& k) override {
    for (;;) {
      if (redraw) {
        // Cleared before the pipe is emptied: a signal in between is a
        // byte in the pipe, or the flag again, never lost.
        redraw = 0;
        char junk[64];
        while (wake[0] >= 0 && ::read(wake[0], junk, sizeof junk) > 0) {
        }
        k = kRedraw;
        return true;
      }
      if (hungup || decoder_.holding() || wake[0] < 0) return nextkey(k);
      struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wake[0], POLLIN, 0}};
      int r = ::poll(p, 2, -1);
      if (r < 0 && errno != EINTR) return nextkey(k);
      if (r > 0 && p[0].revents) {
        screenwait = 1;
        bool got = nextkey(k);
        screenwait = 0;
        if (!got || k != kRedraw) return got;
        redraw = 1;  // stopped by Ctrl-Z and continued: drawn again at once
        continue;
      }
      if (r > 0 && p[1].revents) redraw = 1;  // a byte left from a redraw already made
    }
  }
  bool pollkey(Key& k) override {
    struct pollfd p {
      STDIN_FILENO, POLLIN, 0
    };
    if (hungup) return false;
    if (!decoder_.holding() && (poll(&p, 1, 0) != 1 || !(p.revents & POLLIN))) return false;
    return nextkey(k);
  }

 private:
  static int readbyte(int timeoutms) {
    for (;;) {
      if (hungup) return -2;
      // Without a time limit the read itself waits: no poll before every key.
      if (timeoutms >= 0) {
        struct pollfd p {
          STDIN_FILENO, POLLIN, 0
        };
        int r = poll(&p, 1, timeoutms);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return -1;
      }
      unsigned char b;
      ssize_t n = ::read(STDIN_FILENO, &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -2;
      if (b == kCtrlZ && rawon) {
        // Ctrl-Z suspends, as the terminal would have done outside raw mode:
        // the whole job stops, and the same read goes on afterwards.
        ::kill(0, SIGTSTP);
        if (screenwait) return -3;  // the screen is drawn again before the next key
        continue;
      }
      return b;
    }
  }

  RawMode raw_;
  bool utf8_;
  KeyDecoder decoder_{[](int timeoutms) { return readbyte(timeoutms); }};
};

}  // namespace

std::unique_ptr<Console> terminalconsole() {
  return std::make_unique<TerminalConsole>();
}

}  // namespace platform

namespace platform {

bool errorterminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace platform
