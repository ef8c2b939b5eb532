#include "reports/listing.h"

#include <gtest/gtest.h>

#include "testing/faultyfiles.h"
#include "testing/memdrive.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace platform {
namespace {

struct ListingTest : ::testing::Test {
  ScriptConsole con;
  MemFiles mem;
  FaultyFiles faulty{mem};
  MemDrives drives;
  Dos dos{con, faulty, drives};
};

TEST_F(ListingTest, EachTargetGetsTheSameTextItsOwnWay) {
  static const struct {
    const char* name;
    const char* screen;  ///< what the console shows
    const char* file;    ///< the entry written, "" for none
    const char* bytes;
  } cases[] = {
      {"CON:", " A..\f\n\xe9.", "", ""},  // no control sequence reaches the screen
      {"con:", " A..\f\n\xe9.", "", ""},
      {"PRN:", "", "PRN:", " A\x01\x1b\f\r\n\xe9\x7f"},
      {"prn:", "", "PRN:", " A\x01\x1b\f\r\n\xe9\x7f"},
      {"LIST.TXT", "", "LIST.TXT", " A\x01\x1b\f\r\n\xe9\x7f"},
      {"B:/CON:X", "", "B:\\CON:X", " A\x01\x1b\f\r\n\xe9\x7f"},
  };
  for (const auto& c : cases) {
    mem.files.clear();
    auto out = openlisting(dos, c.name);
    ASSERT_TRUE(out) << c.name;
    EXPECT_TRUE(out->write(" A\x01\x1b\f\n", 6));
    EXPECT_TRUE(out->write("\xe9\x7f", 2));
    EXPECT_TRUE(out->close());
    EXPECT_EQ(con.take(), c.screen) << c.name;
    if (*c.file) {
      EXPECT_EQ(mem.files.at(c.file), c.bytes) << c.name;
    }
    EXPECT_EQ(mem.files.size(), *c.file ? 1u : 0u) << c.name;
  }
}

TEST_F(ListingTest, PrinterPagesAccumulate) {
  for (int i = 0; i < 2; i++) {
    auto out = openlisting(dos, "PRN:");
    ASSERT_TRUE(out);
    out->write("page\n", 5);
    ASSERT_TRUE(out->close());
  }
  EXPECT_EQ(mem.files.at("PRN:"), "page\r\npage\r\n");
}

// A listing that cannot be finished leaves the old file as it was, or none.
TEST_F(ListingTest, FailedListingLeavesNoHalfFile) {
  mem.files["OLD.LST"] = "the old listing";
  for (const char* name : {"OLD.LST", "NEW.LST"}) {
    faulty.writes = 0;
    faulty.failwrite = 2;
    auto out = openlisting(dos, name);
    ASSERT_TRUE(out);
    std::string big(5000, 'x');
    bool ok = out->write(big.data(), big.size()) && out->write(big.data(), big.size());
    EXPECT_FALSE(ok && out->close()) << name;
    EXPECT_FALSE(out->write("y", 1)) << name;  // stays failed
  }
  EXPECT_EQ(mem.files.at("OLD.LST"), "the old listing");
  EXPECT_EQ(mem.files.count("NEW.LST"), 0u);
  faulty.failwrite = 0;
  faulty.failcreate = true;
  EXPECT_FALSE(openlisting(dos, "PRN:"));
  EXPECT_FALSE(openlisting(dos, "X.LST"));
  EXPECT_TRUE(openlisting(dos, "CON:"));
}

}  // namespace
}  // namespace platform
