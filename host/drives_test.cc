// The drives as TAVO_X maps them: the DOS search rules, the disk changer, the
// retry question, labels on images and host directories, host directories as disks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "dos/console.h"
#include "host/host.h"
#include "media/disk.h"
#include "media/fat.h"
#include "testing/memsource.h"
#include "testing/scriptconsole.h"
#include "testing/testdisk.h"

namespace platform {
namespace {

using testing::mapped;
using testing::names;
using testing::TempDir;

using testing::Names;

// A key read at the console: what lets the user change a disk for DOS.
void presskey() {
  ScriptConsole con;
  con.type(" ");
  con.readnoecho();
}

TEST(Drives, SearchAttributesAsDosApplied) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mformat -C -f 1440 -v LABEL -i d.img :: && mmd -i d.img ::/DIR ::/HDIR && "
           "echo x > f && for n in PLAIN.TXT HID.TXT SYS.TXT RO.TXT DIR/IN.TXT; do "
           "mcopy -i d.img f ::/$n || exit 1; done && mattrib -i d.img +h ::/HID.TXT "
           "::/HDIR && mattrib -i d.img +s ::/SYS.TXT && mattrib -i d.img +r ::/RO.TXT"));
  auto d = mapped({{'A', t / "d.img"}});
  static const struct {
    const char* pattern;
    uint16_t attr;
    Names want;
  } cases[] = {
      {"A:\\*.*", 0, {"PLAIN.TXT", "RO.TXT"}},
      {"A:\\*.*", kAttrDirectory, {"DIR", "PLAIN.TXT", "RO.TXT"}},
      {"A:\\*.*", kAttrHidden, {"PLAIN.TXT", "HID.TXT", "RO.TXT"}},
      {"A:\\*.*",
       kAttrHidden | kAttrSystem | kAttrDirectory,
       {"DIR", "HDIR", "PLAIN.TXT", "HID.TXT", "SYS.TXT", "RO.TXT"}},
      {"A:\\*.*", kAttrLabel, {"LABEL"}},
      {"A:\\DIR\\*.*", kAttrDirectory, {".", "..", "IN.TXT"}},
      {"a:/dir/*.*", 0, {"IN.TXT"}},
      {"A:\\P*.*", 0, {"PLAIN.TXT"}},
      {"A:\\RO.TXT", 0, {"RO.TXT"}},
      {"A:\\NONE\\*.*", 0, {}},
      {"A:\\*.*\\*.*", 0, {}},
      {"B:\\*.*", 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(*d, c.pattern, c.attr), c.want) << c.pattern << " " << c.attr;
}

TEST(Drives, MissingDriveAnswersAsDos) {
  auto d = mapped({});
  EXPECT_EQ(d->diskfree(1).sectorspercluster, 0xFFFF);
  EXPECT_EQ(d->diskfreetoadd(3).sectorspercluster, 0xFFFF);
  EXPECT_EQ(d->diskfree(0).sectorspercluster, 0xFFFF);
  EXPECT_EQ(d->diskfree(27).sectorspercluster, 0xFFFF);
  EXPECT_FALSE(d->getlabel(1));
  EXPECT_FALSE(d->open("A:\\X.TXT"));
  EXPECT_FALSE(d->createlabel(1, "NAME       "));
}

// A changer with disks D1, D2 (a damaged one) and D3.
struct Changer {
  TempDir t;
  std::vector<std::string> asked;
  bool answer = false;
  std::unique_ptr<Drives> d;
  explicit Changer(const std::string& spec = "disk*.img") {
    EXPECT_TRUE(
        t.sh("mformat -C -f 720 -v D1 -i disk1.img :: && mformat -C -f 720 -v D3 -i "
             "disk3.img :: && head -c 2000 /dev/zero > disk2.img"));
    d = mapped({{'A', t.path + "/" + spec}});
    d->askretry = [this](const std::string& p) {
      asked.push_back(p);
      return answer;
    };
  }
  std::string label() { return d->getlabel(1).value_or("none"); }
};

