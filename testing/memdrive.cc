#include "testing/memdrive.h"

#include <algorithm>

#include "dos/dosname.h"
#include "testing/memfiles.h"

namespace platform {

namespace {

Entry entryof(const MemEntry& m) {
  Entry e;
  e.name = rawname11(m.name);
  e.attr = m.attr;
  e.date = m.date;
  e.time = m.time;
  e.size = m.attr & kAttrDirectory ? 0 : m.size.value_or(uint32_t(m.contents.size()));
  return e;
}

bool issubdir(const MemEntry& m) {
  return (m.attr & 0x18) == kAttrDirectory && m.name != "." && m.name != "..";
}

class MemMedium : public Disk {
 public:
  explicit MemMedium(MemDisk& d) : d_(d) {}

  Status ready() override { return d_.unreadable ? Status::fail("is not a FAT disk") : Status{}; }

  DiskFree diskfree() override {
    return DiskFree{d_.sectorspercluster, d_.freeclusters, d_.bytespersector, d_.totalclusters};
  }

  std::optional<std::vector<Entry>> list(const std::vector<std::string>& dirs) override {
    std::vector<const MemEntry*> path;
    auto entries = walk(dirs, path);
    if (!entries) return std::nullopt;
    std::vector<Entry> out;
    if (path.empty()) {
      if (auto l = label()) out.push_back(*l);
    } else {
      // A subdirectory's "." and ".." carry its own date, as MKDIR wrote them.
      for (const char* dot : {".", ".."}) {
        MemEntry e = memdir(dot, {});
        e.date = path.back()->date;
        e.time = path.back()->time;
        out.push_back(entryof(e));
      }
    }
    for (const MemEntry& m : *entries)
      if (uint8_t(rawname11(m.name)[0]) != 0xE5) out.push_back(entryof(m));
    return out;
  }

  std::optional<Entry> label() override {
    if (!d_.label) return std::nullopt;
    Entry e;
    std::copy_n(d_.label->begin(), std::min<size_t>(d_.label->size(), 11), e.name.begin());
    e.attr = kAttrLabel;
    return e;
  }

  // As a FAT disk takes it: the name stored with the 05h rule, a rename only of
  // the label it matches, a new label only where there is none.
  Status writelabel(const std::optional<std::string>& old11, const std::string& new11,
                    const DateTime&) override {
    if (d_.readonly) return Status::fail("is read-only");
    if (new11.size() != 11) return Status::fail("a label must be 11 bytes");
    std::string name = new11;
    name[0] = storedfirst(name[0]);
    if (Status st = labelwrite(label(), old11); !st.ok) return st;
    d_.label = name;
    return {};
  }

  std::unique_ptr<InStream> open(const std::vector<std::string>& dirs,
                                 const std::string& name) override {
    auto want = exactname(name);
    if (!want) return nullptr;
    std::vector<const MemEntry*> path;
    auto entries = walk(dirs, path);
    if (!entries) return nullptr;
    for (const MemEntry& m : *entries)
      if (!(m.attr & 0x18) && match11(*want, rawname11(m.name))) return readstring(m.contents);
    return nullptr;
  }

 private:
  // The entries of the directory dirs names, found as DOS finds a directory;
  // path holds the directories walked through, innermost last.
  const std::vector<MemEntry>* walk(const std::vector<std::string>& dirs,
                                    std::vector<const MemEntry*>& path) {
    for (const std::string& d : dirs) {
      if (d == ".") continue;
      if (d == "..") {
        if (!path.empty()) path.pop_back();
        continue;
      }
      auto want = exactname(d);
      if (!want) return nullptr;
      const std::vector<MemEntry>& here = path.empty() ? d_.root : path.back()->children;
      auto it = std::find_if(here.begin(), here.end(), [&](const MemEntry& m) {
        return issubdir(m) && match11(*want, rawname11(m.name));
      });
      if (it == here.end()) return nullptr;
      path.push_back(&*it);
    }
    return path.empty() ? &d_.root : &path.back()->children;
  }

  MemDisk& d_;
};

class FaultyDisk : public Disk {
 public:
  FaultyDisk(std::unique_ptr<Disk> inner, char letter,
             std::function<bool(const std::string&, const std::string&)> fail)
      : inner_(std::move(inner)), letter_(1, letter), fail_(std::move(fail)) {}

