#include "platform/fat.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace platform {

namespace {

uint64_t totalread = 0;

constexpr uint32_t kChunk = 64 * 1024;      // FAT bytes loaded at a time
constexpr uint32_t kMaxDirEntries = 65536;  // DOS never had more in one directory

uint16_t get16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
  return get16(p) | uint32_t(get16(p + 2)) << 16;
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

bool power2(uint32_t v, uint32_t lo, uint32_t hi) {
  return v >= lo && v <= hi && (v & (v - 1)) == 0;
}

std::string num(uint64_t v) {
  return std::to_string(v);
}

class MemSource : public Source {
 public:
  MemSource(std::string bytes, std::string* written) : bytes_(std::move(bytes)), out_(written) {}
  size_t readat(void* buf, size_t n, uint64_t off) override {
    if (off >= bytes_.size()) return 0;
    size_t k = std::min<uint64_t>(n, bytes_.size() - off);
    std::memcpy(buf, bytes_.data() + off, k);
    return k;
  }
  uint64_t size() const override { return bytes_.size(); }
  Status beginwrite() override { return {}; }
  bool writeat(const void* buf, size_t n, uint64_t off) override {
    if (off > bytes_.size() || bytes_.size() - off < n) return false;
    std::memcpy(bytes_.data() + off, buf, n);
    return true;
  }
  Status endwrite() override {
    if (out_) *out_ = bytes_;
    return {};
  }

 private:
  std::string bytes_;
  std::string* out_;
};

// The BPB fields as read, before anything is derived from them.
struct RawBpb {
  uint32_t bps, spc, reserved, fats, rootentries;
  uint64_t total;
  uint32_t spf16, spf32, rootcluster;
  uint8_t media;
  uint32_t labeloffset;
  uint64_t backuplabel;
};

Status derive(const RawBpb& r, Bpb& b, std::vector<std::string>& notes) {
  if (!power2(r.bps, 128, 4096)) return Status::fail("bytes per sector is " + num(r.bps));
  if (!power2(r.spc, 1, 128)) return Status::fail("sectors per cluster is " + num(r.spc));
  if (r.reserved == 0) return Status::fail("there are no reserved sectors");
  if (r.fats == 0) return Status::fail("the number of FATs is 0");
  if (r.total == 0) return Status::fail("the number of sectors is 0");
  bool fat32 = r.spf16 == 0 && r.rootentries == 0;
  uint32_t spf = r.spf16 ? r.spf16 : r.spf32;
  if (spf == 0) return Status::fail("sectors per FAT is 0");
  if (r.rootentries == 0 && !fat32) return Status::fail("the root directory has no room");
  b.bytespersector = r.bps;
  b.sectorspercluster = r.spc;
  b.reserved = r.reserved;
  b.fats = r.fats;
  b.rootentries = r.rootentries;
  b.totalsectors = r.total;
  b.sectorsperfat = spf;
  b.media = r.media;
  uint64_t rootsectors = (uint64_t(r.rootentries) * 32 + r.bps - 1) / r.bps;
  uint64_t firstdata = uint64_t(r.reserved) + uint64_t(r.fats) * spf + rootsectors;
  if (firstdata >= r.total)
    return Status::fail("its FATs and root directory need " + num(firstdata) + " of its " +
                        num(r.total) + " sectors");
  uint64_t clusters = (r.total - firstdata) / r.spc;
  if (clusters == 0) return Status::fail("it has no room for data");
  b.fatbits = fat32 ? 32 : clusters < 4085 ? 12 : 16;
  uint64_t limit = fat32 ? 0x0FFFFFF5 : b.fatbits == 12 ? 4084 : 65524;
  uint64_t room = uint64_t(spf) * r.bps * 8 / b.fatbits;
  room = room > 2 ? room - 2 : 0;
  if (room == 0) return Status::fail("its FAT has no room for any cluster");
  if (clusters > std::min(limit, room)) {
    notes.push_back("its FAT covers only " + num(std::min(limit, room)) + " of its " +
                    num(clusters) + " clusters; the rest is not read");
    clusters = std::min(limit, room);
  }
  b.clusters = uint32_t(clusters);
  b.clusterbytes = r.bps * r.spc;
  b.fatstart = uint64_t(r.reserved) * r.bps;
  b.fatbytes = uint32_t((uint64_t(clusters + 2) * b.fatbits + 7) / 8);
  b.rootstart = b.fatstart + uint64_t(r.fats) * spf * r.bps;
  b.rootbytes = uint32_t(r.rootentries * 32);
  b.datastart = firstdata * r.bps;
  if (fat32) {
    if (r.rootcluster < 2 || r.rootcluster >= clusters + 2)
      return Status::fail("its root directory starts at cluster " + num(r.rootcluster) +
                          ", which is not on the disk");
    b.rootcluster = r.rootcluster;
  }
  b.labeloffset = r.labeloffset;
  b.backuplabel = r.backuplabel;
  return {};
}

// DOS 1 disks have no BPB: the media byte at the start of the FAT gives the format.
struct Dos1Format {
  uint8_t media;
  uint32_t spc, rootentries, total, spf;
  const char* name;
};
constexpr Dos1Format kDos1[] = {
    {0xFE, 1, 64, 320, 1, "160K"},
    {0xFC, 1, 64, 360, 2, "180K"},
    {0xFF, 2, 112, 640, 1, "320K"},
    {0xFD, 2, 112, 720, 2, "360K"},
};

// A partition: the bytes of another source from an offset on.
class PartSource : public Source {
 public:
  PartSource(std::shared_ptr<Source> whole, uint64_t start, uint64_t size)
      : whole_(std::move(whole)), start_(start), size_(size) {}
  size_t readat(void* buf, size_t n, uint64_t off) override {
    if (off >= size_) return 0;
    return whole_->readat(buf, std::min<uint64_t>(n, size_ - off), start_ + off);
  }
  uint64_t size() const override { return size_; }
  Status beginwrite() override { return whole_->beginwrite(); }
  bool writeat(const void* buf, size_t n, uint64_t off) override {
    return off <= size_ && size_ - off >= n && whole_->writeat(buf, n, start_ + off);
  }
  Status endwrite() override { return whole_->endwrite(); }

