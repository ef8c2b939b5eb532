// Whether the host speaks UTF-8: the locale's character set, asked once.
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"

namespace platform {

namespace {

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
  return fromlocale;
}

}  // namespace platform
