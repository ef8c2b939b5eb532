// The start-up of dornavik and its main menu loop.
#pragma once

#include "platform/system.h"

namespace shell {

/// The date and time the run started, read once: stamps new volumes, heads listings.
extern platform::DateTime started;

/// Runs the program: start-up, then the menu until Q. Returns the exit status.
int run();

}  // namespace shell
