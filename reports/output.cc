#include "reports/output.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "console/conio.h"

namespace reports {

std::optional<Target> asktarget(platform::Dos& dos, bool keyline) {
  platform::Console& con = dos.con;
  uint8_t key = con.readecho();
  if (key >= 'a' && key <= 'z') key = uint8_t(key - 0x20);
  if (keyline) con.print("\n");
  Target t;
  t.letter = char(key);
  switch (key) {
    case 'P':
      t.name = "PRN:";
      return t;
    case 'S':
      t.name = "CON:";
      return t;
    case 'D':
      con.print("\nEnter disk file name: ");
      t.typed = console::getname(con, 50, 1);
      if (!t.typed) break;
      t.name = t.typed->str();
      if (console::askover(con, dos.files, t.name) == console::Outcome::abandoned)
        return std::nullopt;
      return t;
    default:
      break;
  }
  console::what(con);
  return std::nullopt;
}

void readyprinter(platform::Console& con) {
  con.print("Ready printer, hit any key... ");
  con.readnoecho();
  con.print("\r%s", "\e[K");
}

namespace {
bool brokenoff = false;  // the last break asked about was answered Yes
}  // namespace

bool abortasked(platform::Console& con, int def) {
  con.checkbreak();
  if (!platform::Console::breakflag) return false;
  con.print("Abort printing (Y/N)? ");
  if (console::yesno(con, def) == 1) return brokenoff = true;
  platform::Console::breakflag = 0;
  return false;
}

void watchbreak(platform::Console& con, platform::OutStream& out) {
  out.watch([&con] {
    con.checkbreak();
    return platform::Console::breakflag != 0;
  });
}

void endlisting(platform::Console& con, platform::OutStream& out, bool ok, char letter,
                int abortdefault) {
  // The end of a listing waits for a printer that takes no more only until a
  // break is answered Yes; a listing already broken off waits no more. A
  // break not yet asked about is asked about here.
  if (std::exchange(brokenoff, false))
    out.watch([] { return true; });
  else
    out.watch([&con, abortdefault, given = false]() mutable {
      return given = given || abortasked(con, abortdefault);
    });
  bool closed = out.close();
  brokenoff = false;  // a Yes at the close
  if (closed && ok) {
    if (letter == 'S') console::hitkey(con);
    return;
  }
  std::string why = out.failure();
  if (why.empty())
    con.print("%cOutput error (full disk?)\n", platform::kBel);
  else
    con.print("%c%s\n", platform::kBel, why.c_str());
}

const char* monthname(int month) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "illegal month";
}

bool lprint(platform::OutStream& out, const char* fmt, ...) {
  char small[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return false;
  if (size_t(n) < sizeof small) return out.write(small, size_t(n));
  std::vector<char> big(size_t(n) + 1);
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  return out.write(big.data(), size_t(n));
}

}  // namespace reports
