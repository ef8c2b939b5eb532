// The command line of both programs: nothing, --help or --version. Read
// before the terminal is touched, so asking for help changes nothing on it.
#pragma once

#include <optional>

namespace platform {

/// What a program says about itself.
struct Usage {
  const char* program;  ///< its name, "dornavik"
  const char* about;    ///< the lines after "Usage:", ending in "\n"
};

/// No arguments: none, the run goes on. --help: the usage on standard output,
/// 0. --version: the version, 0. Anything else: the usage on standard
/// error, 2. An answer that cannot be written gives 1.
std::optional<int> commandline(int argc, char** argv, const Usage& usage);

}  // namespace platform
