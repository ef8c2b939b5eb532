#include <zlib.h>

#include <map>
#include <memory>

#include "dos/cp437.h"
#include "dos/dosname.h"
#include "host/host.h"
#include "host/hostpaths.h"
#include "media/disk.h"
#include "scan/archive.h"
#include "scan/filedirx.h"
#include "scan/names.h"
#include "scan/sink.h"
#include "scan/zipadd.h"
#include "shelf/describe.h"
#include "shelf/disk.h"
#include "shelf/hashes.h"

namespace shelf {

namespace {

using platform::Disk;
using scan::Added;
using scan::Found;
using scan::MemberFound;
using scan::Packing;

constexpr size_t kChunk = 64 * 1024;
// The description files are kept while the disk is read, up to this much.
constexpr size_t kMostDescription = 64 * 1024;

// The one disk a worker reads, in drive A:, ready once and then read as it is.
class OneDrive : public platform::DosDrives {
 public:
  explicit OneDrive(std::unique_ptr<Disk> disk) : disk_(std::move(disk)) {}
  platform::Status mount() {
    platform::Status st = disk_->ready();
    mounted_ = st.ok;
    return st;
  }
  Disk& disk() { return *disk_; }
  platform::DiskFree diskfreetoadd(int drive, platform::AddTurn* = nullptr) override {
    return diskfree(drive);
  }

 protected:
  Disk* ready(int drive) override { return drive == 1 && mounted_ ? disk_.get() : nullptr; }
  std::string where(int) override { return "Drive A:"; }

 private:
  std::unique_ptr<Disk> disk_;
  bool mounted_ = false;
};

std::string dotted(const scan::DosName& n) {
  std::string s = n.name;
  if (n.ext[0]) s += std::string(".") + n.ext;
  return s;
}

bool named(const std::string& name, const char* what) {
  return platform::samedosname(name, what);
}

// The shelf's sink: every record kept, every file's bytes hashed, the walk's
// problems kept as the disk's damage notes.
class ShelfSink : public scan::UnlimitedSink {
 public:
  ShelfSink(platform::Drives& drives, DiskRow& row) : drives_(drives), row_(row) {
    row_.dirs.push_back("");
  }

  Added file(const Found& f, std::string_view path) override {
    FileRow r = row(f);
    r.attr = f.attr;
    archive_ = int64_t(row_.files.size());
    archivepath_ = std::string(path);
    archivein_.reset();
    unpacked_.clear();
    auto in = drives_.open(path);
    Hashes h;
    std::string keep;
    bool keeping = named(r.name, "DESCRIPT.ION") || named(r.name, "FILES.BBS") ||
                   (dir_ == 0 && named(r.name, "FILE_ID.DIZ"));
    if (in) {
      std::vector<char> buf(kChunk);
      for (size_t n; (n = in->read(buf.data(), buf.size())) > 0;) {
        h.update(buf.data(), n);
        if (keeping && keep.size() < kMostDescription) keep.append(buf.data(), n);
      }
    } else {
      note("cannot open " + platform::shown(path));
    }
    h.finish();
    // A file that cannot be opened at all has no hashes, not those of nothing.
    if (in) {
      r.crc32 = h.crc32;
      r.md5 = h.md5;
      r.sha1 = h.sha1;
    }
    r.complete = in && h.bytes == f.size;
    if (in && !r.complete)
      note(platform::shown(path) + " is cut short: " + std::to_string(h.bytes) + " of " +
           std::to_string(f.size) + " bytes read");
    row_.bytes += f.size;
    if (keeping) texts_.push_back({uint32_t(row_.files.size()), dir_, r.name, std::move(keep)});
    row_.files.push_back(std::move(r));
    return Added::ok;
  }

