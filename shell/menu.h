// The start-up of dornavik and its main menu loop.
#pragma once

namespace shell {

/// Runs the program: start-up, then the menu until Q. Returns the exit status.
int run();

}  // namespace shell
