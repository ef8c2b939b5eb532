// Typed file names on the host: either slash, any case, drive prefixes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "dos/files.h"
#include "host/host.h"
#include "media/disk.h"
#include "testing/testdisk.h"

namespace platform {
namespace {

using testing::readall;
using testing::TempDir;

struct HostFilesTest : ::testing::Test {
  TempDir t;
  std::unique_ptr<Drives> drives;
  std::unique_ptr<Files> files;
  void SetUp() override {
    ASSERT_TRUE(
        t.sh("mkdir -p Data/Sub host/Inner && echo old > Data/Sub/dornavik.dir && "
             "echo in > host/Inner/file.txt && mformat -C -f 720 -i d.img :: && "
             "echo arc > a && mcopy -i d.img a ::/TOOLS.ARC"));
    std::string root = t.path;
    drives = mappeddrives([root](char l) -> std::optional<std::string> {
      if (l == 'A') return root + "/d.img";
      if (l == 'B') return root + "/host";
      return std::nullopt;
    });
    files = hostfiles(*drives);
  }
  std::string read(const std::string& typed) {
    auto in = files->openread(typed);
    if (!in) return "(none)";
    std::string s;
    for (int c; (c = in->getc()) != -1;) s += char(c);
    return s;
  }
  std::string p(const std::string& rel) { return t / rel; }
  /// Data/fifo, with a reader that reads only when told: its descriptor.
  int fifo() {
    if (::mkfifo(p("Data/fifo").c_str(), 0666) != 0) return -1;
    return ::open(p("Data/fifo").c_str(), O_RDONLY | O_NONBLOCK);
  }
};

TEST_F(HostFilesTest, ComponentsMatchWhateverTheirCase) {
  static const char* typed[] = {"DATA\\SUB\\DORNAVIK.DIR", "data/sub/DORNAVIK.DIR",
                                "Data\\Sub/dornavik.dir", "DATA\\.\\SUB\\..\\SUB\\DORNAVIK.DIR"};
  for (const char* name : typed) EXPECT_EQ(read(p(name)), "old\n") << name;
  EXPECT_EQ(read(p("DATA\\SUB\\NONE.DIR")), "(none)");
  EXPECT_EQ(read(p("DATA\\SUB")), "(none)");
  EXPECT_TRUE(files->exists(p("DATA/SUB/DORNAVIK.DIR")));
}

TEST_F(HostFilesTest, RelativeNamesStartInTheCurrentDirectory) {
  auto back = std::filesystem::current_path();
  std::filesystem::current_path(t.path);
  EXPECT_EQ(read("DATA\\SUB\\DORNAVIK.DIR"), "old\n");
  auto out = files->create("NEW.LST");
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("x") && out->close());
  std::filesystem::current_path(back);
  EXPECT_EQ(readall(p("NEW.LST")), "x");
}

TEST_F(HostFilesTest, ReplaceKeepsTheExistingFileItsName) {
  auto out = files->replace(p("DATA\\SUB\\DORNAVIK.DIR"));
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->write("new"));
  EXPECT_EQ(readall(p("Data/Sub/dornavik.dir")), "old\n");  // unchanged until closed
  ASSERT_TRUE(out->close());
  EXPECT_EQ(readall(p("Data/Sub/dornavik.dir")), "new");
  EXPECT_FALSE(std::filesystem::exists(p("Data/Sub/DORNAVIK.DIR")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p("Data/Sub")), {}), 1);

  out = files->replace(p("DATA\\SUB\\DORNAVIK.DIR"));
  ASSERT_TRUE(out);
  out->write("lost");
  out.reset();  // dropped without close: nothing changes, nothing is left
  EXPECT_EQ(readall(p("Data/Sub/dornavik.dir")), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p("Data/Sub")), {}), 1);
}

TEST_F(HostFilesTest, ReplaceRefusesWhatItCannotRead) {
  ASSERT_TRUE(
      t.sh("ln -s nowhere Data/LINK.DIR && mkdir Data/FOLDER.DIR && "
           "echo secret > Data/LOCKED.DIR && chmod 200 Data/LOCKED.DIR"));
  EXPECT_FALSE(files->replace(p("DATA\\LINK.DIR")));
  EXPECT_FALSE(files->replace(p("DATA\\FOLDER.DIR")));
  if (::geteuid() != 0) {  // root reads every file
    EXPECT_FALSE(files->replace(p("DATA\\LOCKED.DIR")));
  }
  ASSERT_TRUE(t.sh("chmod 644 Data/LOCKED.DIR"));
  EXPECT_EQ(readall(p("Data/LOCKED.DIR")), "secret\n");
  EXPECT_TRUE(std::filesystem::is_symlink(p("Data/LINK.DIR")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p("Data")), {}), 4);  // no temp left
}

