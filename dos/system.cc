#include "dos/system.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dos/dostime.h"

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

void endrun(int status, const char* message) {
  if (beforeexit) beforeexit();
  std::fflush(stdout);
  if (message) std::fputs(message, stderr);
  std::exit(status);
}

void fatalstop(const char* message) {
  std::string text = std::string("\nABORT:- ") + message + "\n";
  endrun(0x7FFF & 0xFF, text.c_str());
}

}  // namespace platform