  Status ready() override { return inner_->ready(); }
  DiskFree diskfree() override { return failed("diskfree") ? DiskFree{} : inner_->diskfree(); }
  std::optional<std::vector<Entry>> list(const std::vector<std::string>& dirs) override {
    if (failed("findfirst", dospath(dirs))) return std::nullopt;
    return inner_->list(dirs);
  }
  std::optional<Entry> label() override {
    if (failed("getlabel")) return std::nullopt;
    return inner_->label();
  }
  Status writelabel(const std::optional<std::string>& old11, const std::string& new11,
                    const DateTime& when) override {
    if (failed(old11 ? "renamelabel" : "createlabel")) return Status::fail("failed");
    return inner_->writelabel(old11, new11, when);
  }
  std::unique_ptr<InStream> open(const std::vector<std::string>& dirs,
                                 const std::string& name) override {
    if (failed("open", dospath(dirs) + name)) return nullptr;
    return inner_->open(dirs, name);
  }

 private:
  bool failed(const std::string& op) { return failed(op, letter_); }
  bool failed(const std::string& op, const std::string& what) { return fail_ && fail_(op, what); }
  // "A:\UTIL\" for the directories dirs.
  std::string dospath(const std::vector<std::string>& dirs) const {
    std::string p = letter_ + ":\\";
    for (const std::string& d : dirs) p += d + "\\";
    return p;
  }

  std::unique_ptr<Disk> inner_;
  std::string letter_;
  std::function<bool(const std::string&, const std::string&)> fail_;
};

}  // namespace

MemEntry memfile(std::string name, std::string contents, uint16_t date, uint16_t time,
                 uint8_t attr) {
  MemEntry e;
  e.name = std::move(name);
  e.contents = std::move(contents);
  e.date = date;
  e.time = time;
  e.attr = attr;
  return e;
}

MemEntry memdir(std::string name, std::vector<MemEntry> children, uint8_t attr) {
  MemEntry e;
  e.name = std::move(name);
  e.attr = attr | kAttrDirectory;
  e.date = 0x2821;
  e.children = std::move(children);
  return e;
}

std::unique_ptr<Disk> memdisk(MemDisk& d) {
  return std::make_unique<MemMedium>(d);
}

std::unique_ptr<Disk> faultydisk(
    std::unique_ptr<Disk> inner, char letter,
    std::function<bool(const std::string& op, const std::string& what)> fail) {
  return std::make_unique<FaultyDisk>(std::move(inner), letter, std::move(fail));
}

MemDisk* MemDrives::current(char letter) {
  auto it = disks.find(dosupper(letter));
  if (it == disks.end()) return nullptr;
  auto put = inplace_.find(it->first);
  size_t pos = put != inplace_.end() ? put->second : position_[it->first];
  return pos < it->second.size() ? &it->second[pos] : nullptr;
}

bool MemDrives::putin(int drive, std::string_view label11) {
  char letter = char('@' + drive);
  auto it = disks.find(letter);
  if (it == disks.end() || it->second.size() < 2) return false;
  if (MemDisk* d = current(letter); d && !d->unreadable && d->label == label11) return true;
  for (size_t i = 0; i < it->second.size(); ++i)
    if (!it->second[i].unreadable && it->second[i].label == label11) {
      inplace_[letter] = i;
      return true;
    }
  return false;
}

size_t MemDrives::taken(char letter) const {
  auto p = position_.find(dosupper(letter));
  auto r = read_.find(dosupper(letter));
  size_t n = p == position_.end() ? 0 : p->second;
  return n + (r != read_.end() && r->second ? 1 : 0);
}

DiskFree MemDrives::diskfreetoadd(int drive, AddTurn* turn) {
  char letter = char('@' + drive);
  if (turn) *turn = AddTurn::disk;
  auto it = disks.find(letter);
  if (it != disks.end()) {
    inplace_.erase(letter);
    if (read_[letter]) position_[letter]++;
    read_[letter] = current(letter) != nullptr;
    // A changer of several disks ends as the host's does.
    if (it->second.size() > 1 && !read_[letter]) {
      if (warn) warn(std::string("Drive ") + letter + ": every disk has been read");
      if (turn) *turn = AddTurn::done;
      return {};
    }
    DiskFree d = diskfree(drive);
    if (it->second.size() > 1 && d.sectorspercluster == 0xFFFF) {
      if (warn) warn(where(drive) + " cannot be read");
      if (turn) *turn = AddTurn::skip;
    }
    return d;
  }
  return diskfree(drive);
}

Disk* MemDrives::ready(int drive) {
  if (drive < 1 || drive > 26) return nullptr;
  char letter = char('@' + drive);
  MemDisk* d = current(letter);
  if (!d) return nullptr;
  medium_ = memdisk(*d);
  if (fail) medium_ = faultydisk(std::move(medium_), letter, fail);
  if (!medium_->ready().ok) return nullptr;
  return medium_.get();
}

std::string MemDrives::where(int drive) {
  return std::string("Drive ") + char('@' + drive) + ": a disk in memory";
}

}  // namespace platform