TEST(Drives, ChangerPutsInTheNextDiskAtEachAdd) {
  Changer c;
  EXPECT_EQ(c.label(), "D1         ");  // the first disk is in at start
  EXPECT_EQ(c.d->diskfreetoadd(1).bytespersector, 512);
  EXPECT_EQ(c.label(), "D1         ");
  EXPECT_EQ(c.d->diskfree(1).bytespersector, 512);  // other calls do not count
  EXPECT_EQ(c.label(), "D1         ");
  EXPECT_TRUE(c.asked.empty());

  // disk2 cannot be read: said once, no Retry, and the next call goes on.
  std::vector<std::string> told;
  c.d->warn = [&](const std::string& w) { told.push_back(w); };
  AddTurn turn = AddTurn::disk;
  EXPECT_EQ(c.d->diskfreetoadd(1, &turn).sectorspercluster, 0xFFFF);
  EXPECT_EQ(turn, AddTurn::skip);
  EXPECT_EQ(told, std::vector<std::string>{"Drive A: " + c.t.path +
                                           "/disk2.img is not a FAT disk: bytes per sector is 0"});
  EXPECT_EQ(c.d->diskfreetoadd(1, &turn).bytespersector, 512);
  EXPECT_EQ(turn, AddTurn::disk);
  EXPECT_EQ(c.label(), "D3         ");
  told.clear();
  // After the last disk: the end, said once, and the drive is empty.
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(c.d->diskfreetoadd(1, &turn).sectorspercluster, 0xFFFF);
    EXPECT_EQ(turn, AddTurn::done);
  }
  std::string end = "Drive A: every disk of " + c.t.path + "/disk*.img has been read";
  EXPECT_EQ(told, (std::vector<std::string>{end, end}));
  EXPECT_TRUE(c.asked.empty());
  EXPECT_EQ(c.label(), "none");
  EXPECT_EQ(c.asked, std::vector<std::string>{end});  // other services still ask
}

// The viewer asks for a disk by its label: the first image that has it goes in,
// and the A option goes on with the disks it has not read.
TEST(Drives, ChangerPutsInADiskByItsLabel) {
  Changer c;
  ASSERT_TRUE(c.t.sh("cp disk3.img disk4.img && mformat -C -f 720 -v D1 -i disk5.img ::"));
  c.d = mapped({{'A', c.t.path + "/disk*.img"}});
  c.d->diskfreetoadd(1);
  EXPECT_TRUE(c.d->putin(1, "D3         "));  // disk3, not its copy disk4
  EXPECT_EQ(c.label(), "D3         ");
  EXPECT_TRUE(c.d->putin(1, "D1         "));  // disk1 again, not disk5
  EXPECT_EQ(c.label(), "D1         ");
  EXPECT_FALSE(c.d->putin(1, "NONE       "));
  EXPECT_EQ(c.label(), "D1         ");  // what was in stays
  AddTurn turn;
  c.d->diskfreetoadd(1, &turn);  // disk2 is the A option's next
  EXPECT_EQ(turn, AddTurn::skip);
  c.d->diskfreetoadd(1);
  EXPECT_EQ(c.label(), "D3         ");
  // A label is read again once its image has changed.
  ASSERT_TRUE(c.t.sh("sleep 0.01 && mlabel -i disk5.img ::NEW"));
  EXPECT_TRUE(c.d->putin(1, "NEW        "));
  EXPECT_EQ(c.label(), "NEW        ");
  EXPECT_FALSE(mapped({{'A', c.t / "disk1.img"}})->putin(1, "D1         "));  // no changer
}

// A folder's label is its file's, which may change in place without the
// folder changing: a folder of a changer is asked afresh each time.
TEST(Drives, ChangerFolderLabelIsReadAfresh) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mkdir one two && echo ONE > one/.dornavik-label && echo TWO > "
           "two/.dornavik-label && touch -d '1990-01-01' one two"));
  auto d = mapped({{'A', t.path + "/one:" + t.path + "/two"}});
  EXPECT_TRUE(d->putin(1, "TWO        "));
  ASSERT_TRUE(t.sh("echo NEW > one/.dornavik-label"));
  EXPECT_TRUE(d->putin(1, "NEW        "));
  EXPECT_EQ(d->getlabel(1).value_or("none"), "NEW        ");
}

