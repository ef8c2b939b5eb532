// Stand-ins for operations being written on other branches.
#include "catalogue/rescue.h"
#include "shell/options.h"

namespace shell {

std::optional<std::string> rescue(platform::Dos& dos) {
  return catalogue::rescue(dos);
}

}  // namespace shell
