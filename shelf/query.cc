// The query side's commands, until they are written: each says so and fails.
#include "shelf/commands.h"

namespace shelf {

namespace {

int notyet(const char* name) {
  complain(std::string(name) + " is not available yet");
  return kNothingDone;
}

}  // namespace

int runfind(const Invocation&) {
  return notyet("find");
}
int rundups(const Invocation&) {
  return notyet("dups");
}
int runexport(const Invocation&) {
  return notyet("export");
}
int runimport(const Invocation&) {
  return notyet("import");
}
int runremove(const Invocation&) {
  return notyet("remove");
}
int runinfo(const Invocation&) {
  return notyet("info");
}

int runhelp(const Invocation& inv) {
  if (!inv.args.empty() && inv.args[0] == "--version") {
    std::printf("dornavik-shelf 3.0\n");
    return kAllDone;
  }
  std::printf(
      "usage: dornavik-shelf [--shelf FILE] COMMAND [ARGS]\n"
      "  add [-j N] [--as-disk] PATH...\n");
  return kAllDone;
}

}  // namespace shelf