TEST(Drives, RetryReadsADiskPutInMeanwhile) {
  Changer c("later*.img");
  c.d->askretry = [&](const std::string& p) {
    c.asked.push_back(p);
    return c.t.sh("cp disk1.img later1.img");  // yes, once the disk is there
  };
  EXPECT_EQ(c.label(), "D1         ");
  ASSERT_EQ(c.asked.size(), 1u);
  EXPECT_EQ(c.asked[0], "Drive A: nothing matches " + c.t.path + "/later*.img");

  auto one = mapped({{'B', c.t / "missing.img"}});
  int tries = 0;
  one->askretry = [&](const std::string& p) {
    EXPECT_EQ(p, "Drive B: " + c.t.path + "/missing.img does not exist");
    ++tries;
    return tries == 1 || c.t.sh("cp disk3.img missing.img");
  };
  EXPECT_EQ(one->getlabel(2), "D3         ");
  EXPECT_EQ(tries, 2);
}

// Disks that appear in an empty changer while the A option asks to retry are
// taken in order: the one read at that SPACE counts as read.
TEST(Drives, ChangerFilledWhileAskingGoesOnInOrder) {
  Changer c("later*.img");
  c.d->askretry = [&](const std::string& p) {
    c.asked.push_back(p);
    return c.t.sh("cp disk1.img later1.img && cp disk3.img later2.img");
  };
  AddTurn turn;
  EXPECT_EQ(c.d->diskfreetoadd(1, &turn).bytespersector, 512);
  EXPECT_EQ(c.asked.size(), 1u);
  EXPECT_EQ(c.label(), "D1         ");
  EXPECT_EQ(c.d->diskfreetoadd(1, &turn).bytespersector, 512);
  EXPECT_EQ(turn, AddTurn::disk);
  EXPECT_EQ(c.label(), "D3         ");
  c.d->diskfreetoadd(1, &turn);
  EXPECT_EQ(turn, AddTurn::done);
}

// Each way a drive cannot be read names the drive, what is mapped and why; after
// No every service fails as DOS's Fail did.
TEST(Drives, UnreadableDrivesSayWhyAndFail) {
  TempDir t;
  ASSERT_TRUE(t.sh(": > empty.img && seq 1 1000 > text.img && mkfifo pipe && mkdir host"));
  static const struct {
    const char* mapped;  // under the folder; "" maps an empty value
    const char* reason;
  } cases[] = {
      {"", "TAVO_A is empty"},
      {"none.img", "/none.img does not exist"},
      {"empty.img", "/empty.img is empty"},
      {"text.img", "/text.img is not a FAT disk: bytes per sector is "},
      {"pipe", "/pipe is neither a disk image nor a device"},
      {"host/gone", "/host/gone does not exist"},
      {"*.vfd", "nothing matches "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mapped);
    std::string value = *c.mapped ? t / c.mapped : "";
    auto d = mapped({{'A', value}});
    std::vector<std::string> asked;
    d->askretry = [&](const std::string& p) {
      asked.push_back(p);
      return false;
    };
    EXPECT_EQ(d->diskfree(1).sectorspercluster, 0xFFFF);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Drive A: ", 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find(c.reason), std::string::npos) << asked[0];
    EXPECT_FALSE(d->getlabel(1));
    FindData f;
    EXPECT_FALSE(d->findfirst("A:\\*.*", kAttrDirectory, f));
    EXPECT_FALSE(d->open("A:\\X.TXT"));
    EXPECT_FALSE(d->createlabel(1, "NAME       "));
    EXPECT_EQ(asked.size(), 5u);  // each service asked once more
  }
}

TEST(Drives, NoRetryWithoutAQuestion) {
  Changer c;
  c.d->askretry = nullptr;
  std::vector<std::string> told;
  c.d->warn = [&](const std::string& w) { told.push_back(w); };
  c.d->diskfreetoadd(1);
  EXPECT_EQ(c.d->diskfreetoadd(1).sectorspercluster, 0xFFFF);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("disk2.img is not a FAT disk"), std::string::npos);
}

