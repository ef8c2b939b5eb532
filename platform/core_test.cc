#include "platform/core.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Core, TopRisesAndFalls) {
  Core c(1000);
  uint32_t start = c.left();
  uint32_t a = c.take(10);
  uint32_t b = c.take(20);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(c.left(), start - 12 - 22);
  c.give(b);  // the top block: core left rises
  EXPECT_EQ(c.left(), start - 12);
  c.give(a);
  EXPECT_EQ(c.left(), start);
}

TEST(Core, HoleBelowTopIsReusedButNotCounted) {
  Core c(1000);
  uint32_t a = c.take(100);
  uint32_t b = c.take(10);
  uint32_t before = c.left();
  c.give(a);
  EXPECT_EQ(c.left(), before);  // a hole, not core left
  uint32_t d = c.take(50);      // fits in the hole
  EXPECT_EQ(d, a);
  EXPECT_EQ(c.left(), before);
  c.give(b);
  c.give(d);
  EXPECT_EQ(c.left(), 1000u - 16);
}

TEST(Core, RefusesPastTheBudget) {
  Core c(100);
  EXPECT_EQ(c.take(200), 0u);
  EXPECT_NE(c.take(50), 0u);
  EXPECT_EQ(c.take(50), 0u);
}

TEST(CoreText, GivesItsBlockBack) {
  uint32_t before = coreleft();
  {
    auto t = CoreText::make("hello", 12);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->str(), "hello");
    EXPECT_LT(coreleft(), before);
  }
  EXPECT_EQ(coreleft(), before);
}

TEST(Core, FirstFitIsTheLowestHoleThatFitsWhateverItsSize) {
  Core c(10000);
  uint32_t big = c.take(100), a = c.take(10), mid = c.take(40), b = c.take(10), small = c.take(20);
  uint32_t top = c.take(10);
  ASSERT_NE(top, 0u);
  c.give(big);
  c.give(mid);
  c.give(small);
  EXPECT_EQ(c.take(30), big);       // not the closer fit at mid
  EXPECT_EQ(c.take(30), big + 32);  // the rest of the same hole
  EXPECT_EQ(c.take(16), big + 64);  // still lower than small
  EXPECT_EQ(c.take(38), mid);
  EXPECT_EQ(c.take(200), top + 12);  // no hole is big enough: the top
  (void)a;
  (void)b;
}

}  // namespace
}  // namespace platform
