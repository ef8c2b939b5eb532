#include "dos/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437, Utf8TextInCodePage437) {
  static const struct {
    const char* utf8;
    const char* cp437;
    bool lossy;
  } cases[] = {
      {"plain", "plain", false},
      {"caf\xC3\xA9 \xE2\x96\x91", "caf\x82 \xB0", false},
      {"\xE6\x97\xA5x", "_x", true},
      {"\xF0\x9F\x98\x80", "_", true},  // beyond the basic plane
      {"\xC3", "\xC3", false},          // cut short at the end
      {"\xE2\x96", "\xE2\x96", false},
      {"\xC0\xAF", "\xC0\xAF", false},                  // overlong "/"
      {"\xED\xA0\x80", "\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x82t\x82", "\x82t\x82", false},                // already CP437
  };
  for (const auto& c : cases) {
    bool lossy = false;
    EXPECT_EQ(utf8tocp437(c.utf8, '_', &lossy), c.cp437) << c.utf8;
    EXPECT_EQ(lossy, c.lossy) << c.utf8;
  }
  EXPECT_EQ(cp437toutf8("caf\x82 \xB0"), "caf\xC3\xA9 \xE2\x96\x91");
  EXPECT_EQ(asutf8("caf\xC3\xA9"), "caf\xC3\xA9");                        // well-formed: kept
  EXPECT_EQ(asutf8("\xC3\xA9\x82"), "\xE2\x94\x9C\xE2\x8C\x90\xC3\xA9");  // a stray byte: all CP437
}

}  // namespace
}  // namespace platform
