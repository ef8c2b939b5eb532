// Stand-ins for operations being written on other branches.
#include "shell/options.h"

namespace shell {

std::optional<std::string> rescue(platform::Dos&) {
  return std::nullopt;
}

}  // namespace shell
