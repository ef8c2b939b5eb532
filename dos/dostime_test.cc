#include "dos/dostime.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Dostime, PacksAndHoldsTheYearsDosCanHold) {
  static const struct {
    DateTime t;
    uint16_t date, time;
  } cases[] = {
      {{1986, 9, 6, 13, 45, 31}, 6 << 9 | 9 << 5 | 6, 13 << 11 | 45 << 5 | 15},
      {{1980, 1, 1, 0, 0, 0}, 1 << 5 | 1, 0},
      {{1979, 12, 31, 23, 59, 59}, 1 << 5 | 1, 0},
      {{2107, 12, 31, 23, 59, 59}, 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
      {{2108, 1, 1, 0, 0, 0}, 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
      {{2000, 6, 30, 23, 59, 60}, 20 << 9 | 6 << 5 | 30, 23 << 11 | 59 << 5 | 29},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dosdate(c.t), c.date) << c.t.year;
    EXPECT_EQ(dostime(c.t), c.time) << c.t.year;
  }
}

}  // namespace
}  // namespace platform
