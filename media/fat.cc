#include "media/fat.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>

#include "dos/dostime.h"

namespace platform {

namespace {

// Counted for the benchmarks; atomic, as several volumes may be read at once.
std::atomic<uint64_t> totalread{0};

constexpr uint32_t kChunk = 64 * 1024;      // FAT bytes loaded at a time
constexpr uint32_t kMaxDirEntries = 65536;  // DOS never had more in one directory

std::string num(uint64_t v) {
  return std::to_string(v);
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
    if (pos_ > size_ || size_ - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  bool seek(uint64_t pos) override {
    if (pos > size_) return false;
    pos_ = pos;
    return true;
  }
  uint64_t size() override { return size_; }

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

uint64_t fatbytesread() {
  return totalread;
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
    std::string note;
    if (k == 3 && dos1bpb(fat, src->size(), b, note).ok) {
      notes.push_back("its boot sector has no valid BPB (" + st.problem + "); " + note);
      st = {};
    }
    if (!st.ok && partitions && src->size() != 0 && n == 512) {
      // A partitioned image (a Zip or hard disk image): the first FAT partition.
      if (auto part = firstpartition(boot, src)) {
        Status inner;
        if (auto v = mount(part, inner, warn, false)) {
          st = {};
          return v;
        }
      }
    }
    if (!st.ok && ataribpb(boot, n, *src, b).ok) st = {};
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

const std::vector<uint8_t>& Volume::fatchunk(uint64_t ci) {
  auto it = fatchunks_.find(ci);
  if (it == fatchunks_.end()) {
    std::vector<uint8_t> chunk(std::min<uint64_t>(kChunk, b_.fatbytes - ci * kChunk));
    chunk.resize(readat(chunk.data(), chunk.size(), b_.fatstart + ci * kChunk));
    it = fatchunks_.emplace(ci, std::move(chunk)).first;
  }
  return it->second;
}

std::optional<uint8_t> Volume::fatbyte(uint64_t off) {
  if (off >= b_.fatbytes) return std::nullopt;
  const std::vector<uint8_t>& chunk = fatchunk(off / kChunk);
  uint64_t in = off % kChunk;
  if (in >= chunk.size()) {
    report("the image is cut short inside the FAT");
    return std::nullopt;
  }
  return chunk[in];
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

bool Volume::sound(uint32_t c, std::unordered_set<uint32_t>& seen, const std::string& what) {
  if (c < 2 || c >= b_.clusters + 2) {
    report(what + ": its cluster chain " +
           (c < 2 ? "points at cluster " + num(c) : "runs past the end of the disk") +
           "; the rest is not read");
    return false;
  }
  if (!seen.insert(c).second) {
    report(what + ": its cluster chain loops at cluster " + num(c) + "; the rest is not read");
    return false;
  }
  return true;
}

std::optional<uint32_t> Volume::follow(uint32_t c, const std::string& what) {
  uint32_t eoc = b_.fatbits == 12 ? 0xFF8 : b_.fatbits == 16 ? 0xFFF8 : 0x0FFFFFF8;
  auto v = fatentry(c);
  if (v && *v >= eoc) return std::nullopt;
  if (!v || *v == 0 || *v == eoc - 1) {
    report(what + ": its cluster chain " +
           (!v   ? "cannot be read"
            : *v ? "reaches a bad cluster"
                 : "reaches a free cluster") +
           "; the rest is not read");
    return std::nullopt;
  }
  return *v;
}

std::vector<uint32_t> Volume::chain(uint32_t first, uint64_t max, const std::string& what) {
  std::vector<uint32_t> out;
  std::unordered_set<uint32_t> seen;
  for (std::optional<uint32_t> c = first; c && out.size() < max && sound(*c, seen, what);
       c = follow(*c, what))
    out.push_back(*c);
  return out;
}

uint64_t Volume::freeclusters() {
  uint64_t free = 0;
  const uint32_t end = b_.clusters + 2, width = b_.fatbits / 8;
  uint32_t c = 2;
  while (c < end) {
    // The entries that lie wholly in one loaded piece of the FAT are counted
    // straight from its bytes; the one that straddles two pieces, or lies
    // past what could be read, goes through fatentry.
    uint64_t off = b_.fatbits == 12 ? uint64_t(c) + c / 2 : uint64_t(c) * width;
    if (off < b_.fatbytes) {
      uint64_t base = off / kChunk * kChunk;
      const std::vector<uint8_t>& chunk = fatchunk(off / kChunk);
      const uint8_t* p = chunk.data();
      const uint64_t lim = base + chunk.size();
      if (b_.fatbits == 12) {
        // Two entries in every three bytes, from an even cluster on.
        if (c & 1 && c < end && uint64_t(c) + c / 2 + 2 <= lim) {
          uint64_t o = uint64_t(c) + c / 2 - base;
          free += (p[o] | uint32_t(p[o + 1]) << 8) >> 4 == 0;
          ++c;
        }
        uint64_t o = uint64_t(c) + c / 2;
        if (c < end && o + 3 <= lim) {
          uint64_t pairs = std::min<uint64_t>((end - c) / 2, (lim - o) / 3);
          const uint8_t* q = p + (o - base);
          uint64_t k = 0;
          // Four entries in six bytes, read eight at a time while eight are there:
          // the top bit of each 12-bit field is set when the field is not zero.
          constexpr uint64_t kTop = 0x800800800800ull, kLow = 0x7FF7FF7FF7FFull;
          const bool room = lim >= o + 8;
          const uint64_t stop = room ? (lim - o - 8) / 3 : 0;  // the last pair with 8 bytes left
          for (; room && k + 2 <= pairs && k <= stop; k += 2, q += 6) {
            uint64_t w = get32(q) | uint64_t(get32(q + 4)) << 32;
            uint64_t set = ((((w & kLow) + kLow) | w) & kTop) >> 11;  // bits 0, 12, 24, 36
            free += 4 - (set * 0x001001001001ull >> 36 & 0xF);        // their sum, at bit 36
          }
          for (; k < pairs; ++k, q += 3)
            free += ((q[0] | (q[1] & 0x0F) << 8) == 0) + ((q[1] >> 4 | q[2] << 4) == 0);
          c += uint32_t(2 * pairs);
        }
        for (; c < end && uint64_t(c) + c / 2 + 2 <= lim; ++c) {
          uint64_t o = uint64_t(c) + c / 2 - base;
          uint32_t v = p[o] | uint32_t(p[o + 1]) << 8;
          free += (c & 1 ? v >> 4 : v & 0xFFF) == 0;
        }
      } else if (b_.fatbits == 16) {
        for (; c < end && uint64_t(c) * 2 + 2 <= lim; ++c)
          free += get16(p + (uint64_t(c) * 2 - base)) == 0;
      } else {
        for (; c < end && uint64_t(c) * 4 + 4 <= lim; ++c)
          free += (get32(p + (uint64_t(c) * 4 - base)) & 0x0FFFFFFF) == 0;
      }
      if (c >= end) break;
    }
    auto v = fatentry(c);
    if (!v) break;  // an unreadable FAT counts as used
    if (*v == 0) ++free;
    ++c;
  }
  return free;
}

DiskFree Volume::diskfree() {
  uint64_t free = freeclusters();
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

void Volume::parsedir(const uint8_t* bytes, size_t n, uint64_t base, bool& end,
                      std::vector<Entry>& out) {
  for (size_t i = 0; i + 32 <= n; i += 32) {
    const uint8_t* p = bytes + i;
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
}

const std::vector<Entry>& Volume::readdir(uint32_t cluster, const std::string& path) {
  auto it = dirs_.find(cluster);
  if (it != dirs_.end()) return it->second;
  std::vector<Entry> all;
  bool end = false;
  // Read into memory not cleared first: only the bytes read are looked at.
  if (cluster == 0) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[b_.rootbytes]);
    size_t got = readat(bytes.get(), b_.rootbytes, b_.rootstart), n = b_.rootbytes;
    if (got < n) {
      report("the image is cut short inside the root directory");
      n = got - got % 32;
    }
    parsedir(bytes.get(), n, b_.rootstart, end, all);
  } else {
    uint64_t max = (uint64_t(kMaxDirEntries) * 32 + b_.clusterbytes - 1) / b_.clusterbytes;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[b_.clusterbytes]);
    std::unordered_set<uint32_t> seen;
    std::string what = path.empty() ? "\\" : path;
    // One cluster at a time: the end mark usually comes before the chain's end.
    std::optional<uint32_t> c = cluster;
    for (uint64_t k = 0; c && k < max && sound(*c, seen, what); ++k, c = follow(*c, what)) {
      size_t got = readat(bytes.get(), b_.clusterbytes, clusteroffset(*c));
      if (got < b_.clusterbytes) report("the image is cut short inside " + what);
      parsedir(bytes.get(), got - got % 32, clusteroffset(*c), end, all);
      if (got < b_.clusterbytes || end) break;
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
  auto [it, fresh] = owner_.try_emplace(c, path);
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
    auto want = exactname(d);
    if (!want) return std::nullopt;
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
  const std::vector<Entry>& all = readdir(up.back(), path);
  std::vector<Entry> out;
  out.reserve(all.size());
  for (const Entry& e : all) {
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
  auto want = exactname(name);
  if (!want) return nullptr;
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

namespace {

// The field naming FAT32's backup boot sector may point anywhere (the FSInfo
// sector, say): the label's copy goes there only when a copy of the boot
// sector stands there, the same as the primary but for the label itself.
constexpr size_t kBootLabel32 = 71;  // the label field's offset in a FAT32 boot sector

bool backupbootstands(Source& src, const Bpb& b) {
  size_t n = b.bytespersector;
  uint64_t at = b.backuplabel - kBootLabel32;
  std::vector<uint8_t> primary(n), backup(n);
  if (src.readat(primary.data(), n, 0) != n || src.readat(backup.data(), n, at) != n) return false;
  for (auto* s : {&primary, &backup}) std::fill_n(s->begin() + kBootLabel32, 11, 0);
  return primary == backup;
}

}  // namespace

Status Volume::writelabel(const std::optional<std::string>& old11, const std::string& new11,
                          const DateTime& when) {
  dirs_.clear();
  if (new11.size() != 11) return Status::fail("a label must be 11 bytes");
  uint8_t name[11];
  std::memcpy(name, new11.data(), 11);
  name[0] = uint8_t(storedfirst(char(name[0])));
  auto current = label();
  if (Status st = labelwrite(current, old11); !st.ok) return st;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> writes;
  if (old11) {
    writes.push_back({current->offset, std::vector<uint8_t>(name, name + 11)});
  } else {
    auto slots = rootslots();
    size_t i = 0;
    while (i < slots.size() && slots[i].second != 0xE5 && slots[i].second != 0x00) ++i;
    if (i == slots.size()) return Status::fail("has no room left in its root directory");
    std::vector<uint8_t> e(32, 0);
    std::memcpy(e.data(), name, 11);
    e[11] = 0x08;
    put16(e.data() + 22, dostime(when));
    put16(e.data() + 24, dosdate(when));
    writes.push_back({slots[i].first, e});
    // Taking the end mark's slot: the end moves to the next slot.
    if (slots[i].second == 0x00 && i + 1 < slots.size() && slots[i + 1].second != 0x00)
      writes.push_back({slots[i + 1].first, std::vector<uint8_t>(1, 0)});
  }
  if (b_.labeloffset) writes.push_back({b_.labeloffset, std::vector<uint8_t>(name, name + 11)});
  if (b_.backuplabel && backupbootstands(*src_, b_))
    writes.push_back({b_.backuplabel, std::vector<uint8_t>(name, name + 11)});
  if (Status s = src_->beginwrite(); !s.ok) return s;
  for (auto& [off, bytes] : writes)
    if (!src_->writeat(bytes.data(), bytes.size(), off))
      return Status::fail("could not be written");
  dirs_.clear();
  return src_->endwrite();
}

}  // namespace platform
