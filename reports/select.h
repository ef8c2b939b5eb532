// File selection: the SelectionSpec with its dialog (`getsel`) and per-file test
// (`selfile`), the printable date and time `selfile` fills; the wildcard match and
// the file-spec reader are console/filespec.h. One SelectionSpec, `sel`,
// lives for the whole run and owns its patterns; the listings and the comment
// editor both walk the Catalogue's order array through `selfile`.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/filespec.h"
#include "dos/console.h"
#include "dos/core.h"

namespace reports {

constexpr int kMaxOptions = 8;

struct SelectionSpec {
  uint16_t count = 0;                          ///< option numbers read by the last dialog
  int options[kMaxOptions] = {};               ///< the option numbers, in typed order
  uint16_t flags[kMaxOptions + 1] = {};        ///< flags[1..8]: 1 when that option is on
  platform::CoreText name;                     ///< option 1: name pattern (9-byte block)
  platform::CoreText ext;                      ///< option 1: extension pattern (4-byte block)
  std::optional<platform::CoreText> subdir;    ///< option 2: "\GAMES*"; none matches nothing
  std::optional<platform::CoreText> disk;      ///< option 3: 11 characters, blank-filled
  std::optional<platform::CoreText> category;  ///< option 4; none: files without one
  std::optional<platform::CoreText> comment;   ///< option 7; none: files without one
  uint16_t earliest = 0;                       ///< option 5: packed date
  uint16_t latest = 0;                         ///< option 5: packed date
  uint32_t minsize = 0;                        ///< option 6
  uint32_t maxsize = 1000000;                  ///< option 6
};

/// A file's (or volume's) date and time in the form the listings print.
struct Printable {
  uint16_t day = 0, month = 0, year = 0;  ///< year in two digits
  uint16_t hour = 0, minute = 0, second = 0;
};

/// The SelectionSpec.
extern SelectionSpec sel;
/// The printable date and time of the file selfile tested last.
extern Printable printable;

/// The selection dialog: done when a selection was recorded, abandoned when
/// the user gave it up or an input was refused (its message already printed).
console::Outcome getsel(platform::Console& con);

/// Fills printable from file index i, then 0 when the file passes the
/// selection, 1 when it is excluded.
int selfile(uint16_t i);

/// Unpacks a packed DOS date into printable's day, month and two-digit year.
void unpackdate(uint16_t date);

/// Reads "%d,%d,..." as the dialogs do: blanks before each number and each
/// comma, an optional sign, at most max numbers; stops at the first number or
/// comma missing. Returns how many numbers were stored in out.
int readlist(std::string_view text, int max, int* out);

}  // namespace reports
