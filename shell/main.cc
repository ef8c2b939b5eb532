// dornavik: the disk indexing program.
#include "host/cmdline.h"
#include "host/host.h"
#include "host/terminal.h"
#include "shell/menu.h"

namespace {

constexpr platform::Usage kUsage = {
    "dornavik",
    "Catalogues a collection of floppy disks in one database file: each disk's\n"
    "label, free space, directories and files, and the members of archives\n"
    "(.ARC, .PAK, .ZIP, .LZH, .LHA, .ARJ; the .ARC question of O covers them all).\n"
    "Files can be given comments and categories, selected, sorted and listed;\n"
    "further reports find files, show files with no backup on another disk and\n"
    "list the disks. Everything is asked on the screen, from the main menu.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto done = platform::commandline(argc, argv, kUsage)) return *done;
  auto con = platform::terminalconsole();
  auto drives = platform::hostdrives();
  auto files = platform::hostfiles(*drives);
  platform::Dos dos{*con, *files, *drives};
  return shell::run(dos);
}
