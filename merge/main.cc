// dornavik-merge: merges two database files into a third.
#include <cstdio>
#include <cstdlib>

#include "merge/merge.h"
#include "platform/drive.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/terminal.h"

int main() {
  auto con = platform::terminalconsole();
  con->onendofinput = [] {
    platform::endrun(
        1, "\ndornavik-merge: the keyboard input has ended, so the merge cannot go on.\n");
  };
  auto drives = platform::hostdrives();
  auto files = platform::hostfiles(*drives);
  platform::Dos dos{*con, *files, *drives};
  return merge::run(dos);
}