 private:
  std::shared_ptr<Source> whole_;
  uint64_t start_, size_;
};

// The first FAT partition of a master boot record, if the sector is one.
std::shared_ptr<Source> partition(const uint8_t* mbr, const std::shared_ptr<Source>& whole) {
  if (mbr[510] != 0x55 || mbr[511] != 0xAA) return nullptr;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = mbr + 446 + 16 * i;
    uint8_t type = e[4];
    bool fat = type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C ||
               type == 0x0E;
    if ((e[0] != 0x00 && e[0] != 0x80) || !fat) continue;
    uint64_t start = uint64_t(get32(e + 8)) * 512, size = uint64_t(get32(e + 12)) * 512;
    if (start == 0 || size == 0 || start >= whole->size()) continue;
    return std::make_shared<PartSource>(whole, start, std::min(size, whole->size() - start));
  }
  return nullptr;
}

class FatFile : public InStream {
 public:
  FatFile(std::shared_ptr<Volume> v, std::vector<uint32_t> clusters, uint32_t size)
      : v_(std::move(v)),
        clusters_(std::move(clusters)),
        size_(size),
        buf_(v_->bpb().bytespersector) {}
  int getc() override {
    uint8_t c;
    return read(&c, 1) == 1 ? c : -1;
  }
  size_t read(void* out, size_t n) override {
    auto* o = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < n && pos_ < size_) {
      if (!(pos_ >= bufpos_ && pos_ < bufpos_ + buflen_) && !fill()) break;
      size_t k = std::min<uint64_t>({n - done, bufpos_ + buflen_ - pos_, size_ - pos_});
      std::memcpy(o + done, buf_.data() + (pos_ - bufpos_), k);
      done += k;
      pos_ += k;
    }
    return done;
  }
  bool skip(uint32_t n) override {
    if (size_ - pos_ < n) return false;
    pos_ += n;
    return true;
  }

 private:
  // Loads the sector that holds pos_.
  bool fill() {
    const Bpb& b = v_->bpb();
    uint64_t c = pos_ / b.clusterbytes;
    if (c >= clusters_.size()) return false;
    uint64_t sector = (pos_ % b.clusterbytes) / b.bytespersector;
    uint64_t off = v_->clusteroffset(clusters_[c]) + sector * b.bytespersector;
    size_t got = v_->readat(buf_.data(), buf_.size(), off);
    if (got < buf_.size()) {
      v_->report("a file ends early: the image is cut short at byte " + num(off + got));
      size_ = std::min<uint64_t>(size_, pos_ - pos_ % b.bytespersector + got);
    }
    bufpos_ = pos_ - pos_ % b.bytespersector;
    buflen_ = got;
    return got > 0;
  }

  std::shared_ptr<Volume> v_;
  std::vector<uint32_t> clusters_;
  uint64_t size_, pos_ = 0, bufpos_ = 0, buflen_ = 0;
  std::vector<uint8_t> buf_;
};

}  // namespace

