#include "console/screen.h"

#include <cstdio>
#include <string>

namespace console {

void clearscreen(platform::Console& con) {
  con.put("\e[H\e[2J");
}

void moveto(platform::Console& con, unsigned row, unsigned col) {
  con.print("\e[%u;%uH", row, col);
}

void eraseeol(platform::Console& con) {
  con.put("\e[K");
}

void bold(platform::Console& con) {
  con.put("\e[1m");
}

void normal(platform::Console& con) {
  con.put("\e[0m");
}

void reverse(platform::Console& con) {
  con.put("\e[0;7m");
}

void attribute(platform::Console& con, unsigned n) {
  con.print("\e[0;%um", n);
}

// Deleting lines at one edge of the window and inserting as many at the other
// moves just the window: the rows below it go up and come back down. Scrolling
// regions would do it in one step, but terminals disagree on how to end one.
void scrollwindow(platform::Console& con, unsigned top, unsigned bottom, int lines) {
  char seq[64];
  std::string s = "\e7";
  unsigned height = bottom - top + 1;
  unsigned n = unsigned(lines < 0 ? -lines : lines);
  if (lines == 0 || n >= height) {
    for (unsigned r = top; r <= bottom; r++) {
      std::snprintf(seq, sizeof seq, "\e[%u;1H\e[2K", r + 1);
      s += seq;
    }
  } else {
    unsigned first = top + 1, last = bottom - n + 2;  // 1-based rows
    if (lines > 0)
      std::snprintf(seq, sizeof seq, "\e[%u;1H\e[%uM\e[%u;1H\e[%uL", first, n, last, n);
    else
      std::snprintf(seq, sizeof seq, "\e[%u;1H\e[%uM\e[%u;1H\e[%uL", last, n, first, n);
    s += seq;
  }
  s += "\e8";
  con.put(s);
}

std::optional<std::string> toosmall(platform::Console& con) {
  auto size = con.screensize();
  if (!size || (size->cols >= 80 && size->rows >= 25)) return std::nullopt;
  std::string times = con.showsutf8() ? " \xC3\x97 " : " x ";  // U+00D7 in UTF-8
  return "needs at least 80" + times + "25; this terminal is " + std::to_string(size->cols) +
         times + std::to_string(size->rows);
}

}  // namespace console