// Mode 444 marks a file read-only for whoever runs the program, root included,
// as the read-only attribute did on DOS.
TEST_F(HostFilesTest, ReadOnlyFilesAreNeverReplacedOrErased) {
  ASSERT_TRUE(t.sh("echo keep > Data/RO.DIR && chmod 444 Data/RO.DIR"));
  static const struct {
    const char* what;
    std::function<bool(Files&, const std::string&)> tries;
  } cases[] = {
      {"replace", [](Files& f, const std::string& n) { return f.replace(n) != nullptr; }},
      {"create", [](Files& f, const std::string& n) { return f.create(n) != nullptr; }},
      {"createnew", [](Files& f, const std::string& n) { return f.createnew(n) != nullptr; }},
      {"remove", [](Files& f, const std::string& n) { return f.remove(n); }},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.tries(*files, p("DATA\\RO.DIR"))) << c.what;
    EXPECT_EQ(readall(p("Data/RO.DIR")), "keep\n") << c.what;
  }
  EXPECT_EQ(std::filesystem::status(p("Data/RO.DIR")).permissions(), std::filesystem::perms(0444));
  // DOS renamed read-only files: nothing is lost, the file keeps its bits.
  EXPECT_TRUE(files->rename(p("DATA\\RO.DIR"), p("DATA\\RO.BAK")));
  EXPECT_EQ(std::filesystem::status(p("Data/RO.BAK")).permissions(), std::filesystem::perms(0444));
  // A link to a read-only file may be erased: the file stays.
  ASSERT_TRUE(t.sh("ln -s RO.BAK Data/LINK.BAK"));
  EXPECT_TRUE(files->remove(p("DATA\\LINK.BAK")));
  EXPECT_EQ(readall(p("Data/RO.BAK")), "keep\n");
}

TEST_F(HostFilesTest, ReplacementKeepsPermissionsAndLinks) {
  ASSERT_TRUE(
      t.sh("chmod 600 Data/Sub/dornavik.dir && mkdir real && echo linked > real/target.dir && "
           "chmod 640 real/target.dir && ln -s ../real/target.dir Data/LINKED.DIR"));
  auto save = [&](const std::string& name, const std::string& bytes) {
    auto out = files->replace(p(name));
    return out && out->write(bytes) && out->close();
  };
  auto mode = [&](const std::string& rel) {
    return int(std::filesystem::status(p(rel)).permissions());
  };
  ASSERT_TRUE(save("DATA\\SUB\\DORNAVIK.DIR", "new"));
  EXPECT_EQ(mode("Data/Sub/dornavik.dir"), 0600);

  // The way W keeps a .BAK: the old file renamed, a new one under the name.
  ASSERT_TRUE(files->rename(p("DATA\\SUB\\DORNAVIK.DIR"), p("DATA\\SUB\\DORNAVIK.BAK")));
  ASSERT_TRUE(save("DATA\\SUB\\dornavik.dir", "newer"));
  EXPECT_EQ(mode("Data/Sub/dornavik.dir"), 0600);
  EXPECT_EQ(mode("Data/Sub/DORNAVIK.BAK"), 0600);

  // Through a link: the target is replaced, the link stays; a .BAK of a link
  // is a copy, so the link still leads where it did.
  ASSERT_TRUE(save("DATA\\LINKED.DIR", "one"));
  EXPECT_TRUE(std::filesystem::is_symlink(p("Data/LINKED.DIR")));
  EXPECT_EQ(readall(p("real/target.dir")), "one");
  EXPECT_EQ(mode("real/target.dir"), 0640);
  ASSERT_TRUE(files->rename(p("DATA\\LINKED.DIR"), p("DATA\\LINKED.BAK")));
  ASSERT_TRUE(save("DATA\\LINKED.DIR", "two"));
  EXPECT_TRUE(std::filesystem::is_symlink(p("Data/LINKED.DIR")));
  EXPECT_EQ(readall(p("real/target.dir")), "two");
  EXPECT_EQ(readall(p("Data/LINKED.BAK")), "one");
  EXPECT_EQ(mode("Data/LINKED.BAK"), 0640);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p("real")), {}), 1);
}

