#include "platform/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/system.h"

namespace platform {

namespace {

struct termios saved;
volatile sig_atomic_t rawon = 0;
volatile sig_atomic_t hungup = 0;

void restore() {
  if (rawon) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    rawon = 0;
  }
}

void onbreak(int) {
  Console::breakflag = 1;
}
void onhangup(int) {
  hungup = 1;
}

bool utf8locale() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* v : vars) {
    const char* s = std::getenv(v);
    if (s && *s) return std::strstr(s, "UTF-8") || std::strstr(s, "utf8") || std::strstr(s, "UTF8");
  }
  return false;
}

// Keeps the terminal's settings from start to every end of the run.
class RawMode {
 public:
  RawMode() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    struct termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) rawon = 1;
    std::atexit(restore);
    beforeexit = restore;
  }
  ~RawMode() { restore(); }
};

class TerminalConsole : public Console {
 public:
  TerminalConsole() : utf8_(utf8locale()) {
    struct sigaction sa {};
    sa.sa_handler = onbreak;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = onhangup;  // no SA_RESTART: a waiting read wakes up
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit makes a write fail, not the program
  }

  void put(std::string_view bytes) override {
    std::string out;
    const std::string_view* data = &bytes;
    std::string_view converted;
    if (utf8_) {
      bool high = false;
      for (char c : bytes) high |= static_cast<unsigned char>(c) >= 0x80;
      if (high) {
        for (char c : bytes) pututf8(out, cp437touni(static_cast<unsigned char>(c)));
        converted = out;
        data = &converted;
      }
    }
    const char* p = data->data();
    size_t n = data->size();
    while (n > 0) {
      ssize_t w = ::write(STDOUT_FILENO, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return;
      p += w;
      n -= size_t(w);
    }
  }

 protected:
  bool nextkey(Key& k) override {
    auto key = decodekey([](int timeoutms) { return readbyte(timeoutms); });
    if (!key) return false;
    k = *key;
    return true;
  }
  bool pollkey(Key& k) override {
    struct pollfd p {
      STDIN_FILENO, POLLIN, 0
    };
    if (hungup || poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) return false;
    return nextkey(k);
  }

 private:
  static int readbyte(int timeoutms) {
    for (;;) {
      if (hungup) return -2;
      struct pollfd p {
        STDIN_FILENO, POLLIN, 0
      };
      int r = poll(&p, 1, timeoutms);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return -1;
      unsigned char b;
      ssize_t n = ::read(STDIN_FILENO, &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -2;
      return b;
    }
  }

  RawMode raw_;
  bool utf8_;
};

}  // namespace

std::unique_ptr<Console> terminalconsole() {
  return std::make_unique<TerminalConsole>();
}

}  // namespace platform
