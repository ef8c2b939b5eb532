#include "shelf/exportdir.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "catalogue/dbformat.h"
#include "dos/cp437.h"
#include "dos/dosname.h"
#include "dos/dostime.h"
#include "dos/files.h"

namespace shelf {

namespace {

// One disk of the selection: its files (selected ones and the archives of
// selected members) and the directories they lie in, as row ids.
struct Disk {
  int64_t id = 0;
  std::vector<int64_t> files;
  std::set<int64_t> dirs;
};

// Hands the database bytes to an Output.
class OutputStream : public platform::OutStream {
 public:
  explicit OutputStream(Output& out) : out_(out) {}
  bool write(const void* p, size_t n) override {
    buf_.assign(static_cast<const char*>(p), n);
    return out_.write(buf_, true);
  }
  bool close() override { return true; }

 private:
  Output& out_;
  std::string buf_;
};

constexpr size_t kTextMost = 64;

uint32_t clamp32(int64_t v) {
  return v < 0 ? 0 : v > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(v);
}

// A stored text in code page 437, as the DOS program holds it.
std::string dos(const std::string& stored) {
  return platform::utf8tocp437(platform::asutf8(stored));
}

// The 11-character volume name: the label, else the image's file name
// without its extension, upper-cased, so every disk has the name A would
// have asked for.
std::string volumename(Statement& d) {
  std::string name;
  if (!d.null(1)) {
    name = dos(d.text(1));
  } else {
    std::string image = d.text(2);
    size_t slash = image.rfind('/');
    std::string base = slash == std::string::npos ? image : image.substr(slash + 1);
    name = dos(std::string(platform::splitext(base).first));
    for (char& c : name) c = platform::dosupper(c);
  }
  name.resize(11, ' ');
  return name;
}

void report(const DirCounts& c) {
  std::fprintf(stderr,
               "dornavik-shelf: %llu disks, %llu subdirectories (Root included), %llu files\n",
               static_cast<unsigned long long>(c.disks), static_cast<unsigned long long>(c.subdirs),
               static_cast<unsigned long long>(c.files));
}

bool over(const DirCounts& c) {
  return c.disks > kDirLimit || c.subdirs > kDirLimit || c.files > kDirLimit;
}

}  // namespace

int exportdir(Store& store, const Filters& filters, Output& out) {
  std::string message;
  auto sel = selection(store, filters, "SELECT r.disk, f.id, f.dir, f.archive, a.dir",
                       "ORDER BY r.disk, f.id", message);
  if (!sel) {
    complain(message);
    return kNothingDone;
  }
  std::vector<Disk> disks;
  int rc;
  while ((rc = sel->step()) == SQLITE_ROW) {
    if (disks.empty() || disks.back().id != sel->integer(0)) {
      disks.emplace_back();
      disks.back().id = sel->integer(0);
    }
    Disk& d = disks.back();
    d.files.push_back(sel->integer(1));
    d.dirs.insert(sel->integer(2));
    if (!sel->null(3)) {
      d.files.push_back(sel->integer(3));  // a member needs its archive
      d.dirs.insert(sel->integer(4));
    }
  }
  if (rc != SQLITE_DONE) {
    complain("reading the shelf failed: " + store.error());
    return kNothingDone;
  }
  sel.reset();

  Statement dirpath(store, "SELECT path FROM dir WHERE id = ?1");
  std::vector<std::string> paths;  // per disk in turn
  DirCounts total;
  uint64_t fitting = 0;
  for (Disk& d : disks) {
    std::sort(d.files.begin(), d.files.end());
    d.files.erase(std::unique(d.files.begin(), d.files.end()), d.files.end());
    // The root is Root, shared by every disk; only the others are records.
    uint64_t subdirs = 0;
    for (int64_t dir : d.dirs) {
      dirpath.reset();
      dirpath.bind(1, dir);
      if (dirpath.step() == SQLITE_ROW && !dirpath.text(0).empty()) subdirs++;
    }
    total.disks++;
    total.subdirs += subdirs;
    total.files += d.files.size();
    if (!over(total) && fitting == total.disks - 1) fitting++;
  }
  report(total);
  if (over(total)) {
    complain("dornavik holds at most " + std::to_string(kDirLimit) +
             " disks, files and subdirectories: the first " + std::to_string(fitting) + " of the " +
             std::to_string(total.disks) +
             " selected disks would fit; select fewer (--disk, patterns) and export again");
    return kNothingDone;
  }

  // Second pass: the records, by row id, in the database's order.
  Statement diskrow(store, "SELECT id, label, image, total, free, added FROM disk WHERE id = ?1");
  Statement filerow(store,
                    "SELECT id, dir, archive, name, size, stamp, comment, category, description "
                    "FROM file WHERE id = ?1");
  catalogue::Counts counts{uint16_t(total.disks), uint16_t(total.subdirs), uint16_t(total.files)};
  OutputStream stream(out);
  platform::BufOut buf(stream);
  catalogue::writeheader(buf, counts);
  std::string rec, scratch;
  unsigned char fixed[catalogue::kVolumeBytes];
  std::map<int64_t, uint16_t> subdirindex;  // dir id -> record index
  uint16_t nextsubdir = 1;
  std::string subdirs;  // the subdirectory records, written after every volume
  for (size_t v = 0; v < disks.size(); v++) {
    Disk& d = disks[v];
    diskrow.reset();
    diskrow.bind(1, d.id);
    if (diskrow.step() != SQLITE_ROW) {
      complain("reading the shelf failed: " + store.error());
      return kNothingDone;
    }
    catalogue::VolumeFields vf;
    std::string name = volumename(diskrow);
    std::memcpy(vf.name, name.data(), 11);
    vf.total = clamp32(diskrow.integer(3));
    vf.free = clamp32(diskrow.integer(4));
    vf.indexed = platform::dosdate(platform::localdatetime(diskrow.integer(5)));
    uint16_t before = nextsubdir;
    for (int64_t dir : d.dirs) {
      dirpath.reset();
      dirpath.bind(1, dir);
      if (dirpath.step() != SQLITE_ROW) continue;
      std::string path = dos(dirpath.text(0));
      if (path.empty()) {
        subdirindex[dir] = 0;
        continue;
      }
      subdirindex[dir] = nextsubdir++;
      catalogue::putsubdir(subdirs, uint16_t(v), path, scratch);
    }
    vf.subdirs = uint16_t(nextsubdir - before);
    vf.files = uint16_t(d.files.size());
    vf.bootable = 'N';
    for (int64_t id : d.files) {
      filerow.reset();
      filerow.bind(1, id);
      if (filerow.step() == SQLITE_ROW && filerow.null(2) &&
          platform::samedosname(dos(filerow.text(3)), "COMMAND.COM"))
        vf.bootable = 'Y';
    }
    catalogue::encodevolume(vf, fixed);
    buf.write(fixed, catalogue::kVolumeBytes);
  }
  // Root, then every disk's subdirectories.
  rec.clear();
  catalogue::putsubdir(rec, 0, "Root", scratch);
  buf.write(rec);
  buf.write(subdirs);

  std::map<int64_t, uint16_t> fileindex;
  uint16_t nextfile = 0;
  for (const Disk& d : disks)
    for (int64_t id : d.files) fileindex[id] = nextfile++;
  for (size_t v = 0; v < disks.size(); v++) {
    for (int64_t id : disks[v].files) {
      filerow.reset();
      filerow.bind(1, id);
      if (filerow.step() != SQLITE_ROW) {
        complain("reading the shelf failed: " + store.error());
        return kNothingDone;
      }
      catalogue::FileFields ff;
      std::string name = dos(filerow.text(3));
      auto [base, ext] = platform::splitext(name);
      base.substr(0, 8).copy(ff.name, 8);
      ext.substr(0, 3).copy(ff.ext, 3);
      int64_t stamp = filerow.integer(5);
      ff.date = uint16_t(stamp >> 16);
      ff.time = uint16_t(stamp & 0xFFFF);
      ff.size = clamp32(filerow.integer(4));
      ff.volume = uint16_t(v);
      if (!filerow.null(2)) {
        ff.volume |= 0x8000;
        ff.subdir = fileindex[filerow.integer(2)];
      } else {
        ff.subdir = subdirindex[filerow.integer(1)];
      }
      rec.clear();
      rec.resize(catalogue::kFixedBytes);
      catalogue::encodefile(ff, reinterpret_cast<unsigned char*>(rec.data()));
      // The description stands in for a comment the file lacks.
      std::optional<std::string> comment, category;
      if (!filerow.null(6))
        comment = dos(filerow.text(6));
      else if (!filerow.null(8)) {
        comment = dos(filerow.text(8));
        std::replace(comment->begin(), comment->end(), '\n', ' ');  // FILES.BBS lines
      }
      if (!filerow.null(7)) category = dos(filerow.text(7));
      // dornavik's texts are 64 characters at most: its editor, its copy
      // buffer and its listings' columns hold no more.
      for (auto* t : {&comment, &category})
        if (*t && (*t)->size() > kTextMost) (*t)->resize(kTextMost);
      auto view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
      };
      catalogue::putmarked(rec, view(comment), scratch);
      catalogue::putmarked(rec, view(category), scratch);
      buf.write(rec);
    }
  }
  if (!buf.flush() || !out.close(message)) {
    complain(message.empty() ? "cannot write the database" : message);
    return kNothingDone;
  }
  return kAllDone;
}

}  // namespace shelf