TEST_F(HostFilesTest, SaveRemovesOnlyItsOwnLeftovers) {
  // What a killed save of dornavik.dir leaves, and look-alikes that stay.
  static const char* gone[] = {".dornavik.dir.~a1B2c3", ".dornavik.dir.~ZZZZZZ"};
  static const char* kept[] = {".dornavik.dir.~a1B2c",  ".dornavik.dir.backup",
                               ".other.dir.~a1B2c3",    ".dornavik.dir.~a1B2c3x",
                               ".dornavik.dir.~a1-2c3", "dornavik.dir.~a1B2c3"};
  for (const char* n : gone) testing::writeall(p(std::string("Data/Sub/") + n), "half");
  for (const char* n : kept) testing::writeall(p(std::string("Data/Sub/") + n), "mine");
  auto out = files->replace(p("DATA\\SUB\\DORNAVIK.DIR"));
  ASSERT_TRUE(out && out->write("new") && out->close());
  for (const char* n : gone)
    EXPECT_FALSE(std::filesystem::exists(p(std::string("Data/Sub/") + n))) << n;
  for (const char* n : kept) EXPECT_EQ(readall(p(std::string("Data/Sub/") + n)), "mine") << n;

  // The .BAK copy of a linked database is made the same way, and tidied so.
  ASSERT_TRUE(t.sh("ln -s Sub/dornavik.dir Data/LINKED.DIR"));
  testing::writeall(p("Data/.LINKED.BAK.~q9W8e7"), "half");
  ASSERT_TRUE(files->rename(p("DATA\\LINKED.DIR"), p("DATA\\LINKED.BAK")));
  EXPECT_EQ(readall(p("Data/LINKED.BAK")), "new");
  EXPECT_FALSE(std::filesystem::exists(p("Data/.LINKED.BAK.~q9W8e7")));
}

TEST_F(HostFilesTest, NewFilesGetTheNameAsTyped) {
  auto out = files->create(p("DATA\\LIST.TXT"));
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->close());
  EXPECT_TRUE(std::filesystem::exists(p("Data/LIST.TXT")));
  EXPECT_FALSE(files->create(p("NODIR\\LIST.TXT")));
}

TEST_F(HostFilesTest, CreateNewNeverTouchesAFileThatIsThere) {
  // A readable file in another case, one nobody may read, a dangling link and
  // a folder: each keeps what it was.
  ASSERT_TRUE(
      t.sh("echo locked > Data/locked.dir && chmod 000 Data/locked.dir && "
           "ln -s nowhere Data/LINK.DIR && mkdir Data/folder.dir"));
  static const char* taken[] = {"DATA\\SUB\\DORNAVIK.DIR", "DATA\\LOCKED.DIR", "DATA\\LINK.DIR",
                                "DATA\\FOLDER.DIR"};
  for (const char* name : taken) EXPECT_FALSE(files->createnew(p(name))) << name;
  EXPECT_EQ(readall(p("Data/Sub/dornavik.dir")), "old\n");
  EXPECT_FALSE(std::filesystem::exists(p("Data/nowhere")));
  ASSERT_TRUE(t.sh("chmod 644 Data/locked.dir"));
  EXPECT_EQ(readall(p("Data/locked.dir")), "locked\n");

  auto out = files->createnew(p("DATA\\MERGED.DIR"));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("m") && out->close());
  EXPECT_EQ(readall(p("Data/MERGED.DIR")), "m");
  EXPECT_FALSE(files->createnew(p("data\\merged.dir")));
  EXPECT_FALSE(files->createnew("A:\\NEW.DIR"));  // an image is read only
}

TEST_F(HostFilesTest, RenameAndRemoveFindTheFileInAnyCase) {
  EXPECT_TRUE(files->rename(p("DATA\\SUB\\DORNAVIK.DIR"), p("DATA\\SUB\\DORNAVIK.BAK")));
  EXPECT_TRUE(std::filesystem::exists(p("Data/Sub/DORNAVIK.BAK")));
  ASSERT_TRUE(t.sh("echo z > Data/Sub/other.dir"));
  EXPECT_FALSE(files->rename(p("DATA\\SUB\\OTHER.DIR"), p("DATA\\SUB\\dornavik.bak")));
  EXPECT_TRUE(files->remove(p("data\\sub\\OTHER.DIR")));
  EXPECT_FALSE(std::filesystem::exists(p("Data/Sub/other.dir")));
  EXPECT_FALSE(files->remove(p("data\\sub\\OTHER.DIR")));
}

