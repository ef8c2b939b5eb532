#include "platform/memdrive.h"

#include <cstring>

#include "platform/memfiles.h"

namespace platform {

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
}

bool samename(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// A name in the 11-character form of an FCB, "*" filled out with "?".
std::string fcbform(std::string_view name) {
  std::string out(11, ' ');
  size_t dot = name == "." || name == ".." ? std::string_view::npos : name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  auto fill = [&](std::string_view part, size_t at, size_t len) {
    for (size_t i = 0; i < len && i < part.size(); i++) {
      if (part[i] == '*') {
        for (size_t j = i; j < len; j++) out[at + j] = '?';
        return;
      }
      out[at + i] = upper(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

bool dosmatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  std::string p = fcbform(pattern), n = fcbform(name);
  for (int i = 0; i < 11; i++)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

// DOS's find rule: plain entries always; hidden, system and directory entries
// only when asked for; the label only when asked for.
bool wanted(uint8_t attr, uint16_t asked) {
  if (attr & kAttrLabel) return asked & kAttrLabel;
  return (attr & ~asked & (kAttrHidden | kAttrSystem | kAttrDirectory)) == 0;
}

FindData finddata(const MemEntry& e) {
  FindData d;
  d.attribute = e.attr;
  d.time = e.time;
  d.date = e.date;
  d.size = e.attr & kAttrDirectory ? 0 : e.size.value_or(uint32_t(e.contents.size()));
  // A damaged entry may fill all 13 bytes without a terminator.
  std::memcpy(d.name, e.name.data(), std::min(e.name.size(), sizeof d.name));
  return d;
}

class MemSearch : public Search {
 public:
  explicit MemSearch(std::vector<FindData> found) : found_(std::move(found)) {}
  bool next(FindData& d) override {
    if (pos_ >= found_.size()) return false;
    d = found_[pos_++];
    return true;
  }

 private:
  std::vector<FindData> found_;
  size_t pos_ = 1;  // the first was handed out by findfirst
};

// \DIR\SUB\NAME as the directory \DIR\SUB and the last name.
std::pair<std::string_view, std::string_view> splitpath(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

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

bool MemDrives::failed(const std::string& op, const std::string& what) {
  return fail && fail(op, what);
}

MemDisk* MemDrives::current(char letter) {
  auto it = disks.find(upper(letter));
  if (it == disks.end()) return nullptr;
  size_t pos = position_[it->first];
  return pos < it->second.size() ? &it->second[pos] : nullptr;
}

size_t MemDrives::taken(char letter) const {
  auto p = position_.find(upper(letter));
  auto r = read_.find(upper(letter));
  size_t n = p == position_.end() ? 0 : p->second;
  return n + (r != read_.end() && r->second ? 1 : 0);
}

DiskFree MemDrives::diskfree(int drive) {
  char letter = char('@' + drive);
  MemDisk* d = current(letter);
  if (!d || d->unreadable || failed("diskfree", std::string(1, letter))) return {};
  return DiskFree{d->sectorspercluster, d->freeclusters, d->bytespersector, d->totalclusters};
}

DiskFree MemDrives::diskfreetoadd(int drive) {
  char letter = char('@' + drive);
  if (disks.count(letter)) {
    if (read_[letter]) position_[letter]++;
    read_[letter] = current(letter) != nullptr;
  }
  return diskfree(drive);
}

std::vector<MemEntry>* MemDrives::lookup(MemDisk& d, std::string_view dirpath, MemEntry*& dir) {
  std::vector<MemEntry>* entries = &d.root;
  dir = nullptr;
  size_t at = 0;
  while (at < dirpath.size()) {
    size_t end = dirpath.find('\\', at);
    if (end == std::string_view::npos) end = dirpath.size();
    std::string_view part = dirpath.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    dir = nullptr;
    for (MemEntry& e : *entries)
      if ((e.attr & kAttrDirectory) && samename(e.name, part)) {
        dir = &e;
        break;
      }
    if (!dir) return nullptr;
    entries = &dir->children;
  }
  return entries;
}

std::unique_ptr<Search> MemDrives::findfirst(std::string_view pattern, uint16_t attr,
                                             FindData& first) {
  if (pattern.size() < 2 || pattern[1] != ':') return nullptr;
  MemDisk* d = current(pattern[0]);
  if (!d || d->unreadable || failed("findfirst", std::string(pattern))) return nullptr;
  auto [dirpath, spec] = splitpath(pattern.substr(2));
  MemEntry* dir;
  std::vector<MemEntry>* entries = lookup(*d, dirpath, dir);
  if (!entries) return nullptr;
  std::vector<FindData> found;
  if (dir && (attr & kAttrDirectory)) {
    for (const char* dot : {".", ".."}) {
      MemEntry e = memdir(dot, {});
      e.date = dir->date;
      e.time = dir->time;
      if (dosmatch(spec, dot)) found.push_back(finddata(e));
    }
  }
  for (const MemEntry& e : *entries)
    if (wanted(e.attr, attr) && dosmatch(spec, e.name)) found.push_back(finddata(e));
  if (found.empty()) return nullptr;
  first = found[0];
  return std::make_unique<MemSearch>(std::move(found));
}

std::optional<std::string> MemDrives::getlabel(int drive) {
  char letter = char('@' + drive);
  MemDisk* d = current(letter);
  if (!d || d->unreadable || failed("getlabel", std::string(1, letter))) return std::nullopt;
  return d->label;
}

bool MemDrives::createlabel(int drive, std::string_view name11) {
  char letter = char('@' + drive);
  MemDisk* d = current(letter);
  if (!d || d->unreadable || d->readonly || d->label) return false;
  if (failed("createlabel", std::string(1, letter))) return false;
  d->label = std::string(name11);
  return true;
}

bool MemDrives::renamelabel(int drive, std::string_view old11, std::string_view new11) {
  char letter = char('@' + drive);
  MemDisk* d = current(letter);
  if (!d || d->unreadable || d->readonly || !d->label || *d->label != old11) return false;
  if (failed("renamelabel", std::string(1, letter))) return false;
  d->label = std::string(new11);
  return true;
}

std::unique_ptr<InStream> MemDrives::open(std::string_view dospath) {
  if (dospath.size() < 3 || dospath[1] != ':') return nullptr;
  MemDisk* d = current(dospath[0]);
  if (!d || d->unreadable || failed("open", std::string(dospath))) return nullptr;
  auto [dirpath, name] = splitpath(dospath.substr(2));
  MemEntry* dir;
  std::vector<MemEntry>* entries = lookup(*d, dirpath, dir);
  if (!entries) return nullptr;
  for (const MemEntry& e : *entries)
    if (!(e.attr & (kAttrDirectory | kAttrLabel)) && samename(e.name, name))
      return readstring(e.contents);
  return nullptr;
}

}  // namespace platform
