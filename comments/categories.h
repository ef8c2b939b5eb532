// The E option: the screen that shows the 26 predefined categories and edits
// them on their Alt+letter keys. The texts themselves live in console/predef.h.
#pragma once

#include "dos/console.h"

namespace comments {

/// What categories does: the start-up set-up with the four defaults, or the E
/// dialog.
enum class CategoryMode { setup = 0, edit = 1 };

void categories(platform::Console& con, CategoryMode mode);

}  // namespace comments
