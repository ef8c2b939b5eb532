// Tracks decoded on threads: every job once, a failure handed to the caller
// after every thread has ended, and a capture read as it is read serially.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "host/host.h"
#include "media/captures.h"
#include "testing/fluxencode.h"
#include "testing/memsource.h"
#include "testing/testdisk.h"

namespace platform {
namespace {

TEST(HostJobs, EveryJobOnceAndAFailureReachesTheCaller) {
  std::vector<std::atomic<int>> runs(500);
  hostjobs(runs.size(), [&](size_t i) { ++runs[i]; });
  for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << i;
  // Out of memory in one track: the caller hears of it, as it would serially.
  for (size_t bad : {size_t(0), size_t(7), size_t(499)}) {
    std::atomic<size_t> done{0};
    EXPECT_THROW(hostjobs(500,
                          [&](size_t i) {
                            if (i == bad) throw std::bad_alloc();
                            ++done;
                          }),
                 std::bad_alloc)
        << bad;
  }
}

TEST(HostJobs, CapturesReadAsTheyDoSerially) {
  testing::TempDir t;
  ASSERT_TRUE(
      t.sh("export MTOOLS_SKIP_CHECK=1; mformat -C -f 720 -v THREADS -i raw.img :: && "
           "head -c 90000 /dev/urandom > R.BIN && mcopy -i raw.img R.BIN ::"));
  std::string raw = testing::readall(t / "raw.img");
  testing::Geometry g;
  testing::Reading r;
  testing::Damage d;  // lost in one revolution, in both, and weak in one
  d.garbled[{3, 1, 4}] = {0};
  d.garbled[{9, 0, 2}] = {0, 1};
  d.weak[{12, 0, 5}] = {1};
  auto same = [](const ImageContents& a, const ImageContents& b) {
    EXPECT_EQ(a.damage, b.damage);
    ASSERT_EQ(a.sectors.size(), b.sectors.size());
    EXPECT_TRUE(a.store == b.store);
    for (size_t i = 0; i < a.sectors.size(); ++i) {
      EXPECT_EQ(a.sectors[i].id, b.sectors[i].id) << i;
      EXPECT_EQ(a.sectors[i].held, b.sectors[i].held) << i;
      EXPECT_EQ(a.sectors[i].at, b.sectors[i].at) << i;
    }
  };
  std::string scp = testing::scpfile(raw, g, r, d);
  same(readscp(memsource(scp), hostjobs), readscp(memsource(scp)));
  std::string hfe = testing::hfefile(raw, g, true, d);
  std::vector<uint8_t> bytes(hfe.begin(), hfe.end());
  same(readhfe(bytes, hostjobs), readhfe(bytes));
}

}  // namespace
}  // namespace platform
