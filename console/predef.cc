#include "console/predef.h"

#include "dos/core.h"

namespace console {

std::array<std::string, 26> predefined;

namespace {

// Scan codes 10h..32h, the PC keyboard's letter rows; 0 for keys that are no letter.
constexpr char kAltLetters[35] = {
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0,   0,   0,   0,   'A', 'S', 'D', 'F',
    'G', 'H', 'J', 'K', 'L', 0,   0,   0,   0,   0,   'Z', 'X', 'C', 'V', 'B', 'N', 'M',
};

}  // namespace

int altletter(uint8_t scan) {
  if (scan < 0x10 || scan > 0x32) return -1;
  char c = kAltLetters[scan - 0x10];
  return c ? c - 'A' : -1;
}

void predefsetup() {
  // The 26 buffers of 23 bytes a DOS program took once and kept; the texts live
  // in predefined, the blocks exist so the memory model counts what the PC counted.
  static bool taken = false;
  if (!taken) {
    for (int i = 0; i < 26; i++)
      if (!platform::core().take(kCategoryLen + 1)) platform::allocabort();
    taken = true;
  }
  predefined.fill("");
  predefined['B' - 'A'] = "Business";
  predefined['G' - 'A'] = "Games";
  predefined['U' - 'A'] = "Utilities";
  predefined['W' - 'A'] = "Word Processing";
}

}  // namespace console