  Added member(const Found& f, const MemberFound& m) override {
    FileRow r = row(f);
    r.archive = archive_;
    r.member = platform::asutf8(m.path);
    if (m.packing && m.packing->method != Packing::Method::other) {
      std::string diz;
      hashmember(f, *m.packing, r, named(r.name, "FILE_ID.DIZ") ? &diz : nullptr);
      if (!diz.empty() && !row_.files[size_t(archive_)].description)
        row_.files[size_t(archive_)].description = description(diz);
    } else if (m.packing) {
      if (m.packing->crc16)
        r.crc16 = uint16_t(m.packing->crc);
      else
        r.crc32 = m.packing->crc;
    }
    row_.files.push_back(std::move(r));
    return Added::ok;
  }

  Added subdir(std::string_view path) override {
    dir_ = uint32_t(row_.dirs.size());
    row_.dirs.push_back(platform::asutf8(path));
    return Added::ok;
  }

  void line(std::string_view text) override {
    // Every line the walk says is about something wrong with the disk, but
    // the two that only tell an empty directory.
    if (text.rfind("No files found in ", 0) == 0 || text.rfind("No subdirectories in ", 0) == 0)
      return;
    while (!text.empty() && text.front() == '\a') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty()) note(std::string(text));
  }

  bool hidden() override { return true; }

  void note(const std::string& n) { row_.damage.push_back(platform::asutf8(n)); }

  /// The description files met, for describe() once the walk is done.
  std::vector<DescriptionFile> texts_;

 private:
  FileRow row(const Found& f) {
    FileRow r;
    r.dir = dir_;
    r.name = platform::asutf8(dotted(f.name));
    r.size = f.size;
    r.stamp = uint32_t(f.date) << 16 | f.time;
    return r;
  }

  // A stored or deflated member, hashed from its bytes and checked against
  // the CRC its archive stores.
  void hashmember(const Found& f, const Packing& p, FileRow& r, std::string* keep) {
    if (!archivein_) archivein_ = drives_.open(archivepath_);
    auto& in = archivein_;
    Hashes h;
    std::optional<uint64_t> at = p.offset;
    if (in && p.zipheader) at = scan::zipdata(*in, p.offset);
    bool sound = in && at && in->seek(*at);
    if (sound && overlaps(*at, p.packed)) {
      // Members laid over each other's bytes are how a small archive unpacks
      // to terabytes; only the first is unpacked, the rest keep their CRC.
      if (p.crc16)
        r.crc16 = uint16_t(p.crc);
      else
        r.crc32 = p.crc;
      r.complete = false;
      note(platform::shown(archivepath_) + ": member " +
           platform::asutf8(r.member.value_or(r.name)) + " lies over another member's bytes");
      return;
    }
    uint64_t left = p.packed;
    std::vector<unsigned char> buf(kChunk), out(kChunk);
    auto take = [&](const unsigned char* b, size_t n) {
      h.update(b, n);
      if (keep && keep->size() < kMostDescription)
        keep->append(reinterpret_cast<const char*>(b), n);
    };
    uint16_t crc16 = 0;
    auto take16 = [&](const unsigned char* b, size_t n) {
      take(b, n);
      if (p.crc16) crc16 = scan::crc16(b, n, crc16);
    };
    if (sound && p.method == Packing::Method::stored) {
      while (left > 0) {
        size_t n = in->read(buf.data(), size_t(std::min<uint64_t>(left, buf.size())));
        if (n == 0) break;
        take16(buf.data(), n);
        left -= n;
      }
      sound = left == 0;
    } else if (sound) {
      z_stream z{};
      sound = inflateInit2(&z, -MAX_WBITS) == Z_OK;
      int zr = Z_OK;
      while (sound && zr != Z_STREAM_END && h.bytes <= f.size) {
        if (z.avail_in == 0) {
          size_t n = left ? in->read(buf.data(), size_t(std::min<uint64_t>(left, buf.size()))) : 0;
          if (n == 0) break;
          left -= n;
          z.next_in = buf.data();
          z.avail_in = uInt(n);
        }
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        zr = inflate(&z, Z_NO_FLUSH);
        if (zr != Z_OK && zr != Z_STREAM_END) break;
        take16(out.data(), out.size() - z.avail_out);
      }
      sound = sound && zr == Z_STREAM_END;
      inflateEnd(&z);
    }
    h.finish();
    r.crc32 = h.crc32;
    r.md5 = h.md5;
    r.sha1 = h.sha1;
    bool crcright = p.crc16 ? crc16 == uint16_t(p.crc) : h.crc32 == p.crc;
    r.complete = sound && h.bytes == f.size && crcright;
    if (!r.complete)
      note(platform::shown(archivepath_) + ": member " +
           platform::asutf8(r.member.value_or(r.name)) +
           (sound && h.bytes == f.size ? " does not match its CRC" : " is cut short"));
  }