TEST_F(HostFilesTest, DrivePrefixes) {
  EXPECT_EQ(read("B:\\INNER\\FILE.TXT"), "in\n");
  EXPECT_EQ(read("b:inner/file.txt"), "in\n");
  auto out = files->replace("B:\\INNER\\NEW.DIR");
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("db") && out->close());
  EXPECT_EQ(readall(p("host/Inner/NEW.DIR")), "db");

  EXPECT_EQ(read("A:\\TOOLS.ARC"), "arc\n");  // an image: read only
  EXPECT_EQ(read("a:tools.arc"), "arc\n");
  EXPECT_TRUE(files->exists("A:/TOOLS.ARC"));
  EXPECT_FALSE(files->create("A:\\NEW.LST"));
  EXPECT_FALSE(files->replace("A:\\TOOLS.ARC"));
  EXPECT_FALSE(files->remove("A:\\TOOLS.ARC"));
  EXPECT_FALSE(files->rename("A:\\TOOLS.ARC", "A:\\X.ARC"));

  EXPECT_EQ(read("B:\\..\\..\\INNER\\FILE.TXT"), "in\n");  // never above the drive's root
  EXPECT_EQ(read("B:\\..\\D.IMG"), "(none)");
  EXPECT_EQ(read("Q:\\FILE.TXT"), "(none)");  // no such drive
  EXPECT_FALSE(files->create("Q:\\FILE.TXT"));
}

// A drive's folder holds nothing else for typed names either: a link the walk
// leaves out, in any case or spelt as typed, leads nowhere.
TEST_F(HostFilesTest, DrivePrefixesStayInsideTheFolder) {
  ASSERT_TRUE(
      t.sh("mkdir outside && echo secret > outside/secret.dir && ln -s .. host/up && "
           "ln -s .. host/UP2 && ln -s ../outside/secret.dir host/SEC.DIR && "
           "ln -s ../outside/new.lst host/NEW.LST && ln -s Inner host/alias && "
           "ln -s Inner/file.txt host/f.txt"));
  static const char* outside[] = {"B:\\UP\\OUTSIDE\\SECRET.DIR", "B:\\UP2\\OUTSIDE\\SECRET.DIR",
                                  "B:\\SEC.DIR", "B:\\INNER\\..\\UP2\\OUTSIDE\\SECRET.DIR"};
  for (const char* name : outside) {
    EXPECT_EQ(read(name), "(none)") << name;
    EXPECT_FALSE(files->replace(name)) << name;
    EXPECT_FALSE(files->create(name)) << name;
  }
  EXPECT_FALSE(files->createnew("B:\\UP2\\OUTSIDE\\NEW.DIR"));
  EXPECT_FALSE(files->create("B:\\NEW.LST"));  // a link that leads nowhere yet
  EXPECT_FALSE(files->remove("B:\\SEC.DIR"));
  EXPECT_FALSE(files->rename("B:\\INNER\\FILE.TXT", "B:\\UP2\\OUTSIDE\\FILE.TXT"));
  EXPECT_EQ(readall(p("outside/secret.dir")), "secret\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p("outside")), {}), 1);

  // Links that stay inside are followed, as the walk follows them.
  EXPECT_EQ(read("B:\\ALIAS\\FILE.TXT"), "in\n");
  EXPECT_EQ(read("B:\\F.TXT"), "in\n");
  auto out = files->replace("B:\\ALIAS\\NEW.DIR");
  ASSERT_TRUE(out && out->write("db") && out->close());
  EXPECT_EQ(readall(p("host/Inner/NEW.DIR")), "db");
}

// A typed listing name that stands for a FIFO or a device, in any case, is
// written to in place; no file ever appears beside it.
TEST_F(HostFilesTest, ListingsGoIntoFifosAndDevicesInPlace) {
  int reader = fifo();
  ASSERT_GE(reader, 0);
  auto out = files->listing(p("DATA/FIFO"));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("line\r\n"));
  EXPECT_TRUE(out->close());
  char buf[16] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "line\r\n");
  ::close(reader);
  // Nobody reads: refused at once, not waited for.
  EXPECT_FALSE(files->listing(p("DATA/FIFO")));
  // No other way of writing takes a FIFO for a file either.
  EXPECT_FALSE(files->create(p("DATA/FIFO")));
  EXPECT_FALSE(files->replace(p("DATA/FIFO")));
  EXPECT_FALSE(files->createnew(p("DATA/FIFO")));
  // A device, here reached through a link in the folder.
  ASSERT_EQ(::symlink("/dev/null", p("Data/null").c_str()), 0);
  auto dev = files->listing(p("DATA/NULL"));
  ASSERT_TRUE(dev);
  EXPECT_TRUE(dev->write("x"));
  EXPECT_TRUE(dev->close());
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(p("Data")))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Sub", "fifo", "null"}));
}

