// The commands of dornavik-shelf, one function each, run by the dispatch
// table in main.cc. Each returns the program's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shelf {

/// Exit statuses: every path done, some not (each named on standard error),
/// none (usage, an unknown command, a shelf that cannot be opened or written).
constexpr int kAllDone = 0, kSomeFailed = 1, kNothingDone = 2;

/// What the command line gave a command.
struct Invocation {
  std::string program;               ///< "dornavik-shelf", for messages
  std::optional<std::string> shelf;  ///< --shelf FILE when given
  std::vector<std::string> args;     ///< the words after the command's name
};

/// Prints "dornavik-shelf: " and the line on standard error.
void complain(const std::string& line);

int runadd(const Invocation& inv);   // shelf/add.cc
int runfind(const Invocation& inv);  // the query side
int rundups(const Invocation& inv);
int runexport(const Invocation& inv);
int runimport(const Invocation& inv);
int runremove(const Invocation& inv);
int runinfo(const Invocation& inv);
int runhelp(const Invocation& inv);

}  // namespace shelf