std::shared_ptr<Source> memsource(std::string bytes, std::string* written) {
  return std::make_shared<MemSource>(std::move(bytes), written);
}

uint64_t fatbytesread() {
  return totalread;
}

Status parsebpb(const uint8_t* p, size_t n, Bpb& b, std::vector<std::string>& notes) {
  if (n < 64) return Status::fail("is too short to hold a boot sector");
  RawBpb r{};
  r.bps = get16(p + 11);
  r.spc = p[13];
  r.reserved = get16(p + 14);
  r.fats = p[16];
  r.rootentries = get16(p + 17);
  r.total = get16(p + 19) ? get16(p + 19) : get32(p + 32);
  r.media = p[21];
  r.spf16 = get16(p + 22);
  if (r.spf16 == 0 && r.rootentries == 0 && n >= 90) {
    r.spf32 = get32(p + 36);
    r.rootcluster = get32(p + 44);
    if (p[66] == 0x29) r.labeloffset = 71;
    uint32_t backup = get16(p + 50);
    if (p[66] == 0x29 && backup != 0 && backup != 0xFFFF && backup < r.reserved)
      r.backuplabel = uint64_t(backup) * r.bps + 71;
  } else if (p[38] == 0x29) {
    r.labeloffset = 43;
  }
  return derive(r, b, notes);
}

std::shared_ptr<Volume> Volume::mount(std::shared_ptr<Source> src, Status& st,
                                      std::function<void(const std::string&)> warn,
                                      bool partitions) {
  uint8_t boot[512] = {};
  size_t n = src->readat(boot, sizeof boot, 0);
  totalread += n;
  if (n == 0) {
    st = Status::fail("is empty");
    return nullptr;
  }
  Bpb b;
  std::vector<std::string> notes;
  st = parsebpb(boot, n, b, notes);
  if (!st.ok) {
    // No sound BPB: a DOS 1 disk is known by its media byte, if its size agrees.
    uint8_t fat[3] = {};
    size_t k = src->readat(fat, 3, 512);
    totalread += k;
    for (const Dos1Format& f : kDos1) {
      if (k < 3 || fat[0] != f.media || fat[1] != 0xFF || fat[2] != 0xFF) continue;
      if (src->size() != 0 && src->size() != uint64_t(f.total) * 512) continue;
      RawBpb r{512, f.spc, 1, 2, f.rootentries, f.total, f.spf, 0, 0, f.media, 0, 0};
      std::vector<std::string> none;
      if (!derive(r, b, none).ok) continue;
      notes.push_back("its boot sector has no valid BPB (" + st.problem + "); read as a " + f.name +
                      " disk by its media byte");
      st = {};
      break;
    }
    if (!st.ok && partitions && src->size() != 0 && n == 512) {
      // A partitioned image (a Zip or hard disk image): the first FAT partition.
      if (auto part = partition(boot, src)) {
        Status inner;
        if (auto v = mount(part, inner, warn, false)) {
          st = {};
          return v;
        }
      }
    }
    if (!st.ok) {
      st.problem = "is not a FAT disk: " + st.problem;
      return nullptr;
    }
  }
  std::shared_ptr<Volume> v(new Volume(std::move(src), b, std::move(warn)));
  for (const std::string& s : notes) v->report(s);
  uint64_t need = b.datastart + uint64_t(b.clusters) * b.clusterbytes;
  if (v->src_->size() != 0 && v->src_->size() < need)
    v->report("the image is cut short: it holds " + num(v->src_->size()) + " of " + num(need) +
              " bytes");
  return v;
}

void Volume::report(const std::string& problem) {
  if (warn_ && warned_.insert(problem).second) warn_(problem);
}

size_t Volume::readat(void* buf, size_t n, uint64_t off) {
  size_t k = src_->readat(buf, n, off);
  totalread += k;
  return k;
}

