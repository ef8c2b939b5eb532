#include "reports/sort.h"

#include <gtest/gtest.h>

#include <string>

#include "reports/testing.h"

namespace reports {
namespace {

using catalogue::cat;

TEST(Sortcmp, Table) {
  static const struct {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"AB", "ABC", -1},    {"ABC", "AB", 1},       {"B", "a", -1},       {"a", "B", 1},
      {"ROOT", "Root", -1}, {"SAME", "SAME", 0},    {"", "", 0},          {"", "A", -1},
      {"\xE9", "A", -1},    {"\xE9", "", -1},       {"AB\xE9", "AB", -1},  // even below the end
      {"\x80", "\xFF", -1}, {"\\GAMES", "Root", 1}, {"A", "\x01", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(sortcmp(c.a, c.b), c.result) << c.a << " / " << c.b;
}

// Volumes B, A, C (in that order); \UTIL on A; X.ARC with members A.TXT and Z.TXT.
class Sort : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    uint16_t b = catalogue::addvolume("B"), a = catalogue::addvolume("A"),
             c = catalogue::addvolume("C");
    uint16_t util = catalogue::addsubdir("\\UTIL", a);
    file("M", "DOC", b, 0, packdate(1986, 5, 1), packtime(10, 0, 0), 300, nullptr, "work");
    file("B", "TXT", a, util, packdate(1986, 5, 1), packtime(9, 0, 0), 100);
    uint16_t x = file("X", "ARC", c, 0, packdate(1985, 1, 1), 0, 900, "kept", "Arch");
    member("Z", "TXT", x);
    member("A", "TXT", x);
    file("A", "COM", a, 0, packdate(1987, 2, 2), 0, 50, nullptr, "Tools");
    file("a", "doc", b, 0, packdate(1986, 5, 1), packtime(10, 0, 2), 300);
  }

  std::string order() {
    std::string s;
    for (uint16_t n = 0; n < cat.nfiles; n++) {
      const auto& f = *cat.files[cat.order[n]];
      if (!s.empty()) s += ' ';
      s += std::string(f.name) + "." + f.ext;
    }
    return s;
  }
};

TEST_F(Sort, Keys) {
  static const struct {
    const char* reply;
    const char* order;
  } cases[] = {
      {"1", "A.TXT A.COM B.TXT M.DOC X.ARC Z.TXT a.doc"},
      {"1,2", "A.COM A.TXT B.TXT M.DOC X.ARC Z.TXT a.doc"},
      {"-1,-2", "a.doc Z.TXT X.ARC M.DOC B.TXT A.TXT A.COM"},
      {"3,4,1,2", "A.COM B.TXT M.DOC a.doc A.TXT X.ARC Z.TXT"},  // Root before \UTIL
      {"5,1", "A.COM A.TXT B.TXT Z.TXT M.DOC a.doc X.ARC"},
      {"-6", "A.COM a.doc M.DOC B.TXT X.ARC Z.TXT A.TXT"},
      {"6,1", "A.TXT X.ARC Z.TXT B.TXT M.DOC a.doc A.COM"},
      {"7,1", "A.TXT B.TXT Z.TXT a.doc X.ARC A.COM M.DOC"},
      {"-7,1", "M.DOC A.COM X.ARC A.TXT B.TXT Z.TXT a.doc"},
      {"8,1", "A.TXT A.COM B.TXT M.DOC Z.TXT a.doc X.ARC"},
      {"9,10,1", "A.COM B.TXT M.DOC X.ARC A.TXT Z.TXT a.doc"},
      {"9,10,-1", "A.COM B.TXT M.DOC X.ARC Z.TXT A.TXT a.doc"},  // the .ARC file stays first
      {"9,10,2,1", "A.COM B.TXT M.DOC X.ARC A.TXT Z.TXT a.doc"},
      {"9,1", "A.COM B.TXT M.DOC A.TXT X.ARC Z.TXT a.doc"},  // one .ARC key: no rule
      {"1,0,2", "A.COM A.TXT B.TXT M.DOC X.ARC Z.TXT a.doc"},
      {"1,abc", "A.TXT A.COM B.TXT M.DOC X.ARC Z.TXT a.doc"},
      {"4,1", "A.TXT A.COM M.DOC X.ARC Z.TXT a.doc B.TXT"},  // members in the .ARC's directory
  };
  for (const auto& c : cases) {
    con.type(c.reply).type("\n");
    EXPECT_EQ(getsort(con), console::Outcome::done) << c.reply;
    EXPECT_EQ(order(), c.order) << c.reply;
    std::string out = con.take();
    EXPECT_EQ(out.substr(out.size() - 11), "Sorting...\n") << c.reply;
  }
}

TEST_F(Sort, RefusedRepliesLeaveTheOrder) {
  static const struct {
    const char* reply;
    const char* after;
    console::Outcome result;
  } cases[] = {
      {"0", "\x1b[K0\n", console::Outcome::done},
      {"0,1", "\x1b[K0,1\n", console::Outcome::done},
      {"", "\n", console::Outcome::abandoned},
      {"X", "\x1b[KX\n\n\aWhat?\n", console::Outcome::abandoned},
      {"11", "\x1b[K11\n\aIllegal sort option 11\n", console::Outcome::abandoned},
      {"1,-11", "\x1b[K1,-11\n\aIllegal sort option -11\n", console::Outcome::abandoned},
  };
  const std::string head =
      "\nAvailable sorting options (change sign for decreasing order):\n"
      "   1 - filename        6 - date and time\n"
      "   2 - extension       7 - category\n"
      "   3 - disk name       8 - comment\n"
      "   4 - subdirectory    9 - .ARC file name\n"
      "   5 - size           10 - .ARC file extension\n"
      "Enter list of desired options separated by commas, 0 for unsorted:\n";
  const uint16_t mixed[] = {6, 2, 4, 0, 1, 3, 5};
  for (const auto& c : cases) {
    std::copy(std::begin(mixed), std::end(mixed), cat.order.begin());
    con.type(c.reply).type("\n");
    EXPECT_EQ(getsort(con), c.result) << c.reply;
    EXPECT_EQ(con.take(), head + c.after) << c.reply;
    EXPECT_TRUE(std::equal(std::begin(mixed), std::end(mixed), cat.order.begin())) << c.reply;
  }
}

// The backup report's keys: by name and extension, the checked volume first,
// then the other copies newest first; key 11 ignores its direction.
TEST_F(Sort, BackupKeys) {
  uint16_t d = catalogue::addvolume("D");
  file("M", "DOC", d, 0, packdate(1986, 6, 1));
  file("M", "DOC", d, 0, packdate(1986, 4, 1));
  sortspec = SortSpec{4, {1, 2, kBackupKey, 6}, {1, 1, -1, -1}, 0};
  sortfiles(con);
  EXPECT_EQ(order(), "A.COM A.TXT B.TXT M.DOC M.DOC M.DOC X.ARC Z.TXT a.doc");
  EXPECT_EQ(cat.order[3], 0);  // on volume 0 (B)
  EXPECT_EQ(cat.order[4], 7);  // June
  EXPECT_EQ(cat.order[5], 8);  // April
  EXPECT_EQ(con.take(), "Sorting...\n");
}

}  // namespace
}  // namespace reports