  // Whether the n bytes at start meet those of a member already unpacked
  // from this archive; when not, they are taken.
  bool overlaps(uint64_t start, uint64_t n) {
    if (n == 0) return false;
    uint64_t end = n > UINT64_MAX - start ? UINT64_MAX : start + n;
    auto next = unpacked_.lower_bound(start);
    if (next != unpacked_.end() && next->first < end) return true;
    if (next != unpacked_.begin() && std::prev(next)->second > start) return true;
    unpacked_.emplace(start, end);
    return false;
  }

  platform::Drives& drives_;
  DiskRow& row_;
  uint32_t dir_ = 0;
  int64_t archive_ = -1;
  std::string archivepath_;
  std::unique_ptr<platform::InStream> archivein_;
  std::map<uint64_t, uint64_t> unpacked_;  // start -> end of the members' bytes read
};

// SHA-1 of every byte of the file or device; false with problem when it cannot be read.
bool imagesha1(const std::string& path, std::string& digest, std::string& problem) {
  Sha1 s;
  if (!platform::readwhole(
          path, [&](const void* p, size_t n) { s.update(p, n); }, problem))
    return false;
  digest = s.digest();
  return true;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

DiskResult readdisk(const std::string& path, bool folder,
                    const std::function<std::optional<std::string>(const std::string&)>& known) {
  DiskResult res;
  DiskRow& row = res.row;
  row.image = path;
  std::unique_ptr<Disk> disk = folder ? platform::hostdirdisk(path) : platform::fatdisk(path);
  std::vector<std::string> warnings;
  disk->warn = [&warnings](const std::string& w) { warnings.push_back(w); };
  OneDrive drives(std::move(disk));
  platform::Status st = drives.mount();
  if (!st.ok) {
    res.outcome = Outcome::notdisk;
    res.problem = st.problem;
    return res;
  }
  row.format = drives.disk().format();
  if (!folder) {
    if (!imagesha1(path, row.image_sha1, res.problem)) return res;
    if (auto had = known(path); had && *had == row.image_sha1) {
      res.outcome = Outcome::same;
      return res;
    }
  }
  if (auto label = drives.getlabel(1)) {
    if (scan::goodlabel(*label))
      row.label = platform::asutf8(trimmed(*label));
    else
      warnings.push_back("Volume label " + platform::shown(*label) + " is damaged, not used");
  }
  platform::DiskFree d = drives.diskfree(1);
  uint64_t cluster = uint64_t(d.bytespersector) * d.sectorspercluster;
  row.total = d.totalclusters * cluster;
  row.free = d.freeclusters * cluster;
  for (const std::string& w : warnings) row.damage.push_back(platform::asutf8(w));
  drives.disk().warn = [&row](const std::string& w) { row.damage.push_back(platform::asutf8(w)); };
  readdrive(drives, row);
  res.outcome = Outcome::read;
  return res;
}

void readdrive(platform::Drives& drives, DiskRow& row) {
  ShelfSink sink(drives, row);
  scan::tavofl(drives, sink, "A:\\");
  describe(row, sink.texts_);
}

}  // namespace shelf