std::optional<uint8_t> Volume::fatbyte(uint64_t off) {
  if (off >= b_.fatbytes) return std::nullopt;
  uint64_t ci = off / kChunk;
  auto it = fatchunks_.find(ci);
  if (it == fatchunks_.end()) {
    std::vector<uint8_t> chunk(std::min<uint64_t>(kChunk, b_.fatbytes - ci * kChunk));
    chunk.resize(readat(chunk.data(), chunk.size(), b_.fatstart + ci * kChunk));
    it = fatchunks_.emplace(ci, std::move(chunk)).first;
  }
  uint64_t in = off % kChunk;
  if (in >= it->second.size()) {
    report("the image is cut short inside the FAT");
    return std::nullopt;
  }
  return it->second[in];
}

std::optional<uint32_t> Volume::fatentry(uint32_t c) {
  if (b_.fatbits == 12) {
    uint64_t off = uint64_t(c) + c / 2;
    auto lo = fatbyte(off), hi = fatbyte(off + 1);
    if (!lo || !hi) return std::nullopt;
    uint32_t v = *lo | uint32_t(*hi) << 8;
    return c & 1 ? v >> 4 : v & 0xFFF;
  }
  uint64_t off = uint64_t(c) * (b_.fatbits / 8);
  uint32_t v = 0;
  for (int i = b_.fatbits / 8 - 1; i >= 0; --i) {
    auto x = fatbyte(off + i);
    if (!x) return std::nullopt;
    v = v << 8 | *x;
  }
  return b_.fatbits == 32 ? v & 0x0FFFFFFF : v;
}

std::vector<uint32_t> Volume::chain(uint32_t first, uint64_t max, const std::string& what) {
  std::vector<uint32_t> out;
  uint32_t eoc = b_.fatbits == 12 ? 0xFF8 : b_.fatbits == 16 ? 0xFFF8 : 0x0FFFFFF8;
  std::unordered_set<uint32_t> seen;
  uint32_t c = first;
  while (out.size() < max) {
    if (c < 2 || c >= b_.clusters + 2) {
      report(what + ": its cluster chain " +
             (c < 2 ? "points at cluster " + num(c) : "runs past the end of the disk") +
             "; the rest is not read");
      break;
    }
    if (!seen.insert(c).second) {
      report(what + ": its cluster chain loops at cluster " + num(c) + "; the rest is not read");
      break;
    }
    out.push_back(c);
    auto v = fatentry(c);
    if (!v) {
      report(what + ": its cluster chain cannot be read; the rest is not read");
      break;
    }
    if (*v >= eoc) break;
    if (*v == eoc - 1) {
      report(what + ": its cluster chain reaches a bad cluster; the rest is not read");
      break;
    }
    if (*v == 0) {
      report(what + ": its cluster chain reaches a free cluster; the rest is not read");
      break;
    }
    c = *v;
  }
  return out;
}

DiskFree Volume::diskfree() {
  uint64_t free = 0;
  for (uint32_t c = 2; c < b_.clusters + 2; ++c) {
    auto v = fatentry(c);
    if (!v) break;  // an unreadable FAT counts as used
    if (*v == 0) ++free;
  }
  // Function 36h has 16 bits for each count: large volumes report bigger clusters.
  uint64_t spc = b_.sectorspercluster, total = b_.clusters;
  while (total > 0xFFFF && spc < 0x8000) {
    spc *= 2;
    total /= 2;
    free /= 2;
  }
  DiskFree d;
  d.sectorspercluster = uint16_t(spc);
  d.bytespersector = uint16_t(b_.bytespersector);
  d.totalclusters = uint16_t(std::min<uint64_t>(total, 0xFFFF));
  d.freeclusters = uint16_t(std::min<uint64_t>(free, d.totalclusters));
  return d;
}

std::vector<Entry> Volume::parsedir(const std::vector<uint8_t>& bytes, uint64_t base, bool& end) {
  std::vector<Entry> out;
  for (size_t i = 0; i + 32 <= bytes.size(); i += 32) {
    const uint8_t* p = bytes.data() + i;
    if (p[0] == 0x00) {
      end = true;
      break;
    }
    if (p[0] == 0xE5 || (p[11] & 0x3F) == 0x0F) continue;  // deleted; long-name part
    Entry e;
    std::memcpy(e.name.data(), p, 11);
    e.attr = p[11];
    e.time = get16(p + 22);
    e.date = get16(p + 24);
    e.cluster = get16(p + 26) | (b_.fatbits == 32 ? uint32_t(get16(p + 20)) << 16 : 0);
    e.size = get32(p + 28);
    e.offset = base + i;
    out.push_back(e);
  }
  return out;
}

