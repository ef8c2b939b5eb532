// The start-up of dornavik and its main menu loop.
#pragma once

#include "dos/dos.h"

namespace shell {

/// Runs the program on the machine it is given: start-up, then the menu until
/// Q. Returns the exit status.
int run(platform::Dos& dos);

}  // namespace shell
