#include "shelf/commands.h"

#include <cstdio>

namespace shelf {

void complain(const std::string& line) {
  std::fprintf(stderr, "dornavik-shelf: %s\n", line.c_str());
}

}  // namespace shelf
