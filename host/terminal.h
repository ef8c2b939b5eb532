// The Console of a real run: standard input and output. On a terminal the
// keyboard is put in raw mode for the run and put back on every way out.
#pragma once

#include <memory>

#include "dos/console.h"

namespace platform {

/// Creates the program's console. Installs the signal handlers: SIGINT sets
/// the break flag; SIGHUP, SIGTERM and the other signals that would end the run
/// end its input instead (endsignal() names the one), so it can rescue its data.
std::unique_ptr<Console> terminalconsole();

}  // namespace platform
