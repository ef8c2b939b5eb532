#include "scan/names.h"

#include <gtest/gtest.h>

#include <string>

namespace scan {
namespace {

TEST(Names, DosNamesSplitAtTheFirstDot) {
  static const struct {
    std::string raw, name, ext;
  } cases[] = {
      {"READ.ME", "READ", "ME"},
      {"README", "README", ""},
      {"COMMAND.COM", "COMMAND", "COM"},
      {"ABCDEFGH.IJK", "ABCDEFGH", "IJK"},
      {"NAME.", "NAME", ""},
      {"MY FILE.TX", "MY FILE", "TX"},
      {"lower.txt", "lower", "txt"},
      {"\x80\x9a\xe1.\xff", "\x80\x9a\xe1", "\xff"},
      {"A-B_C!~#.$%&", "A-B_C!~#", "$%&"},
  };
  for (const auto& c : cases) {
    auto n = dosname(c.raw);
    ASSERT_TRUE(n) << c.raw;
    EXPECT_EQ(std::string(n->name), c.name) << c.raw;
    EXPECT_EQ(std::string(n->ext), c.ext) << c.raw;
  }
}

TEST(Names, NamesNoDosDiskCouldHoldAreRefused) {
  static const std::string refused[] = {
      "",          ".",
      "..",        ".TXT",
      " LEAD.TXT", "ABCDEFGHI.TXT",
      "A.TXTX",    "A.B.C",
      "TAB\t.TXT", std::string("NUL\0.TXT", 8),
      "DEL\x7f",   "A*.TXT",
      "A?",        "A/B",
      "A\\B",      "A:B",
      "A|B",       "A<B",
      "A>B",       "A\"B",
      "A+B",       "A,B",
      "A;B",       "A=B",
      "A[B]",
  };
  for (const auto& r : refused) EXPECT_FALSE(dosname(r)) << r;
}

TEST(Names, LabelsRefuseOnlyControlCharacters) {
  EXPECT_TRUE(goodlabel("WORK       "));
  EXPECT_TRUE(goodlabel("MY.DISK*? +"));
  EXPECT_TRUE(goodlabel("Lower \x80\xff   "));
  EXPECT_FALSE(goodlabel("BAD\nLABEL  "));
  EXPECT_FALSE(goodlabel(std::string("NUL\0       ", 11)));
  EXPECT_FALSE(goodlabel("SHORT"));
}

}  // namespace
}  // namespace scan
