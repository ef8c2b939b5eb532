// dornavik-merge: merges two database files into a third.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/drive.h"
#include "dos/files.h"
#include "dos/system.h"
#include "host/cmdline.h"
#include "host/host.h"
#include "host/terminal.h"
#include "merge/merge.h"

namespace {

constexpr platform::Usage kUsage = {
    "dornavik-merge",
    "Merges two dornavik database files into a new one: asks for the two input\n"
    "files and a name for the merged file, which must not exist yet, renumbers\n"
    "the disks, subdirectories and files of the second after those of the first,\n"
    "and names the disks found in both.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto done = platform::commandline(argc, argv, kUsage)) return *done;
  auto con = platform::terminalconsole();
  con->onendofinput = [&con] {
    std::string sig = con->endsignal();
    std::string text = sig.empty() ? "the keyboard input has ended, so the merge cannot go on"
                                   : sig + " has ended the merge";
    platform::endrun(1, ("\ndornavik-merge: " + text + ".\n").c_str());
  };
  auto drives = platform::hostdrives();
  auto files = platform::hostfiles(*drives);
  platform::Dos dos{*con, *files, *drives};
  return merge::run(dos);
}
