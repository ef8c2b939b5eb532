// Turns the bytes a terminal sends into PC keys: xterm, VT220 and Linux console
// sequences for the function and cursor keys, ESC+letter for Alt+letter, UTF-8
// for the characters code page 437 has.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "dos/console.h"

namespace platform {

/// Returns the next byte, -1 when none came within timeoutms (a negative
/// timeout waits for ever), -2 at end of input, -3 when a wait for a new key
/// was cut short because the screen has to be drawn again (Console::kRedraw).
using ByteSource = std::function<int(int timeoutms)>;

/// How long a lone ESC waits for the rest of a sequence.
constexpr int kEscPauseMs = 60;
/// How long a sequence already begun (ESC [, ESC O, a UTF-8 lead byte) waits for
/// each further byte: a terminal's write may reach us in pieces, and a piece
/// taken for typing would turn the rest of the key into letters.
constexpr int kSequenceMs = 500;

/// Keys from the bytes of one source. A byte that breaks a UTF-8 sequence or
/// an escape sequence ends it (a key without a meaning) and is read again as
/// the start of the next key, so a broken sequence costs no typed key.
class KeyDecoder {
 public:
  explicit KeyDecoder(ByteSource source) : source_(std::move(source)) {}
  /// The next key, or none at end of input. A key without a meaning is 0000h.
  std::optional<Key> next();
  /// A byte is already here, read but not yet decoded.
  bool holding() const { return held_ >= 0; }

 private:
  int byte(int timeoutms);
  Key utf8(int lead);
  Key csi();
  int ending(int c);
  ByteSource source_;
  int held_ = -1;
};

}  // namespace platform
