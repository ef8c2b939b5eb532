// A console for tests: keys from a script, everything printed kept for
// comparison. Linked into tests, fuzz targets and benchmarks only.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "dos/console.h"

namespace platform {

/// A console fed from a script of keys, capturing everything printed. For tests.
class ScriptConsole : public Console {
 public:
  ScriptConsole() = default;
  /// Queues typed text: each byte becomes the key a PC keyboard would give;
  /// '\n' is Enter.
  ScriptConsole& type(std::string_view text);
  /// Queues one key.
  ScriptConsole& press(Key k);
  /// Queues Alt+letter.
  ScriptConsole& alt(char letter);
  void put(std::string_view bytes) override { out += bytes; }
  /// The screen's size (none: no terminal) and whether it shows UTF-8.
  std::optional<ScreenSize> size;
  bool utf8 = false;
  std::optional<ScreenSize> screensize() override { return size; }
  bool showsutf8() const override { return utf8; }
  void pututf8(std::string_view text) override { out += text; }
  /// Returns what was printed since the last take() and forgets it.
  std::string take() {
    std::string s;
    s.swap(out);
    return s;
  }
  bool drained() const { return keys_.empty(); }

  std::string out;
  /// As if this signal had come: the input has ended.
  std::string signal;
  std::string endsignal() const override { return signal; }

 protected:
  bool nextkey(Key& k) override;
  bool pollkey(Key& k) override { return !keys_.empty() && nextkey(k); }

 private:
  std::deque<Key> keys_;
};

}  // namespace platform
