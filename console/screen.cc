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

// The terminal scrolls only between margins, so the window becomes the
// scrolling region for a moment; saving the cursor keeps it where the BIOS left it.
void scrollwindow(platform::Console& con, unsigned top, unsigned bottom, int lines) {
  char seq[32];
  std::string s = "\e7";
  unsigned height = bottom - top + 1;
  unsigned n = unsigned(lines < 0 ? -lines : lines);
  if (lines == 0 || n >= height) {
    for (unsigned r = top; r <= bottom; r++) {
      std::snprintf(seq, sizeof seq, "\e[%u;1H\e[2K", r + 1);
      s += seq;
    }
  } else {
    std::snprintf(seq, sizeof seq, "\e[%u;%ur\e[%u;1H", top + 1, bottom + 1,
                  (lines > 0 ? bottom : top) + 1);
    s += seq;
    for (unsigned i = 0; i < n; i++) s += lines > 0 ? "\eD" : "\eM";
    s += "\e[r";
  }
  s += "\e8";
  con.put(s);
}

}  // namespace console
