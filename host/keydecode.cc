#include "host/keydecode.h"

#include <string>

#include "dos/cp437.h"

namespace platform {

namespace {

constexpr Key kNoMeaning = 0;
Key ext(uint8_t scan) {
  return makekey(scan, 0);
}

// The final byte of a CSI or SS3 sequence without a number.
Key finalkey(int c, int modifier) {
  bool ctrl = modifier == 5;
  switch (c) {
    case 'A':
      return ext(kScanUp);
    case 'B':
      return ext(kScanDown);
    case 'C':
      return ext(ctrl ? kScanCtrlRight : kScanRight);
    case 'D':
      return ext(ctrl ? kScanCtrlLeft : kScanLeft);
    case 'H':
      return ext(kScanHome);
    case 'F':
      return ext(kScanEnd);
    case 'P':
      return ext(kScanF1);
    case 'Q':
      return ext(kScanF1 + 1);
    case 'R':
      return ext(kScanF1 + 2);
    case 'S':
      return ext(kScanF1 + 3);
    case 'c':
      return ext(kScanCtrlRight);  // rxvt
    case 'd':
      return ext(kScanCtrlLeft);
  }
  return kNoMeaning;
}

// ESC [ n ~
Key tildekey(int n) {
  switch (n) {
    case 1:
    case 7:
      return ext(kScanHome);
    case 2:
      return ext(kScanIns);
    case 3:
      return ext(kScanDel);
    case 4:
    case 8:
      return ext(kScanEnd);
    case 5:
      return ext(kScanPgUp);
    case 6:
      return ext(kScanPgDn);
  }
  if (n >= 11 && n <= 15) return ext(uint8_t(kScanF1 + n - 11));
  if (n >= 17 && n <= 21) return ext(uint8_t(kScanF1 + 5 + n - 17));
  return kNoMeaning;
}

// A byte no sequence holds (ESC, a control character, one beyond ASCII): it
// breaks the sequence and starts the next key.
bool outside(int c) {
  return c >= 0 && (c < 0x20 || c >= 0x7F);
}

}  // namespace

// The last byte of a sequence, or none when c broke it (held for the next key).
int KeyDecoder::ending(int c) {
  if (!outside(c)) return c;
  held_ = c;
  return -1;
}

Key KeyDecoder::csi() {
  int c = ending(byte(kSequenceMs));
  if (c == '[') {  // Linux console F1..F5
    c = ending(byte(kSequenceMs));
    return c >= 'A' && c <= 'E' ? ext(uint8_t(kScanF1 + c - 'A')) : kNoMeaning;
  }
  int params[2] = {0, 0};
  int count = 0;
  while (c >= 0 && ((c >= '0' && c <= '9') || c == ';')) {
    if (c == ';') {
      if (count < 1)
        count++;
      else
        count = 2;
    } else if (count < 2) {
      params[count] = params[count] * 10 + (c - '0');
    }
    c = ending(byte(kSequenceMs));
  }
  if (c < 0) return kNoMeaning;
  if (c == '~') return tildekey(params[0]);
  return finalkey(c, params[1]);
}

Key KeyDecoder::utf8(int lead) {
  int more = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0) return kNoMeaning;
  char32_t cp = char32_t(lead & (0x3F >> more));
  for (int i = 0; i < more; i++) {
    int c = byte(kSequenceMs);
    if (c < 0) return kNoMeaning;
    if ((c & 0xC0) != 0x80) {
      held_ = c;  // not part of this character: the start of the next key
      return kNoMeaning;
    }
    cp = cp << 6 | char32_t(c & 0x3F);
  }
  uint8_t b = unitocp437(cp);
  return b ? makekey(0, b) : kNoMeaning;
}

int KeyDecoder::byte(int timeoutms) {
  if (held_ < 0) return source_(timeoutms);
  int b = held_;
  held_ = -1;
  return b;
}

std::optional<Key> KeyDecoder::next() {
  int b = byte(-1);
  if (b == -3) return Console::kRedraw;
  if (b == -2 || b == -1) return std::nullopt;
  if (b == 0x1B) {
    int c = byte(kEscPauseMs);
    if (c < 0) return makekey(scanof(0x1B), 0x1B);
    if (c == '[') return csi();
    if (c == 'O') {  // SS3, or Alt+Shift+O when nothing follows
      int f = byte(kSequenceMs);
      if (f < 0) return ext(altscan('O'));
      f = ending(f);
      return f < 0 ? kNoMeaning : finalkey(f, 0);
    }
    uint8_t scan = altscan(uint8_t(c));
    return scan ? ext(scan) : kNoMeaning;
  }
  if (b == 0x7F || b == 0x08) return makekey(scanof(0x08), 0x08);
  if (b == 0x0A || b == 0x0D) return makekey(scanof(0x0D), 0x0D);
  if (b >= 0x80) return utf8(b);
  return makekey(scanof(uint8_t(b)), uint8_t(b));
}

}  // namespace platform