const std::vector<Entry>& Volume::readdir(uint32_t cluster, const std::string& path) {
  auto it = dirs_.find(cluster);
  if (it != dirs_.end()) return it->second;
  std::vector<Entry> all;
  bool end = false;
  if (cluster == 0) {
    std::vector<uint8_t> bytes(b_.rootbytes);
    size_t got = readat(bytes.data(), bytes.size(), b_.rootstart);
    if (got < bytes.size()) {
      report("the image is cut short inside the root directory");
      bytes.resize(got - got % 32);
    }
    all = parsedir(bytes, b_.rootstart, end);
  } else {
    uint64_t max = (uint64_t(kMaxDirEntries) * 32 + b_.clusterbytes - 1) / b_.clusterbytes;
    std::vector<uint8_t> bytes(b_.clusterbytes);
    // Follow the chain one cluster at a time: the end mark usually comes early.
    uint32_t eoc = b_.fatbits == 12 ? 0xFF8 : b_.fatbits == 16 ? 0xFFF8 : 0x0FFFFFF8;
    std::unordered_set<uint32_t> seen;
    uint32_t c = cluster;
    std::string what = path.empty() ? "\\" : path;
    for (uint64_t k = 0; k < max && !end; ++k) {
      if (c < 2 || c >= b_.clusters + 2) {
        report(what + ": its cluster chain " +
               (c < 2 ? "points at cluster " + num(c) : "runs past the end of the disk") +
               "; the rest is not read");
        break;
      }
      if (!seen.insert(c).second) {
        report(what + ": its cluster chain loops at cluster " + num(c) + "; the rest is not read");
        break;
      }
      size_t got = readat(bytes.data(), bytes.size(), clusteroffset(c));
      if (got < bytes.size()) report("the image is cut short inside " + what);
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + (got - got % 32));
      auto es = parsedir(part, clusteroffset(c), end);
      all.insert(all.end(), es.begin(), es.end());
      if (got < bytes.size() || end) break;
      auto v = fatentry(c);
      if (!v) {
        report(what + ": its cluster chain cannot be read; the rest is not read");
        break;
      }
      if (*v >= eoc) break;
      if (*v == 0 || *v == eoc - 1) {
        report(what + ": its cluster chain reaches a " + (*v ? "bad" : "free") +
               " cluster; the rest is not read");
        break;
      }
      c = *v;
    }
  }
  if (dirs_.size() > 4096) dirs_.clear();  // bounded memory on a huge disk
  return dirs_[cluster] = std::move(all);
}

bool Volume::soundsubdir(const Entry& e, const std::string& path, const std::vector<uint32_t>& up) {
  uint32_t c = e.cluster;
  if (c == rootcluster() || std::find(up.begin(), up.end(), c) != up.end()) {
    report(path + ": this directory is its own parent or the root; it is left out");
    return false;
  }
  if (c < 2 || c >= b_.clusters + 2) {
    report(path + ": this directory starts at cluster " + num(c) +
           ", which is not on the disk; it is left out");
    return false;
  }
  auto [it, fresh] = owner_.emplace(c, path);
  if (!fresh && it->second != path) {
    report(path + ": this directory shares its clusters with " + it->second + "; it is left out");
    return false;
  }
  return true;
}

namespace {
bool isdot(const Entry& e) {
  return e.name[0] == '.';
}
bool issubdir(const Entry& e) {
  return (e.attr & 0x18) == 0x10;
}
}  // namespace

std::optional<std::vector<Entry>> Volume::list(const std::vector<std::string>& dirs) {
  std::vector<uint32_t> up{rootcluster()};
  std::string path;
  for (const std::string& d : dirs) {
    if (d == ".") continue;
    if (d == "..") {
      if (up.size() > 1) up.pop_back();
      if (auto s = path.rfind('\\'); s != std::string::npos) path.resize(s);
      continue;
    }
    auto want = fcbform(d);
    if (!want || std::find(want->begin(), want->end(), '?') != want->end()) return std::nullopt;
    const Entry* found = nullptr;
    for (const Entry& e : readdir(up.back(), path))
      if (issubdir(e) && !isdot(e) && match11(*want, e.name)) {
        found = &e;
        break;
      }
    if (!found) return std::nullopt;
    std::string sub = path + "\\" + dotname(found->name);
    uint32_t c = found->cluster;
    if (!soundsubdir(*found, sub, up)) return std::nullopt;
    up.push_back(c);
    path = sub;
  }
  std::vector<Entry> out;
  for (const Entry& e : readdir(up.back(), path)) {
    if (issubdir(e) && !isdot(e) && !soundsubdir(e, path + "\\" + dotname(e.name), up)) continue;
    out.push_back(e);
  }
  return out;
}

