// The three instruction screens offered at start-up.
#pragma once

#include "dos/console.h"

namespace shell {

/// Shows the screens one after the other, each waiting for a key; returns
/// with the screen cleared.
void instructions(platform::Console& con);

}  // namespace shell
