// Sorting: the SortSpec with its dialog (`getsort`), the multi-key comparison of
// two files (`filecmp`) and the string comparison every sort uses. One SortSpec,
// `sortspec`, lives for the whole run. A sort permutes only the Catalogue's
// order array; the records never move.
#pragma once

#include <cstdint>

#include "console/conio.h"
#include "dos/console.h"

namespace reports {

constexpr int kMaxKeys = 10;
/// The backup report's own key: files on the backup-check volume first.
constexpr uint16_t kBackupKey = 11;

struct SortSpec {
  uint16_t count = 0;            ///< keys in use
  uint16_t keys[kMaxKeys] = {};  ///< 1..10 from the dialog, 11 from the backup report, 0 none
  int16_t dirs[kMaxKeys] = {};   ///< +1 ascending, -1 descending
  uint16_t backupvol = 0;        ///< the volume key 11 looks for
};

/// The SortSpec.
extern SortSpec sortspec;

/// The sort dialog: done when the order array is ready (sorted, or kept for
/// "0"), abandoned when the user gave it up or a key was refused.
console::Outcome getsort(platform::Console& con);

/// Negative when file a goes first, positive when b does, 0 when the keys
/// cannot tell them apart.
int filecmp(uint16_t a, uint16_t b);

/// Resets the order array to 0, 1, 2, ... and sorts it with filecmp, between
/// "Sorting..." and "\n".
void sortfiles(platform::Console& con);

/// Byte by byte, case counts, a prefix first; codes 128..255 sort below every
/// other code and below the end of a string. -1, 0 or 1.
int sortcmp(const char* a, const char* b);

}  // namespace reports
