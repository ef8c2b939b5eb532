// The E option: the screen that shows the 26 predefined categories and edits
// them on their Alt+letter keys. The texts themselves live in console/predef.h.
#pragma once

#include "dos/console.h"

namespace comments {

/// Mode 0: the start-up set-up with the four defaults. Mode 1: the E dialog.
/// Any other mode does nothing.
void categories(platform::Console& con, int mode);

}  // namespace comments
