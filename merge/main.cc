// dornavik-merge: merges two database files into a third.
#include <cstdio>
#include <cstdlib>

#include "merge/merge.h"
#include "platform/drive.h"
#include "platform/files.h"
#include "platform/terminal.h"

int main() {
  auto con = platform::terminalconsole();
  con->onendofinput = [] {
    std::fflush(stdout);
    std::fputs("\ndornavik-merge: the keyboard input has ended, so the merge cannot go on.\n",
               stderr);
    std::exit(1);
  };
  auto drives = platform::hostdrives();
  auto files = platform::hostfiles(*drives);
  platform::Dos dos{*con, *files, *drives};
  return merge::run(dos);
}
