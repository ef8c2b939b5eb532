#include "console/predef.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(Altletter, Table) {
  static const struct {
    uint8_t scan;
    int letter;
  } cases[] = {{0x10, 'Q' - 'A'}, {0x19, 'P' - 'A'}, {0x1A, -1},        {0x1E, 0},
               {0x26, 'L' - 'A'}, {0x27, -1},        {0x2C, 'Z' - 'A'}, {0x32, 'M' - 'A'},
               {0x33, -1},        {0x0F, -1},        {0x00, -1},        {0xFF, -1}};
  for (const auto& c : cases) EXPECT_EQ(altletter(c.scan), c.letter) << int(c.scan);
}

}  // namespace
}  // namespace console
