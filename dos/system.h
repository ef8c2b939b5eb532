// Date, time, environment, the host's character set and the two ways a
// program ends early.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct DateTime {
  int year, month, day, hour, minute, second;
};

/// MS-DOS functions 2Ah and 2Ch: the local date and time now.
DateTime now();

/// The date and time the run started, read once at start-up: stamps new
/// volumes, heads listings.
extern DateTime started;

/// An environment variable, or none when it is not set.
std::optional<std::string> envvar(const char* name);

/// The one way a run ends early: puts the terminal back (beforeexit), flushes
/// standard output, writes message (when given) on standard error and exits
/// with status. Whoever must save work first (the rescue file) does so before.
[[noreturn]] void endrun(int status, const char* message = nullptr);

/// The fatal stop: "\nABORT:- ", the message and "\n" on standard error, exit
/// status 255 (DOS passed on the low byte of 7FFFh).
[[noreturn]] void fatalstop(const char* message);

/// Called by endrun before the program ends: puts the terminal back. Set by the
/// terminal console.
extern void (*beforeexit)();

}  // namespace platform
