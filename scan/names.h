// The one rule for names that come from a disk or an archive: a name DOS could
// not have stored is refused, never stored. The callers decide what refusing
// means: the walk skips the entry, an archive stops, a label counts as none.
#pragma once

#include <optional>
#include <string_view>

namespace scan {

/// A file name split the way the Catalogue stores it.
struct DosName {
  char name[9] = {};  ///< before the first ".", 1 to 8 characters
  char ext[4] = {};   ///< after it, 0 to 3 characters
};

/// Splits NAME.EXT into its parts; none when DOS could not hold the name: an
/// empty or blank-led name part, a part longer than 8.3, a second ".", a control
/// character (00h-1Fh, 7Fh) or one of "*+,/:;<=>?[\]| . Bytes 80h-FFh are
/// code page 437 letters and pass. "." and ".." are refused too.
std::optional<DosName> dosname(std::string_view raw);

/// True when a volume label (11 bytes as stored) can be kept: no control
/// character. Labels may hold the punctuation that file names may not.
bool goodlabel(std::string_view label);

}  // namespace scan
