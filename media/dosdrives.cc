// The DOS services over any Disk: find first and next with DOS's attribute and
// wildcard rules, the label as DOS showed it, label writes, files by DOS path.
#include <algorithm>
#include <vector>

#include "dos/dosname.h"
#include "media/disk.h"

namespace platform {

namespace {

class SearchList : public Search {
 public:
  explicit SearchList(std::vector<FindData> found) : found_(std::move(found)) {}
  bool next(FindData& d) override {
    if (at_ >= found_.size()) return false;
    d = found_[at_++];
    return true;
  }

 private:
  std::vector<FindData> found_;
  size_t at_ = 0;
};

// DOS 3's rule: attribute 08h finds only the label; any other search finds the
// entries whose hidden, system and directory bits all lie within the request.
bool wanted(uint8_t attr, uint16_t request) {
  if (request == kAttrLabel) return (attr & 0x18) == kAttrLabel;
  if (attr & kAttrLabel) return false;
  return (attr & ~request & (kAttrHidden | kAttrSystem | kAttrDirectory)) == 0;
}

FindData finddata(const Entry& e) {
  FindData d;
  d.attribute = e.attr;
  d.time = e.time;
  d.date = e.date;
  d.size = e.size;
  std::string n = dotname(e.name).substr(0, 12);
  std::copy(n.begin(), n.end(), d.name);
  d.name[n.size()] = '\0';
  return d;
}

}  // namespace

Status labelwrite(const std::optional<Entry>& current, const std::optional<std::string>& old11) {
  if (!old11) return current ? Status::fail("already has a label") : Status{};
  if (!current) return Status::fail("has no label to change");
  Name11 o;
  o.fill(' ');
  std::copy_n(old11->begin(), std::min<size_t>(old11->size(), 11), o.begin());
  o[0] = storedfirst(o[0]);
  if (!match11(o, current->name)) return Status::fail("has another label");
  return {};
}

DiskFree DosDrives::diskfree(int drive) {
  Disk* d = ready(drive);
  return d ? d->diskfree() : DiskFree{};
}

std::unique_ptr<Search> DosDrives::findfirst(std::string_view pattern, uint16_t attr,
                                             FindData& first) {
  auto p = splitdospath(pattern);
  if (!p) return nullptr;
  auto want = fcbform(p->last);
  if (!want) return nullptr;
  Disk* d = ready(p->drive);
  if (!d) return nullptr;
  auto entries = d->list(p->dirs);
  if (!entries) return nullptr;
  std::vector<FindData> found;
  found.reserve(entries->size());
  for (const Entry& e : *entries)
    if (wanted(e.attr, attr) && match11(*want, e.name)) found.push_back(finddata(e));
  if (found.empty()) return nullptr;
  auto s = std::make_unique<SearchList>(std::move(found));
  s->next(first);
  return s;
}

std::optional<std::string> DosDrives::getlabel(int drive) {
  Disk* d = ready(drive);
  return d ? shownlabel(*d) : std::nullopt;
}

std::optional<std::string> shownlabel(Disk& d) {
  auto e = d.label();
  if (!e) return std::nullopt;
  std::string l(e->name.begin(), e->name.end());
  l[0] = shownfirst(l[0]);
  return l;
}

bool DosDrives::createlabel(int drive, std::string_view name11) {
  return write(drive, std::nullopt, name11);
}

bool DosDrives::renamelabel(int drive, std::string_view old11, std::string_view new11) {
  return write(drive, std::string(old11), new11);
}

std::unique_ptr<InStream> DosDrives::open(std::string_view dospath) {
  auto p = splitdospath(dospath);
  if (!p) return nullptr;
  Disk* d = ready(p->drive);
  return d ? d->open(p->dirs, p->last) : nullptr;
}

bool DosDrives::write(int drive, const std::optional<std::string>& old11, std::string_view new11) {
  Disk* d = ready(drive);
  if (!d) return false;
  Status st = d->writelabel(old11, std::string(new11), now());
  written(drive);
  if (!st.ok && warn) warn(where(drive) + " " + st.problem);
  return st.ok;
}

}  // namespace platform