TEST(Drives, ListOfPathsIsAChangerInItsOrder) {
  TempDir t;
  ASSERT_TRUE(t.sh("mformat -C -f 360 -v B1 -i b.img :: && mformat -C -f 360 -v A1 -i a.img ::"));
  auto d = mapped({{'C', t / "b.img" + ":" + t / "a.img"}});
  d->diskfreetoadd(3);
  EXPECT_EQ(d->getlabel(3), "B1         ");
  d->diskfreetoadd(3);
  EXPECT_EQ(d->getlabel(3), "A1         ");
}

TEST(Drives, EnvironmentMapsTheLetters) {
  TempDir t;
  ASSERT_TRUE(t.sh("mformat -C -f 360 -v FROMENV -i e.img ::"));
  ::setenv("TAVO_C", (t / "e.img").c_str(), 1);
  ::unsetenv("TAVO_D");
  auto d = hostdrives();
  ::unsetenv("TAVO_C");
  EXPECT_EQ(d->getlabel(3), "FROMENV    ");
  EXPECT_EQ(d->diskfree(4).sectorspercluster, 0xFFFF);
}

// An image file is read a window at a time: reads out of order, across windows,
// into a fragmented file and past the end of an image cut short all see the file.
TEST(Drives, ImageFileReadInAnyOrder) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("head -c 30000 /dev/urandom > a && head -c 200000 /dev/urandom > big && "
           "mformat -C -f 1440 -i d.img :: && mcopy -i d.img a ::/A && mcopy -i d.img a ::/B && "
           "mdel -i d.img ::/A && mcopy -i d.img big ::/BIG.BIN"));
  const std::string want = testing::readall(t / "big");
  auto d = mapped({{'A', t / "d.img"}});
  auto in = d->open("A:\\BIG.BIN");
  ASSERT_TRUE(in);
  for (uint64_t pos : {199990u, 131071u, 65530u, 32767u, 0u, 100000u}) {
    char buf[700];
    ASSERT_TRUE(in->seek(pos));
    size_t n = in->read(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), want.substr(pos, 700)) << "at " << pos;
  }
  std::string all(want.size() + 1, '\0');
  ASSERT_TRUE(in->seek(0));
  all.resize(in->read(all.data(), all.size()));
  EXPECT_TRUE(all == want);

  // Cut inside the file: what is there still reads, and the rest does not.
  ASSERT_TRUE(t.sh("truncate -s 150000 d.img"));
  presskey();
  auto cut = d->open("A:\\BIG.BIN");
  ASSERT_TRUE(cut);
  std::string some(want.size(), '\0');
  some.resize(cut->read(some.data(), some.size()));
  EXPECT_LT(some.size(), want.size());
  EXPECT_GT(some.size(), 0u);
  EXPECT_TRUE(want.compare(0, some.size(), some) == 0);
}

TEST(Drives, ImageChangedOnDiskIsReadAfresh) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mformat -C -f 360 -v FIRST -i a.img :: && mformat -C -f 720 -v SECOND -i b.img ::"));
  auto d = mapped({{'A', t / "a.img"}});
  EXPECT_EQ(d->getlabel(1), "FIRST      ");
  ASSERT_TRUE(t.sh("cp b.img a.img"));
  // One operation sees one medium: only after the next key is it the other one.
  EXPECT_EQ(d->getlabel(1), "FIRST      ");
  presskey();
  EXPECT_EQ(d->getlabel(1), "SECOND     ");
}

