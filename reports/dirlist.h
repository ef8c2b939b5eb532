// The file listings of the main menu: F finds files (mode 0), P sorts and
// prints (mode 1), B lists the files of one disk that have no current backup on
// another disk (mode 2); with the page header (`dirhead`) and the estimate of
// how many lines an entry takes. A listing owns its output from open to close.
#pragma once

#include <cstdint>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "dos/dos.h"

namespace reports {

/// How a file's entry is laid out: its lines, and whether the comment and
/// the category each go on a line of their own.
struct Layout {
  int lines = 1;              ///< lines the entry takes
  bool commentline = false;   ///< the comment starts a line of its own
  bool categoryline = false;  ///< the category starts a line of its own
};

/// The layout of file f under the print switches and printer width of c.
Layout layout(const catalogue::FileRecord& f, const config::Config& c);

/// The three listings of dirlist, by the mode numbers of the menu's F, P and B.
enum class ListMode { find = 0, print = 1, backup = 2 };

/// Find, print and sort, or the backup check. The Catalogue holds files.
void dirlist(platform::Dos& dos, ListMode mode);

}  // namespace reports
