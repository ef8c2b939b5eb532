#include "shell/menu.h"

namespace shell {

platform::DateTime started{};

int run() { return 0; }

}  // namespace shell