TEST(Drives, LabelWritesOnImages) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mformat -C -f 1440 -i d.img :: && mkfs.fat -r 16 -C full.img 1440 && echo x > f "
           "&& for i in $(seq 1 16); do mcopy -i full.img f ::/F$i.TXT || exit 1; done"));
  auto d = mapped({{'A', t / "d.img"}, {'B', t / "full.img"}});
  std::vector<std::string> told;
  d->warn = [&](const std::string& w) { told.push_back(w); };

  EXPECT_FALSE(d->renamelabel(1, "NONE       ", "X          "));
  ASSERT_TRUE(d->createlabel(1, "\xE5LABEL     "));
  EXPECT_EQ(d->getlabel(1), "\xE5LABEL     ");
  std::string img = testing::readall(t / "d.img");
  EXPECT_EQ(img.substr(19 * 512, 12), "\x05LABEL     \x08");  // stored with 05h
  FindData f;
  ASSERT_TRUE(d->findfirst("A:\\*.*", kAttrLabel, f));
  DateTime n = now();
  EXPECT_EQ(f.date, (n.year - 1980) << 9 | n.month << 5 | n.day);
  EXPECT_EQ(f.time >> 11, n.hour);

  // An older stamp, to see that a rename keeps it.
  img.replace(19 * 512 + 22, 4, "\x21\x43\x65\x17");
  testing::writeall(t / "d.img", img);
  EXPECT_FALSE(d->renamelabel(1, "OTHER      ", "X          "));
  EXPECT_TRUE(d->renamelabel(1, "\xE5LABEL     ", "RENAMED    "));
  EXPECT_EQ(d->getlabel(1), "RENAMED    ");
  ASSERT_TRUE(d->findfirst("A:\\*.*", kAttrLabel, f));
  EXPECT_EQ(f.time, 0x4321);
  EXPECT_EQ(f.date, 0x1765);
  std::string renamed = testing::readall(t / "d.img");
  EXPECT_EQ(renamed.substr(19 * 512, 11), "RENAMED    ");
  img.replace(19 * 512, 11, "RENAMED    ");
  img.replace(43, 11, "RENAMED    ");  // the boot sector's copy
  EXPECT_EQ(renamed, img);             // nothing else changed

  told.clear();
  EXPECT_FALSE(d->createlabel(2, "FULL       "));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Drive B: " + t.path + "/full.img has no room left in its root directory");
  EXPECT_FALSE(d->getlabel(2));
}

// DOS knew the label from the root directory entry, whatever the boot sector said.
TEST(Drives, LabelIsTheRootEntryWhateverTheBootSectorSays) {
  TempDir t;
  ASSERT_TRUE(t.sh("mformat -C -f 1440 -v ROOTLBL -i d.img ::"));
  std::string img = testing::readall(t / "d.img");
  ASSERT_EQ(img.substr(19 * 512, 11), "ROOTLBL    ");
  img.replace(43, 11, "BOOTLBL    ");
  testing::writeall(t / "d.img", img);
  auto d = mapped({{'A', t / "d.img"}});
  EXPECT_EQ(d->getlabel(1), "ROOTLBL    ");
  img[19 * 512] = '\xE5';  // the root entry deleted: no label, though the boot sector has one
  testing::writeall(t / "d.img", img);
  presskey();
  EXPECT_FALSE(d->getlabel(1));
  EXPECT_EQ(names(*d, "A:\\*.*", kAttrLabel), Names{});
}

// The stamp of a created label, with clocks DOS dates cannot hold kept inside them.
TEST(Drives, CreatedLabelIsStampedWithTheClock) {
  TempDir t;
  ASSERT_TRUE(t.sh("mformat -C -f 720 -i d.img ::"));
  std::string blank = testing::readall(t / "d.img");
  static const struct {
    DateTime when;
    uint16_t date, time;
  } cases[] = {
      {{1994, 7, 15, 13, 45, 31}, 14 << 9 | 7 << 5 | 15, 13 << 11 | 45 << 5 | 15},
      {{1980, 1, 1, 0, 0, 0}, 1 << 5 | 1, 0},
      {{1970, 1, 1, 0, 0, 0}, 1 << 5 | 1, 0},
      {{2107, 12, 31, 23, 59, 59}, 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
      {{2150, 3, 3, 3, 3, 3}, 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when.year);
    std::string written;
    Status st;
    auto v = Volume::mount(memsource(blank, &written), st, nullptr);
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->writelabel(std::nullopt, "STAMPED    ", c.when).ok);
    auto label = v->label();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->date, c.date);
    EXPECT_EQ(label->time, c.time);
  }
}

