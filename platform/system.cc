#include "platform/system.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

void (*beforeexit)() = nullptr;

DateTime started{};

DateTime now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour,        tm.tm_min,     tm.tm_sec > 59 ? 59 : tm.tm_sec};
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
