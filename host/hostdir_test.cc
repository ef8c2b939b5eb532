// Folders as disks: what a link may bring in, folders that cannot be read,
// labels in UTF-8.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "media/disk.h"
#include "testing/testdisk.h"

namespace platform {
namespace {

using testing::mapped;
using testing::Names;
using testing::names;
using testing::TempDir;

constexpr uint16_t kAll = kAttrHidden | kAttrSystem | kAttrDirectory;

TEST(HostDir, LinksBringInOnlyWhatLiesInsideTheFolder) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mkdir -p disk/Sub/deep disk/A disk/B other && echo secret > other/secret.txt && "
           "echo file > disk/file.txt && ln -s disk link-to-disk && "
           "ln -s .. disk/up && ln -s ../other disk/sib && ln -s / disk/slash && "
           "ln -s ../other/secret.txt disk/sec.txt && ln -s nothing disk/dangling && "
           "ln -s file.txt disk/alias.txt && ln -s \"$PWD/disk/Sub\" disk/abs && "
           "ln -s . disk/Sub/self && ln -s .. disk/Sub/parent && ln -s ../.. disk/Sub/deep/top && "
           "ln -s deep disk/Sub/d2 && ln -s ../file.txt disk/Sub/f.txt && "
           "ln -s ../B disk/A/x && ln -s ../A disk/B/y"));
  // Mapped through a link: the folder it leads to is the drive.
  auto d = mapped({{'H', t / "link-to-disk"}});
  std::set<std::string> told;
  d->warn = [&](const std::string& w) { told.insert(w); };

  static const struct {
    const char* pattern;
    Names want;
  } cases[] = {
      {"H:\\*.*", {"A", "B", "SUB", "ABS", "ALIAS.TXT", "FILE.TXT"}},
      {"H:\\SUB\\*.*", {".", "..", "D2", "DEEP", "F.TXT"}},
      {"H:\\ABS\\*.*", {".", "..", "D2", "DEEP", "F.TXT"}},
      {"H:\\SUB\\D2\\*.*", {".", ".."}},
      {"H:\\SUB\\DEEP\\*.*", {".", ".."}},
      {"H:\\A\\*.*", {".", "..", "X"}},
      {"H:\\A\\X\\*.*", {".", ".."}},  // X is B, whose Y leads back to A
      {"H:\\UP\\*.*", {}},
      {"H:\\SLASH\\ETC\\*.*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(*d, c.pattern, kAll), c.want) << c.pattern;

  std::string at = "Drive H: " + t.path + "/link-to-disk: ";
  std::set<std::string> want;
  for (const char* w :
       {"\\sec.txt leads outside the drive's folder", "\\sib leads outside the drive's folder",
        "\\slash leads outside the drive's folder", "\\up leads outside the drive's folder",
        "\\SUB\\parent leads back to a directory above it",
        "\\SUB\\self leads back to a directory above it",
        "\\ABS\\parent leads back to a directory above it",
        "\\ABS\\self leads back to a directory above it",
        "\\SUB\\DEEP\\top leads back to a directory above it",
        "\\SUB\\D2\\top leads back to a directory above it",
        "\\A\\X\\y leads back to a directory above it"})
    want.insert(at + w + "; it is left out");
  EXPECT_EQ(told, want);

  // A link to a file inside is that file; one to a file outside cannot be opened.
  FindData f;
  ASSERT_TRUE(d->findfirst("H:\\ALIAS.TXT", 0, f));
  EXPECT_EQ(f.size, 5u);
  auto in = d->open("H:\\ALIAS.TXT");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->getc(), 'f');
  EXPECT_TRUE(d->open("H:\\SUB\\F.TXT"));
  EXPECT_FALSE(d->open("H:\\SEC.TXT"));
  EXPECT_FALSE(d->open("H:\\UP\\OTHER\\SECRET.TXT"));
  EXPECT_FALSE(d->open("H:\\SIB\\SECRET.TXT"));
}

