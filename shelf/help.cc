// help, --help and --version: the usage of the program and of each command.
#include <cstdio>
#include <cstring>

#include "dos/version.h"
#include "shelf/commands.h"

namespace shelf {

namespace {

const struct {
  const char* name;
  const char* text;
} kHelp[] = {
    {"add",
     "usage: dornavik-shelf add [-j N] [--as-disk] PATH...\n"
     "Reads disk images, block devices and folders of images onto the shelf.\n"},
    {"find",
     "usage: dornavik-shelf find [--json] [FILTERS] [PATTERN...]\n"
     "Lists the files and archive members a DOS wildcard PATTERN (*.EXE, WP?.*)\n"
     "matches, any case; with no pattern every one the filters take. A pattern\n"
     "without a \".\" takes names without an extension, as in dornavik.\n"
     "  --json            one JSON object a line\n"
     "  --text WORDS      each word somewhere in the name, path, comment,\n"
     "                    category, description or label, any case\n"
     "  --size MIN[-MAX]  size in bytes, both ends included\n"
     "  --after DATE      dated on or after DATE (YYYY-MM-DD)\n"
     "  --before DATE     dated on or before DATE\n"
     "  --disk PATTERN    on disks whose label or image path matches (* and ?)\n"
     "  --hash HEX        CRC-32, MD5 or SHA-1, or at least 8 leading digits\n"
     "Exit status: 0 something matched, 1 nothing did, 2 an error.\n"},
    {"dups",
     "usage: dornavik-shelf dups [--json] [--disks] [--min-size N]\n"
     "Lists groups of identical files by SHA-1, the most space wasted first;\n"
     "members known only by their CRC-32 and size are grouped by those, marked\n"
     "\"crc32\". --min-size N leaves out files below N bytes (default 1).\n"
     "--disks: images with identical bytes, and disks with identical files.\n"},
    {"export",
     "usage: dornavik-shelf export --format csv|json|dir [--out FILE] [FILTERS] [PATTERN...]\n"
     "Writes what find would select: CSV with a header row, JSON lines, or a\n"
     "dornavik database file to load with G (dir). FILE is replaced only once\n"
     "written whole; without --out the output goes to standard output.\n"
     "The filters are those of find (dornavik-shelf help find).\n"},
    {"import",
     "usage: dornavik-shelf import FILE...\n"
     "Reads databases written by dornavik or dornavik-merge. Comments and\n"
     "categories go onto the files of disks already on the shelf with the same\n"
     "label and path; other disks are added as the database records them.\n"},
    {"remove",
     "usage: dornavik-shelf remove PATH...\n"
     "       dornavik-shelf remove --missing\n"
     "Takes disks off the shelf by image path, or every disk whose image is gone.\n"},
    {"info",
     "usage: dornavik-shelf info [--json]\n"
     "Counts the disks, files, members and bytes on the shelf, the formats, and\n"
     "tells the last add.\n"},
    {"help", "usage: dornavik-shelf help [COMMAND]\n"},
};

const char kUsage[] =
    "usage: dornavik-shelf [--shelf FILE] COMMAND [ARGS]\n"
    "Keeps many floppy disks in one searchable shelf.\n"
    "\n"
    "  add [-j N] [--as-disk] PATH...   read images, devices and folders\n"
    "  find [--json] [FILTERS] [PATTERN...]\n"
    "                                   list matching files and members\n"
    "  dups [--json] [--disks] [--min-size N]\n"
    "                                   identical files, images and disks\n"
    "  export --format csv|json|dir [--out FILE] [FILTERS] [PATTERN...]\n"
    "  import FILE...                   read dornavik database files\n"
    "  remove PATH... | --missing       take disks off the shelf\n"
    "  info [--json]                    what the shelf holds\n"
    "  help [COMMAND]                   this text, or a command's\n"
    "\n"
    "The shelf is --shelf FILE, else $DORNAVIK_SHELF, else\n"
    "$XDG_DATA_HOME/dornavik/shelf.db (~/.local/share/dornavik/shelf.db).\n"
    "See dornavik-shelf(1).\n";

}  // namespace

int runhelp(const Invocation& inv) {
  if (!inv.args.empty() && inv.args[0] == "--version") {
    std::printf("dornavik-shelf (dornavik) %s\n", platform::kVersion);
    return std::fflush(stdout) == 0 ? kAllDone : kSomeFailed;
  }
  if (inv.args.size() > 1) {
    complain("help takes one command name");
    return kNothingDone;
  }
  const char* text = kUsage;
  if (!inv.args.empty()) {
    text = nullptr;
    for (const auto& h : kHelp)
      if (inv.args[0] == h.name) text = h.text;
    if (!text) {
      complain("no command " + inv.args[0] + " (dornavik-shelf help lists them)");
      return kNothingDone;
    }
  }
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 ? kAllDone : kSomeFailed;
}

}  // namespace shelf
