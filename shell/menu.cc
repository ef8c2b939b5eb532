#include "shell/menu.h"

namespace shell {

int run() {
  return 0;
}

}  // namespace shell