// Runs fn in a child process as an ordinary user (nobody when the tests run
// as root, who may read anything) and returns what it returned.
std::string asuser(const std::function<std::string()>& fn) {
  int p[2];
  if (::pipe(p) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
    std::string s = fn();
    ssize_t w = ::write(p[1], s.data(), s.size());
    ::_exit(w == ssize_t(s.size()) ? 0 : 1);
  }
  ::close(p[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  ::close(p[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "child failed";
}

TEST(HostDir, FolderThatCannotBeReadIsNamedAndTheWalkGoesOn) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("chmod 755 . && mkdir -p disk/DENIED disk/ok disk/NOSEARCH/inner && "
           "echo x > disk/DENIED/lost && echo y > disk/ok/kept.txt && "
           "echo z > disk/NOSEARCH/lost && chmod 000 disk/DENIED && chmod 644 disk/NOSEARCH"));
  std::string got = asuser([&] {
    auto d = mapped({{'H', t / "disk"}});
    std::string told;
    d->warn = [&](const std::string& w) { told += w + "\n"; };
    std::string s;
    for (const char* p :
         {"H:\\DENIED\\*.*", "H:\\DENIED\\*.*", "H:\\NOSEARCH\\*.*", "H:\\OK\\*.*"}) {
      for (const std::string& n : names(*d, p, kAll)) s += n + " ";
      s += "| ";
    }
    return s + "\n" + told;
  });
  ASSERT_TRUE(t.sh("chmod 755 disk/DENIED disk/NOSEARCH"));  // so that it can be removed
  // A folder whose names can be listed but not looked into (no x bit) loses
  // its files just the same, and says so.
  std::string at = "Drive H: " + t.path + "/disk: ";
  EXPECT_EQ(got, ". .. | . .. | . .. | . .. KEPT.TXT | \n" + at +
                     "\\DENIED cannot be read (Permission denied); what it holds is left out\n" +
                     at +
                     "\\NOSEARCH cannot be read (Permission denied); what it holds is left "
                     "out\n");
}

TEST(HostDir, LabelFileIsUtf8) {
  static const struct {
    const char* file;   // the label file's bytes
    const char* label;  // the label as DOS shows it (CP437)
  } cases[] = {
      {"\xC3\xA9t\xC3\xA9\n", "\x82t\x82        "},  // été
      {"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89"
       "\xC3\x89\xC3\x89",
       "\x90\x90\x90\x90\x90\x90\x90\x90\x90\x90\x90"},  // 11 characters kept
      {"\xE6\x97\xA5 disk\n", "_ disk     "},            // not in code page 437
      {"\x82t\x82\n", "\x82t\x82        "},              // older CP437 bytes
  };
  TempDir t;
  ASSERT_TRUE(t.sh("mkdir disk"));
  for (const auto& c : cases) {
    testing::writeall(t / "disk/.dornavik-label", c.file);
    auto d = mapped({{'H', t / "disk"}});
    EXPECT_EQ(d->getlabel(8), std::string(c.label)) << c.file;
  }

  // L writes what it is given as UTF-8 and reads it back the same.
  ASSERT_TRUE(t.sh("rm disk/.dornavik-label"));
  auto d = mapped({{'H', t / "disk"}});
  ASSERT_TRUE(d->createlabel(8, "\x90T\x90       "));
  EXPECT_EQ(testing::readall(t / "disk/.dornavik-label"), "\xC3\x89T\xC3\x89\n");
  EXPECT_EQ(d->getlabel(8), "\x90T\x90        ");

  // A label file made read-only keeps its label.
  ASSERT_TRUE(t.sh("chmod 444 disk/.dornavik-label"));
  EXPECT_FALSE(d->renamelabel(8, "\x90T\x90        ", "OTHER      "));
  EXPECT_EQ(d->getlabel(8), "\x90T\x90        ");
}

// The label file is the folder's own: one that leads outside is no label, and
// L writes through a fresh temporary file, so whatever a copied folder holds
// under that name (a link to a file elsewhere, a leftover) is replaced, never
// written through.
TEST(HostDir, LabelFileStaysInTheFolder) {
  TempDir t;
  ASSERT_TRUE(t.sh("mkdir disk && echo mine > victim && ln -s ../victim disk/.dornavik-label"));
  auto d = mapped({{'H', t / "disk"}});
  EXPECT_EQ(d->getlabel(8), std::nullopt);
  ASSERT_TRUE(t.sh("mv disk/.dornavik-label disk/.dornavik-label.new"));
  ASSERT_TRUE(d->createlabel(8, "GAMES      "));
  EXPECT_EQ(testing::readall(t / "victim"), "mine\n");
  EXPECT_EQ(testing::readall(t / "disk/.dornavik-label"), "GAMES\n");
  EXPECT_EQ(d->getlabel(8), "GAMES      ");
}

TEST(HostDir, HintsForDrivesMappedAsNobodyMeant) {
  TempDir t;
  ASSERT_TRUE(
      t.sh("mkdir imgs mixed other empty 'old [1990]' \"Bob's\" && touch imgs/a.img imgs/b.img "
           "imgs/.seen mixed/a.img mixed/b.IMA other/a.img other/notes.txt 'old [1990]/a.img' "
           "\"Bob's/a.img\""));
  static const struct {
    const char* folder;
    const char* told;          // after the drive's name and path; empty: nothing
    const char* as = nullptr;  // how TAVO_H names the folder, when not as it is
  } cases[] = {
      {"imgs",
       " holds only disk images, read here as plain files; to read them as disks one "
       "after another: TAVO_H='@/imgs/*.img'"},
      {"mixed",
       " holds only disk images, read here as plain files; to read them as disks one "
       "after another: TAVO_H='@/mixed/*.*'"},
      // The example works as typed: glob characters and quotes in the path are escaped.
      {"old [1990]",
       " holds only disk images, read here as plain files; to read them as disks one "
       "after another: TAVO_H='@/old \\[1990]/*.img'",
       "old \\[1990]"},
      {"Bob's",
       " holds only disk images, read here as plain files; to read them as disks one "
       "after another: TAVO_H='@/Bob'\\''s/*.img'"},
      {"other", ""},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    auto d = mapped({{'H', t / (c.as ? c.as : c.folder)}});
    std::vector<std::string> told;
    d->warn = [&](const std::string& w) { told.push_back(w); };
    for (int i = 0; i < 2; ++i) names(*d, "H:\\*.*", kAll);  // said once only
    std::vector<std::string> want;
    if (*c.told) {
      std::string line = std::string("Drive H: ") + t.path + "/" + c.folder + c.told;
      line.replace(line.find('@'), 1, t.path);
      want.push_back(line);
    }
    EXPECT_EQ(told, want) << c.folder;
  }

  // A drive that is not mapped says how to map it when A asks for its space.
  auto d = mapped({});
  std::vector<std::string> told;
  d->warn = [&](const std::string& w) { told.push_back(w); };
  EXPECT_EQ(d->diskfree(1).sectorspercluster, 0xFFFF);
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(d->diskfreetoadd(1).sectorspercluster, 0xFFFF);
  EXPECT_EQ(told, std::vector<std::string>{
                      "Drive A: is not mapped: set TAVO_A, for example TAVO_A='/floppies/*.img'"});
}

}  // namespace
}  // namespace platform
