#include "platform/system.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/dostime.h"

namespace platform {

void (*beforeexit)() = nullptr;

DateTime started{};

DateTime now() {
  return localdatetime(std::time(nullptr));
}

std::optional<std::string> envvar(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void fatalstop(const char* message) {
  if (beforeexit) beforeexit();
  std::fflush(stdout);
  std::fprintf(stderr, "\nABORT:- %s\n", message);
  std::exit(0x7FFF & 0xFF);
}

}  // namespace platform