TEST(Drives, LabelWriteTouchesOnlyTheEntryAndTheBootCopy) {
  const std::string fat32 = "mkfs.fat -F 32 -s 1 -C d.img 40000";
  const std::string zeros(512, '\0');
  const struct {
    std::string make;
    std::vector<std::pair<size_t, std::string>> patch;  // bytes changed before the write
    std::vector<std::pair<uint64_t, uint64_t>> boot;    // where the label copies lie
  } cases[] = {
      {"mformat -C -f 1440 -i d.img ::", {}, {{43, 54}}},
      // No extended boot signature: the boot sector keeps its bytes.
      {"mformat -C -f 720 -i d.img ::", {{38, std::string(1, '\0')}}, {}},
      {fat32, {}, {{71, 82}, {6 * 512 + 71, 6 * 512 + 82}}},
      // The backup field names the FSInfo sector, or a sector with no boot
      // sector in it: only the primary copy changes.
      {fat32, {{50, std::string("\x01\x00", 2)}}, {{71, 82}}},
      {fat32, {{6 * 512, zeros}}, {{71, 82}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make +
                 (c.patch.empty() ? "" : " patched at " + std::to_string(c.patch[0].first)));
    TempDir t;
    ASSERT_TRUE(t.sh(c.make + " && echo a > a && mcopy -i d.img a ::/A.TXT"));
    std::string before = testing::readall(t / "d.img");
    for (const auto& [at, bytes] : c.patch) before.replace(at, bytes.size(), bytes);
    testing::writeall(t / "d.img", before);
    auto d = mapped({{'A', t / "d.img"}});
    ASSERT_TRUE(d->createlabel(1, "TOUCHED    "));
    std::string after = testing::readall(t / "d.img");
    ASSERT_EQ(after.size(), before.size());
    size_t entry = after.find("TOUCHED    \x08");
    ASSERT_NE(entry, std::string::npos);
    for (size_t i = 0; i < after.size(); ++i) {
      if (after[i] == before[i] || (i >= entry && i < entry + 32)) continue;
      bool copy = false;
      for (auto [from, to] : c.boot) copy |= i >= from && i < to;
      EXPECT_TRUE(copy) << "byte " << i << " changed";
    }
    for (auto [from, to] : c.boot) EXPECT_EQ(after.substr(from, to - from), "TOUCHED    ");
  }
}

TEST(Drives, ReadOnlyMediumRefusesALabel) {
  TempDir t;
  ASSERT_TRUE(t.sh("mformat -C -f 720 -i d.img ::"));
  Status st;
  auto v = Volume::mount(
      [&] {
        struct ReadOnly : Source {
          std::string b;
          size_t readat(void* buf, size_t n, uint64_t off) override {
            if (off >= b.size()) return 0;
            n = std::min<size_t>(n, b.size() - off);
            b.copy(static_cast<char*>(buf), n, off);
            return n;
          }
          uint64_t size() const override { return b.size(); }
        };
        auto s = std::make_shared<ReadOnly>();
        s->b = testing::readall(t / "d.img");
        return s;
      }(),
      st, nullptr);
  ASSERT_TRUE(v);
  Status w = v->writelabel(std::nullopt, "NAME       ", now());
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.problem, "is read-only");
  // An image marked read-only refuses even a user (root) who could write it.
  std::string image = testing::readall(t / "d.img");
  ASSERT_EQ(::chmod((t / "d.img").c_str(), 0444), 0);
  auto d = mapped({{'A', t / "d.img"}});
  std::string told;
  d->warn = [&](const std::string& s) { told = s; };
  EXPECT_FALSE(d->createlabel(1, "NAME       "));
  EXPECT_EQ(told, "Drive A: " + t.path + "/d.img is read-only");
  EXPECT_EQ(testing::readall(t / "d.img"), image);
  EXPECT_FALSE(d->getlabel(1));
}

