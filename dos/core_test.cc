#include "dos/core.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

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

// A text's bytes live apart from its block: replacing them must keep the text
// whole whether the new one is longer, shorter, empty, cut to the block, or a
// piece of the old text itself.
TEST(CoreText, AssignKeepsTheTextWithinItsBlock) {
  static const std::string big(280, 'x');  // past the pooled buffers
  struct Case {
    const char* first;
    uint32_t size;
    std::string_view (*next)(const CoreText&);
    std::string_view want;
  };
  const Case cases[] = {
      {"ab", 300, [](const CoreText&) { return std::string_view(big); }, big},
      {"a long comment of some forty characters..", 65,
       [](const CoreText&) { return std::string_view("short"); }, "short"},
      {"abc", 10, [](const CoreText&) { return std::string_view(); }, ""},
      {"abc", 6, [](const CoreText&) { return std::string_view("abcdefgh"); }, "abcde"},
      {"0123456789abcdefghij", 30, [](const CoreText& t) { return t.str().substr(5, 10); },
       "56789abcde"},
      {"0123", 30, [](const CoreText& t) { return std::string_view(t.c_str(), 4); }, "0123"},
  };
  for (const Case& c : cases) {
    auto t = CoreText::make(c.first, c.size);
    ASSERT_TRUE(t);
    t->assign(c.next(*t));
    EXPECT_EQ(t->str(), c.want) << c.first;
    EXPECT_EQ(std::string_view(t->c_str()), c.want) << c.first;
    EXPECT_EQ(t->capacity(), c.size);
  }
}

TEST(CoreText, MovedTextsKeepTheirBytesAndBlock) {
  uint32_t before = coreleft();
  {
    auto a = CoreText::make("first text, long enough to leave any inline room", 60);
    ASSERT_TRUE(a);
    CoreText b = std::move(*a);
    EXPECT_EQ(a->str(), "");
    EXPECT_STREQ(a->c_str(), "");
    EXPECT_EQ(b.str(), "first text, long enough to leave any inline room");
    auto c = CoreText::make("second", 7);
    ASSERT_TRUE(c);
    b = std::move(*c);  // the first block and bytes go back
    EXPECT_EQ(b.str(), "second");
    EXPECT_EQ(b.capacity(), 7u);
  }
  EXPECT_EQ(coreleft(), before);
}

// An empty comment is a comment (the database writes it with its marker); only
// a text never made, reset or cleared is none.
TEST(MaybeText, EmptyTextIsStillAText) {
  uint32_t before = coreleft();
  {
    MaybeText t;
    EXPECT_FALSE(t);
    t = CoreText::make("");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->str(), "");
    EXPECT_LT(coreleft(), before);
    t = CoreText::make("abc");  // the empty text's block goes back
    EXPECT_EQ(t->str(), "abc");
    t = std::nullopt;
    EXPECT_FALSE(t);
    t = CoreText::must("x", 2);
    EXPECT_TRUE(t.has_value());
    t.reset();
    EXPECT_FALSE(t.has_value());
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

// The heap kept the plain way: every block in address order, a walk for the
// first fit. Core must give the same addresses and core left for any sequence.
struct Reference {
  struct Block {
    uint32_t addr, size;
    bool used;
  };
  uint32_t budget, top = 16;
  std::vector<Block> blocks;
  uint32_t left() const { return top < budget ? budget - top : 0; }
  uint32_t take(uint32_t n) {
    uint32_t need = (n + 3) & ~1u;
    for (size_t i = 0; i < blocks.size(); i++) {
      Block& b = blocks[i];
      if (b.used || b.size < need) continue;
      b.used = true;
      if (b.size - need >= 4) {
        Block rest{b.addr + need, b.size - need, false};
        b.size = need;
        blocks.insert(blocks.begin() + long(i) + 1, rest);
      }
      return blocks[i].addr;
    }
    if (need > left()) return 0;
    blocks.push_back({top, need, true});
    top += need;
    return top - need;
  }
  void give(uint32_t addr) {
    size_t i = 0;
    while (i < blocks.size() && blocks[i].addr != addr) i++;
    if (i == blocks.size() || !blocks[i].used) return;
    blocks[i].used = false;
    if (i + 1 < blocks.size() && !blocks[i + 1].used) {
      blocks[i].size += blocks[i + 1].size;
      blocks.erase(blocks.begin() + long(i) + 1);
    }
    if (i > 0 && !blocks[i - 1].used) {
      blocks[i - 1].size += blocks[i].size;
      blocks.erase(blocks.begin() + long(i));
      i--;
    }
    if (i + 1 == blocks.size()) {
      top = blocks[i].addr;
      blocks.pop_back();
    }
  }
};

TEST(Core, MatchesThePlainModelOverRandomTakesAndGives) {
  for (uint32_t seed = 1; seed <= 20; seed++) {
    std::mt19937 rng(seed);
    uint32_t budget = seed % 2 ? 6000 : 200000;
    Core c(budget);
    Reference r{budget, 16, {}};
    std::vector<uint32_t> held;
    for (int step = 0; step < 4000; step++) {
      uint32_t pick = rng() % 100;
      if (pick < 55 || held.empty()) {
        // Mostly small blocks as names and records are, now and then a big one.
        uint32_t n = rng() % 10 == 0 ? rng() % 3000 : rng() % 80;
        uint32_t a = c.take(n);
        ASSERT_EQ(a, r.take(n)) << "seed " << seed << " step " << step;
        if (a) held.push_back(a);
      } else if (pick < 97) {
        size_t k = rng() % held.size();
        c.give(held[k]);
        r.give(held[k]);
        held[k] = held.back();
        held.pop_back();
      } else {
        // Addresses that are no block's: ignored by both.
        uint32_t bad = held.empty() ? 3 : held[rng() % held.size()] + 1 + rng() % 3;
        c.give(bad);
        r.give(bad);
        c.give(0);
        c.give(budget * 2);
      }
      ASSERT_EQ(c.left(), r.left()) << "seed " << seed << " step " << step;
    }
    for (uint32_t a : held) c.give(a);
    EXPECT_EQ(c.left(), budget - 16);
    c.reset(budget);
    EXPECT_EQ(c.take(10), 16u);
  }
}

// Holes and blocks far larger than a word of the books: the next and the
// previous block are found across many empty words on either side.
TEST(Core, MergesAcrossLargeHoles) {
  Core c(1000000);
  Reference r{1000000, 16, {}};
  std::vector<uint32_t> a;
  for (uint32_t n : {10u, 20000u, 10u, 300000u, 10u, 70000u, 10u}) {
    a.push_back(c.take(n));
    ASSERT_EQ(a.back(), r.take(n));
  }
  for (size_t i : {1, 3, 2, 5, 0}) {
    c.give(a[i]);
    r.give(a[i]);
    ASSERT_EQ(c.left(), r.left()) << i;
  }
  for (uint32_t n : {320010u, 5u, 69990u, 100u}) ASSERT_EQ(c.take(n), r.take(n)) << n;
  ASSERT_EQ(c.left(), r.left());
}

}  // namespace
}  // namespace platform
