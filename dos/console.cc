#include "dos/console.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dos/dosname.h"
#include "dos/system.h"

namespace platform {

volatile std::sig_atomic_t Console::breakflag = 0;

namespace {

// US keyboard scan codes for the printable characters 20h..7Eh.
constexpr uint8_t kScanOfAscii[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

}  // namespace

uint8_t scanof(uint8_t ch) {
  switch (ch) {
    case 0x08:
      return 0x0E;
    case 0x09:
      return 0x0F;
    case 0x0D:
      return 0x1C;
    case 0x1B:
      return 0x01;
    case 0x7F:
      return 0x0E;
  }
  if (ch >= 0x20 && ch <= 0x7E) return kScanOfAscii[ch - 0x20];
  if (ch >= 1 && ch <= 26) return kScanOfAscii['a' - 0x20 + ch - 1];  // Ctrl+letter
  return 0;
}

uint8_t altscan(uint8_t ch) {
  ch = uint8_t(dosupper(char(ch)));
  if (ch < 'A' || ch > 'Z') return 0;
  return kScanOfAscii[ch - 0x20];
}

namespace {
uint64_t keycount = 0;
}  // namespace

uint64_t keysread() {
  return keycount;
}

Key Console::bioskey(bool redraws) {
  Key k;
  if (ahead_) {
    k = *ahead_;
    ahead_.reset();
    return k;
  }
  // A redraw counts as a key too: a stop may have been the time to change disks.
  if (!(redraws ? nextscreenkey(k) : nextkey(k))) endinput();
  ++keycount;
  return k;
}

void Console::endinput() {
  if (onendofinput) onendofinput();
  endrun(1, "dornavik: no more keyboard input\n");
}

uint8_t Console::dosread(bool echo) {
  if (pendingscan_ >= 0) {
    uint8_t scan = uint8_t(pendingscan_);
    pendingscan_ = -1;
    if (echo) put(std::string_view(reinterpret_cast<const char*>(&scan), 1));
    return scan;
  }
  for (;;) {
    Key k = bioskey();
    uint8_t ch = keychar(k);
    if (ch == 0x03) {  // Ctrl-C: DOS shows its mark, calls the break handler, reads on
      breakflag = 1;
      put("^C\n");
      continue;
    }
    if (ch == 0) pendingscan_ = keyscan(k);
    if (echo && ch != 0) put(std::string_view(reinterpret_cast<const char*>(&ch), 1));
    return ch;
  }
}

void Console::checkbreak() {
  if (!endsignal().empty()) endinput();
  if (!ahead_) {
    Key k;
    if (pollkey(k)) ahead_ = k;
  }
  if (ahead_ && keychar(*ahead_) == 0x03) {
    ahead_.reset();
    breakflag = 1;
    put("^C\n");
  }
}

uint8_t Console::readecho() {
  return dosread(true);
}
uint8_t Console::readnoecho() {
  return dosread(false);
}

std::string vformat(const char* fmt, va_list ap) {
  char small[512];
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return {};
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  std::string big(size_t(n), '\0');
  std::vsnprintf(big.data(), big.size() + 1, fmt, ap);
  return big;
}

void Console::vprint(const char* fmt, va_list ap) {
  put(vformat(fmt, ap));
}

void Console::print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint(fmt, ap);
  va_end(ap);
}

std::string shown(std::string_view outside) {
  std::string s(outside);
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '.';
  }
  return s;
}

}  // namespace platform
