#include "testing/scriptconsole.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

ScriptConsole& ScriptConsole::type(std::string_view text) {
  for (char c : text) {
    uint8_t ch = static_cast<uint8_t>(c);
    if (ch == '\n') ch = 0x0D;
    keys_.push_back(makekey(scanof(ch), ch));
  }
  return *this;
}

ScriptConsole& ScriptConsole::press(Key k) {
  keys_.push_back(k);
  return *this;
}

ScriptConsole& ScriptConsole::alt(char letter) {
  keys_.push_back(makekey(altscan(static_cast<uint8_t>(letter)), 0));
  return *this;
}

bool ScriptConsole::nextkey(Key& k) {
  if (keys_.empty()) {
    if (!onendofinput) {
      std::fprintf(stderr, "ScriptConsole: the script ran out of keys; printed so far:\n%s\n",
                   out.c_str());
      std::abort();
    }
    return false;
  }
  k = keys_.front();
  keys_.pop_front();
  return true;
}

}  // namespace platform
