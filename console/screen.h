// The screen controls of the full-screen dialogs (the comment editor, the file
// viewer): the ANSI sequences the program prints, by name, over a Console.
#pragma once

#include <optional>
#include <string>

#include "dos/console.h"

namespace console {

/// Cursor home and clear the screen: "\e[H\e[2J".
void clearscreen(platform::Console& con);
/// Cursor to row, column, both counted from 1: "\e[%u;%uH".
void moveto(platform::Console& con, unsigned row, unsigned col);
/// Erase from the cursor to the end of the line: "\e[K".
void eraseeol(platform::Console& con);
/// Bold "\e[1m", normal "\e[0m", reverse video "\e[0;7m".
void bold(platform::Console& con);
void normal(platform::Console& con);
void reverse(platform::Console& con);
/// Normal, then attribute n (0 normal, 1 bold): "\e[0;%um".
void attribute(platform::Console& con, unsigned n);

/// The BIOS window scroll (interrupt 10h, functions 06h and 07h) over the full
/// width of rows top to bottom, counted from 0: lines above 0 scroll up, below 0
/// down, 0 clears the window. Blank lines come in with normal attributes; the
/// cursor stays where it was.
void scrollwindow(platform::Console& con, unsigned top, unsigned bottom, int lines);

/// The full-screen dialogs need an 80 x 25 screen. When it is smaller: "needs
/// at least 80 × 25; this terminal is 60 × 20", to be printed with pututf8
/// (code page 437 has no ×: "x" where the screen does not show UTF-8).
std::optional<std::string> toosmall(platform::Console& con);

}  // namespace console