std::optional<Entry> Volume::label() {
  for (const Entry& e : readdir(rootcluster(), ""))
    if ((e.attr & 0x18) == 0x08) return e;
  return std::nullopt;
}

std::unique_ptr<InStream> Volume::open(const std::vector<std::string>& dirs,
                                       const std::string& name) {
  auto want = fcbform(name);
  if (!want || std::find(want->begin(), want->end(), '?') != want->end()) return nullptr;
  auto entries = list(dirs);
  if (!entries) return nullptr;
  for (const Entry& e : *entries) {
    if ((e.attr & 0x18) || !match11(*want, e.name)) continue;
    std::string what = name;
    for (const std::string& d : dirs) what = d + "\\" + what;
    what = "\\" + what;
    uint64_t need = (uint64_t(e.size) + b_.clusterbytes - 1) / b_.clusterbytes;
    std::vector<uint32_t> cl;
    if (need > 0) cl = chain(e.cluster, need, what);
    uint64_t room = uint64_t(cl.size()) * b_.clusterbytes;
    uint32_t size = e.size;
    if (room < size) {
      report(what + ": the file ends early, at byte " + num(room));
      size = uint32_t(room);
    }
    return std::make_unique<FatFile>(shared_from_this(), std::move(cl), size);
  }
  return nullptr;
}

std::vector<std::pair<uint64_t, uint8_t>> Volume::rootslots() {
  std::vector<std::pair<uint64_t, uint8_t>> slots;
  auto add = [&](uint64_t off, uint32_t n) {
    std::vector<uint8_t> bytes(n);
    bytes.resize(readat(bytes.data(), n, off));
    for (size_t i = 0; i + 32 <= bytes.size(); i += 32) slots.emplace_back(off + i, bytes[i]);
  };
  if (b_.fatbits != 32) {
    add(b_.rootstart, b_.rootbytes);
  } else {
    for (uint32_t c : chain(b_.rootcluster, kMaxDirEntries, "\\"))
      add(clusteroffset(c), b_.clusterbytes);
  }
  return slots;
}

Status Volume::writelabel(const std::optional<std::string>& old11, const std::string& new11,
                          const DateTime& when) {
  dirs_.clear();
  if (new11.size() != 11) return Status::fail("a label must be 11 bytes");
  uint8_t name[11];
  std::memcpy(name, new11.data(), 11);
  if (name[0] == 0xE5) name[0] = 0x05;  // E5h would mark the entry deleted
  auto current = label();
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> writes;
  if (old11) {
    if (!current) return Status::fail("has no label to change");
    Name11 o;
    std::memcpy(o.data(), old11->data(), 11);
    if (o[0] == '\xE5') o[0] = '\x05';
    if (!match11(o, current->name)) return Status::fail("has another label");
    writes.push_back({current->offset, std::vector<uint8_t>(name, name + 11)});
  } else {
    if (current) return Status::fail("already has a label");
    auto slots = rootslots();
    size_t i = 0;
    while (i < slots.size() && slots[i].second != 0xE5 && slots[i].second != 0x00) ++i;
    if (i == slots.size()) return Status::fail("has no room left in its root directory");
    std::vector<uint8_t> e(32, 0);
    std::memcpy(e.data(), name, 11);
    e[11] = 0x08;
    put16(e.data() + 22, uint16_t(when.hour << 11 | when.minute << 5 | when.second / 2));
    put16(e.data() + 24, uint16_t((when.year - 1980) << 9 | when.month << 5 | when.day));
    writes.push_back({slots[i].first, e});
    // Taking the end mark's slot: the end moves to the next slot.
    if (slots[i].second == 0x00 && i + 1 < slots.size() && slots[i + 1].second != 0x00)
      writes.push_back({slots[i + 1].first, std::vector<uint8_t>(1, 0)});
  }
  for (uint64_t off : {uint64_t(b_.labeloffset), b_.backuplabel})
    if (off) writes.push_back({off, std::vector<uint8_t>(name, name + 11)});
  if (Status s = src_->beginwrite(); !s.ok) return s;
  for (auto& [off, bytes] : writes)
    if (!src_->writeat(bytes.data(), bytes.size(), off))
      return Status::fail("could not be written");
  dirs_.clear();
  return src_->endwrite();
}

}  // namespace platform
