// The C option: `addcom`, the full-screen editor that walks the selected files in
// the current order and gives each a comment and a category. Its buffers (copy
// buffer, new texts) live for one call; what it stores belongs to the FileRecords.
#pragma once

#include <cstdint>

#include "console/conio.h"
#include "dos/dos.h"

namespace comments {

/// Longest comment or category the editor takes.
constexpr int kTextLen = 64;

/// What the walk asks of the file selection. The program's one is `selection()`;
/// tests may hand in their own.
struct Selection {
  /// The selection dialog: done when the walk may go on.
  console::Outcome (*getsel)(platform::Dos& dos);
  /// 1 when the file of this index is excluded, 0 when it passes.
  int (*selfile)(uint16_t index);
  /// True when the last dialog selected by file spec alone.
  bool (*specalone)();
  /// Reads a new file spec into the selection: done when one was given.
  console::Outcome (*newspec)(platform::Console& con);
};

/// The selection of the S, P and C options.
const Selection& selection();

/// `addcom`: the editor, until PF10, the end of the walk or the end of memory.
void addcom(platform::Dos& dos, const Selection& sel = selection());

}  // namespace comments
