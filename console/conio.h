// The console routines every dialog uses: the Y/N question, the line editor,
// the number prompt, the pauses, and the text-line reader and writer of the
// database and configuration files. Shared by dornavik and dornavik-merge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "dos/core.h"
#include "dos/files.h"

namespace console {

/// Asks a Y/N question whose prompt is already printed. def is 1 (Yes), 0 (No)
/// or anything else (no default, -1 by convention). Returns 1 or 0.
int yesno(platform::Console& con, int def);

/// Reads a line with editing into a block of size bytes (at most size - 1
/// characters), upper-casing as typed when upcase is set; Alt+letter appends
/// the predefined category. None when the line is empty or core ran out.
std::optional<platform::CoreText> getname(platform::Console& con, uint16_t size, int upcase);

/// A volume name as the user types it: at most 11 characters, upper-cased,
/// filled out with blanks to exactly 11. None for an empty line.
std::optional<platform::CoreText> getvolname(platform::Console& con);

/// Shows def and reads a number; def when the user only pressed Enter.
long getnum(platform::Console& con, long def);

/// How a dialog ended: its answer was taken, or the user gave it up (or a
/// reply was refused, its message already printed).
enum class Outcome { done, abandoned };

/// Asks "File %s already exists, OK to overwrite it (Y/N)? " when the file
/// exists: abandoned when the user refused to overwrite it.
Outcome askover(platform::Console& con, platform::Files& files, std::string_view name);

/// "Hit any key for main menu..." and a key without echo.
void hitkey(platform::Console& con);

/// "\n\aWhat?\n".
void what(platform::Console& con);

/// Inserts ch at pos of a field of len characters, dropping the last one, and
/// puts a NUL at len. pos must be below len.
void inschar(char* field, char ch, int pos, int len);

}  // namespace console