TEST(Drives, PartitionedImageReadsItsFirstFatPartition) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mkfs.fat -F 16 -s 2 -n INSIDE -C p.img 8192 && echo x > f && "
           "mcopy -i p.img f ::/F.TXT"));
  std::string mbr(63 * 512, '\0');
  const unsigned char entry[16] = {0x80, 1, 1, 0, 0x06, 0xFE, 0xFF, 0xFF,
                                   63,   0, 0, 0, 0x00, 0x40, 0,    0};
  mbr.replace(446 + 16, 16, reinterpret_cast<const char*>(entry), 16);  // the second slot
  mbr[510] = char(0x55);
  mbr[511] = char(0xAA);
  testing::writeall(t / "disk.img", mbr + testing::readall(t / "p.img"));
  auto d = mapped({{'A', t / "disk.img"}});
  EXPECT_EQ(d->getlabel(1), "INSIDE     ");
  EXPECT_EQ(names(*d, "A:\\*.*", 0), Names{"F.TXT"});
  ASSERT_TRUE(d->renamelabel(1, "INSIDE     ", "OUTSIDE    "));
  EXPECT_EQ(d->getlabel(1), "OUTSIDE    ");
  EXPECT_EQ(testing::readall(t / "disk.img").substr(0, 63 * 512), mbr);
}

TEST(Drives, FilesReadInsideAnImage) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mformat -C -f 1440 -i d.img :: && mmd -i d.img ::/UTIL && seq 1 5000 > big && "
           "mcopy -i d.img big ::/UTIL/TOOLS.ARC"));
  auto d = mapped({{'A', t / "d.img"}});
  std::string want = testing::readall(t / "big");
  auto in = d->open("A:\\UTIL\\TOOLS.ARC");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->getc(), '1');
  EXPECT_TRUE(in->skip(uint32_t(want.size()) - 3));
  char buf[8];
  EXPECT_EQ(in->read(buf, sizeof buf), 2u);  // up to the end, no further
  EXPECT_EQ(std::string(buf, 2), want.substr(want.size() - 2));
  EXPECT_EQ(in->getc(), -1);
  EXPECT_FALSE(in->skip(1));
  EXPECT_FALSE(d->open("A:\\UTIL\\NONE.ARC"));
  EXPECT_FALSE(d->open("A:\\UTIL"));  // a directory is not a file
  EXPECT_FALSE(d->open("A:\\UTIL\\*.ARC"));
}

