// dornavik: the disk indexing program.
#include "shell/menu.h"

int main() {
  return shell::run();
}
