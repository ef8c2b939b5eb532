// The keyboard and the screen. A Console hands out keys the way the PC BIOS did
// (character code and scan code) and takes the bytes the program prints; the DOS
// reads, the break flag and end of input are built on top of it here.
#pragma once

#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A key as BIOS interrupt 16h function 00h returned it: scan code in the high
/// byte, character code in the low byte (0 for keys without a character).
using Key = uint16_t;
inline uint8_t keychar(Key k) {
  return k & 0xFF;
}
inline uint8_t keyscan(Key k) {
  return k >> 8;
}
inline Key makekey(uint8_t scan, uint8_t ch) {
  return Key(scan << 8 | ch);
}

constexpr uint8_t kBel = 0x07;

// Scan codes of the keys without a character that the program cares about.
constexpr uint8_t kScanF1 = 0x3B;  // F1..F10 are 3Bh..44h
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B,
                  kScanRight = 0x4D, kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51,
                  kScanIns = 0x52, kScanDel = 0x53, kScanCtrlLeft = 0x73, kScanCtrlRight = 0x74;

/// The scan code a PC keyboard gives for a plain character (0 when none).
uint8_t scanof(uint8_t ch);
/// The scan code of the letter key, for Alt+letter (0 when ch is not a letter).
uint8_t altscan(uint8_t ch);

/// The size of a screen in characters.
struct ScreenSize {
  unsigned cols = 80;  ///< columns
  unsigned rows = 25;  ///< rows
};

class Console {
 public:
  virtual ~Console() = default;

  /// What bioskey(true) returns when the screen has to be drawn again: the
  /// terminal was resized, or the run went on after a stop (fg). No key is so.
  static constexpr Key kRedraw = 0xFFFF;

  /// Waits for one key (BIOS kind: no echo, Ctrl-C is just 03h). At end of
  /// input calls the end-of-input handler, which does not return. redraws:
  /// kRedraw may come in place of a key.
  Key bioskey(bool redraws = false);

  /// The screen's size; none when the output is no terminal (any size will do).
  virtual std::optional<ScreenSize> screensize() { return std::nullopt; }
  /// True when the screen shows UTF-8: pututf8 can show more than code page 437.
  virtual bool showsutf8() const { return false; }
  /// Prints text written in UTF-8 as it is; only where showsutf8() is true may
  /// it hold more than ASCII.
  virtual void pututf8(std::string_view text) { put(text); }
  /// MS-DOS function 01h: one character with echo; an extended key gives 0 and
  /// its scan code on the next call. Ctrl-C sets the break flag and goes on waiting.
  uint8_t readecho();
  /// MS-DOS function 08h: as readecho, without echo.
  uint8_t readnoecho();

  /// DOS looked for Ctrl-C at every console output: between the lines of a
  /// listing, a Ctrl-C waiting first in the keyboard shows "^C", sets the break
  /// flag and is taken; any other key stays for the next read.
  /// A signal that ends the run is seen here too, so a listing stops at its next entry.
  void checkbreak();

  /// Prints bytes as the program produced them (its own escape sequences pass).
  virtual void put(std::string_view bytes) = 0;
  /// printf into the console.
  void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void vprint(const char* fmt, va_list ap);

  /// 1 once Ctrl-Break or Ctrl-C was seen; cleared by the listings.
  static volatile std::sig_atomic_t breakflag;  // written by the SIGINT handler

  /// Called when no key will ever come again (end of input, hangup, a signal
  /// that ends the run); it does not return.
  std::function<void()> onendofinput;

  /// The signal that ended the run's input ("SIGTERM"); empty when none came.
  virtual std::string endsignal() const { return {}; }

 protected:
  /// The next key from the device; false at end of input.
  virtual bool nextkey(Key& k) = 0;
  /// A key that is already waiting, without waiting for one; false when none.
  virtual bool pollkey(Key&) { return false; }
  /// As nextkey, or kRedraw when the screen has to be drawn again.
  virtual bool nextscreenkey(Key& k) { return nextkey(k); }

 private:
  uint8_t dosread(bool echo);
  [[noreturn]] void endinput();
  std::optional<Key> ahead_;  // a key checkbreak saw that was not Ctrl-C
  int pendingscan_ = -1;      // the scan code a DOS read still owes
};

/// printf into a string.
std::string vformat(const char* fmt, va_list ap);

/// How many keys all consoles have read so far: between two keys nothing the
/// user does can have changed a disk, so the drives look at it once.
uint64_t keysread();

/// Text from outside (disk names, database text) made safe for the screen:
/// control characters become ".", everything else is left for the console to show.
std::string shown(std::string_view outside);

}  // namespace platform