TEST(Drives, HostDirectoryAsADisk) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mkdir -p disk/Sub/deeper && echo hello > disk/readme.txt && "
           "echo x > 'disk/A long name.txt' && echo h > disk/.hidden && "
           "echo r > disk/ro.txt && chmod 444 disk/ro.txt && mkfifo disk/fifo && "
           "echo in > disk/Sub/inner.txt && ln -s .. disk/Sub/loop && "
           "touch -d '1979-05-05 10:00' disk/readme.txt && touch -d '1995-07-08 09:10:12' "
           "disk/ro.txt && "
           "touch -d '1991-02-03 04:05:06' disk/Sub && touch -d '2003-01-01 00:00' disk"));
  auto d = mapped({{'H', t / "disk"}});
  std::vector<std::string> told;
  d->warn = [&](const std::string& w) { told.push_back(w); };
  EXPECT_EQ(names(*d, "H:\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory),
            (Names{"HIDDEN~1", "ALONGN~1.TXT", "SUB", "README.TXT", "RO.TXT"}));
  EXPECT_EQ(names(*d, "H:\\*.*", 0), (Names{"ALONGN~1.TXT", "README.TXT", "RO.TXT"}));
  EXPECT_EQ(names(*d, "H:\\SUB\\*.*", kAttrDirectory), (Names{".", "..", "DEEPER", "INNER.TXT"}));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Drive H: " + t.path +
                         "/disk: \\SUB\\loop leads back to a directory above it; it is left out");

  FindData f;
  ASSERT_TRUE(d->findfirst("H:\\RO.TXT", 0, f));
  EXPECT_EQ(f.attribute, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(f.date, 15 << 9 | 7 << 5 | 8);
  EXPECT_EQ(f.time, 9 << 11 | 10 << 5 | 6);
  EXPECT_EQ(f.size, 2u);
  ASSERT_TRUE(d->findfirst("H:\\README.TXT", 0, f));
  EXPECT_EQ(f.date, 1 << 5 | 1);  // before 1980: the first DOS date
  ASSERT_TRUE(d->findfirst("H:\\HIDDEN~1", kAttrHidden, f));
  EXPECT_EQ(f.attribute, kAttrArchive | kAttrHidden);
  EXPECT_FALSE(d->findfirst("H:\\HIDDEN~1", 0, f));

  // Both dot entries carry the subdirectory's own date, as MKDIR wrote them.
  for (const char* dot : {"H:\\SUB\\.", "H:\\SUB\\.."}) {
    ASSERT_TRUE(d->findfirst(dot, kAttrDirectory, f)) << dot;
    EXPECT_EQ(f.attribute, kAttrDirectory) << dot;
    EXPECT_EQ(f.date, 11 << 9 | 2 << 5 | 3) << dot;
    EXPECT_EQ(f.time, 4 << 11 | 5 << 5 | 3) << dot;
  }

  auto in = d->open("h:\\sub\\INNER.TXT");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->getc(), 'i');
  EXPECT_TRUE(d->open("H:\\ALONGN~1.TXT"));
  EXPECT_FALSE(d->open("H:\\FIFO"));

  // statvfs in 512-byte sectors, clusters doubled until the count fits 16 bits (at most 32K).
  DiskFree free = d->diskfree(8);
  struct statvfs v;
  ASSERT_EQ(::statvfs(t.path.c_str(), &v), 0);
  uint64_t sectors = uint64_t(v.f_blocks) * v.f_frsize / 512, spc = 1;
  while (sectors / spc > 0xFFFF && spc < 64) spc *= 2;
  EXPECT_EQ(free.bytespersector, 512);
  EXPECT_EQ(free.sectorspercluster, spc);
  EXPECT_EQ(free.totalclusters, std::min<uint64_t>(sectors / spc, 0xFFFF));
  EXPECT_LE(free.freeclusters, free.totalclusters);
  EXPECT_NEAR(
      double(free.freeclusters),
      double(std::min<uint64_t>(uint64_t(v.f_bavail) * v.f_frsize / 512 / spc, free.totalclusters)),
      free.totalclusters / 100.0 + 1);

  // A label only once one is given: the hidden label file in the root.
  EXPECT_FALSE(d->getlabel(8));
  ASSERT_TRUE(d->createlabel(8, "HOST DISK  "));
  EXPECT_EQ(testing::readall(t / "disk/.dornavik-label"), "HOST DISK\n");
  EXPECT_EQ(d->getlabel(8), "HOST DISK  ");
  ASSERT_TRUE(d->findfirst("H:\\*.*", kAttrLabel, f));
  DateTime n = now();
  EXPECT_EQ(f.date, (n.year - 1980) << 9 | n.month << 5 | n.day);  // created now
  ASSERT_TRUE(t.sh("touch -d '1990-06-07 08:09:10' disk/.dornavik-label"));
  EXPECT_TRUE(d->renamelabel(8, "HOST DISK  ", "RENAMED    "));
  EXPECT_EQ(d->getlabel(8), "RENAMED    ");
  ASSERT_TRUE(d->findfirst("H:\\*.*", kAttrLabel, f));
  EXPECT_EQ(f.date, 10 << 9 | 6 << 5 | 7);  // a rename keeps the date and time
  EXPECT_EQ(f.time, 8 << 11 | 9 << 5 | 5);
  EXPECT_EQ(names(*d, "H:\\*.*", kAttrLabel), Names{"RENAMED"});
  EXPECT_EQ(names(*d, "H:\\*.*", kAttrHidden).size(), 4u);  // the label file is not listed
  EXPECT_EQ(d->hostdir(8), t / "disk");

  // A pipe in the label file's place is no label, and does not hang the drive.
  ASSERT_TRUE(t.sh("rm disk/.dornavik-label && mkfifo disk/.dornavik-label"));
  EXPECT_FALSE(d->getlabel(8));
  EXPECT_FALSE(d->hostdir(1));
}

}  // namespace
}  // namespace platform
