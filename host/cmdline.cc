#include "host/cmdline.h"

#include <cstdio>
#include <cstring>

#include "dos/version.h"

namespace platform {

namespace {

// The environment both programs read: the drives serve names with X: in the
// merge utility too.
constexpr const char* kEnvironment =
    "\n"
    "Environment:\n"
    "  TAVO_A ... TAVO_Z  what drive A: ... Z: holds: a disk image, a block device\n"
    "                     or a folder; a ':'-separated list or a glob of images is\n"
    "                     a disk changer, one disk after another. Images are raw,\n"
    "                     or ImageDisk, TeleDisk, CopyQM or CFI (read-only)\n"
    "  TAVOCNF            the configuration file (default DORNAVIK.CNF)\n"
    "  TAVODIR            the default database file (default DORNAVIK.DIR)\n"
    "  TAVOCORE           the memory budget in bytes (default 420000)\n"
    "  TAVOPRN            the device or file PRN: listings go to (default: lp)\n"
    "\n"
    "Example: catalogue a folder of floppy images, one after another, in drive A:\n"
    "  TAVO_A='/floppies/*.img' dornavik\n"
    "\n"
    "See the manual page for more.\n";

bool print(std::FILE* to, const Usage& u) {
  return std::fprintf(to, "Usage: %s [--help | --version]\n\n%s%s", u.program, u.about,
                      kEnvironment) > 0 &&
         std::fflush(to) == 0;
}

}  // namespace

std::optional<int> commandline(int argc, char** argv, const Usage& usage) {
  if (argc <= 1) return std::nullopt;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return print(stdout, usage) ? 0 : 1;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    bool ok = std::strcmp(usage.program, "dornavik") == 0
                  ? std::printf("dornavik %s\n", kVersion) > 0
                  : std::printf("%s (dornavik) %s\n", usage.program, kVersion) > 0;
    return ok && std::fflush(stdout) == 0 ? 0 : 1;
  }
  print(stderr, usage);
  return 2;
}

}  // namespace platform