// A FIFO or a device beside long names takes no short name a file or folder
// has in the drive's walk: B:\LONGNA~1.TXT is the file the catalogue lists so.
TEST_F(HostFilesTest, ShortNamesAreTheWalksWhateverElseTheFolderHolds) {
  ASSERT_EQ(::mkfifo(p("host/longname_a.txt").c_str(), 0666), 0);
  ASSERT_TRUE(t.sh("echo b > host/longname_b.txt"));
  auto root = hostdirdisk(p("host"))->list({});
  ASSERT_TRUE(root);
  std::vector<std::string> walked;
  for (const Entry& e : *root) walked.push_back(dotname(e.name));
  EXPECT_EQ(walked, (std::vector<std::string>{"INNER", "LONGNA~1.TXT"}));
  EXPECT_EQ(read("B:\\LONGNA~1.TXT"), "b\n");
  EXPECT_EQ(read(p("host/LONGNA~1.TXT")), "b\n");
  // The FIFO itself is still found by its own name, in any case.
  auto out = files->listing(p("host/LONGNAME_A.TXT"));
  EXPECT_FALSE(out);  // nobody reads it: refused, and no file beside it
  EXPECT_FALSE(std::filesystem::exists(p("host/LONGNAME_A.TXT")));
}

TEST_F(HostFilesTest, OutputNamesWithWildcardsAreRefused) {
  for (const char* name : {"DATA/A*.LST", "DATA/?.LST", "DATA/SUB/DORNAVIK.DI?"}) {
    EXPECT_FALSE(files->listing(p(name))) << name;
    EXPECT_FALSE(files->replace(p(name))) << name;
    EXPECT_FALSE(files->create(p(name))) << name;
    EXPECT_FALSE(files->createnew(p(name))) << name;
  }
  EXPECT_EQ(read(p("Data/Sub/dornavik.dir")), "old\n");
  // A folder the host named with one is no new file: what is in it can be saved.
  ASSERT_TRUE(t.sh("mkdir 'Data/what?' && echo old > 'Data/what?/db.dir'"));
  auto out = files->replace(p("DATA/WHAT?/DB.DIR"));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("new"));
  EXPECT_TRUE(out->close());
  EXPECT_EQ(read(p("Data/what?/db.dir")), "new");
  EXPECT_TRUE(files->createnew(p("DATA/WHAT?/DB.RES")));
  EXPECT_FALSE(files->create(p("DATA/WHAT?/DB*.LST")));
  std::filesystem::remove_all(p("Data/what?"));
  size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(p("Data"))) n += e.path() != p("Data/Sub");
  EXPECT_EQ(n, 0u);
}

// A FIFO whose reader stops reading: a write waits only until the watcher
// says stop, keeps the rest for the next write, and a close drops it.
TEST_F(HostFilesTest, AStalledDeviceGivesWayToItsWatcher) {
  int reader = fifo();
  ASSERT_GE(reader, 0);
  auto out = files->listing(p("Data/fifo"));
  ASSERT_TRUE(out);
  int asked = 0;
  bool stop = true;
  out->watch([&] { return ++asked >= 3 && stop; });
  std::string big(1 << 20, 'x');
  EXPECT_TRUE(out->write(big));
  EXPECT_EQ(asked, 3);
  // Read on: the next write sends what was kept first.
  stop = false;
  out->watch([&] {
    char buf[1 << 16];
    while (::read(reader, buf, sizeof buf) > 0) {
    }
    return false;
  });
  EXPECT_TRUE(out->write("end"));
  out->watch([] { return true; });
  EXPECT_TRUE(out->write(big));
  EXPECT_TRUE(out->close());
  ::close(reader);
}

}  // namespace
}  // namespace platform
