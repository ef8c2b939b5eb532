#include "platform/system.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

namespace {

int utf8forced = -1;

// The locale's name says UTF-8 (any spelling): used when it is not installed.
bool utf8name() {
  for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* s = std::getenv(v);
    if (!s || !*s) continue;
    std::string t = s;
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t.find("utf-8") != std::string::npos || t.find("utf8") != std::string::npos;
  }
  return false;
}

// Asks the C library, then puts the program's own "C" character type back so
// nothing else changes with the user's locale.
bool utf8locale() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  std::string before = now ? now : "C";
  bool utf8 =
      std::setlocale(LC_CTYPE, "") ? std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 : utf8name();
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

}  // namespace

bool utf8host() {
  static const bool fromlocale = utf8locale();
  return utf8forced >= 0 ? utf8forced == 1 : fromlocale;
}

void setutf8host(bool on) {
  utf8forced = on ? 1 : 0;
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
