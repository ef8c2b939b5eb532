// dornavik-merge: merges two database files into a third.
#include "merge/merge.h"
#include "platform/drive.h"
#include "platform/files.h"
#include "platform/terminal.h"

int main() {
  auto con = platform::terminalconsole();
  auto files = platform::hostfiles();
  auto drives = platform::hostdrives();
  platform::Dos dos{*con, *files, *drives};
  return merge::run(dos);
}
