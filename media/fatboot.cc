// Recognising a FAT medium: the BPB of its boot sector, the media byte of a
// DOS 1 disk, the first FAT partition of a partitioned image.
#include <algorithm>
#include <cstring>

#include "media/fat.h"

namespace platform {

namespace {

bool power2(uint32_t v, uint32_t lo, uint32_t hi) {
  return v >= lo && v <= hi && (v & (v - 1)) == 0;
}

std::string num(uint64_t v) {
  return std::to_string(v);
}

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

}  // namespace

std::shared_ptr<Source> firstpartition(const uint8_t* mbr, const std::shared_ptr<Source>& whole) {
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

namespace {

// The BPB fields of a boot sector of n >= 64 bytes.
RawBpb rawbpb(const uint8_t* p, size_t n) {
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
  return r;
}

}  // namespace

Status parsebpb(const uint8_t* p, size_t n, Bpb& b, std::vector<std::string>& notes) {
  if (n < 64) return Status::fail("is too short to hold a boot sector");
  return derive(rawbpb(p, n), b, notes);
}

Status ataribpb(const uint8_t* p, size_t n, Source& src, Bpb& b) {
  if (n < 64 || get16(p + 14) != 0) return Status::fail("its boot sector gives reserved sectors");
  // TOS writes no 55AAh there: a boot sector that has it is a PC's, damaged.
  if (n >= 512 && p[510] == 0x55 && p[511] == 0xAA)
    return Status::fail("its boot sector is a PC's");
  // TOS reads the FATs from sector 1 whatever the field says.
  RawBpb r = rawbpb(p, n);
  r.reserved = 1;
  std::vector<std::string> notes;
  b = Bpb{};
  Status st = derive(r, b, notes);
  if (!st.ok || !notes.empty() || b.fatbits == 32)
    return Status::fail("its BPB does not describe a disk");
  if (src.size() != r.total * r.bps) return Status::fail("its BPB does not agree with its size");
  // A FAT starts with the media byte (any, 0 on some Atari disks) and then all ones.
  uint8_t fat[3] = {};
  if (src.readat(fat, 3, r.bps) != 3 || fat[1] != 0xFF || fat[2] != 0xFF)
    return Status::fail("no FAT starts at its sector 1");
  return {};
}

Status dos1bpb(const uint8_t fat[3], uint64_t size, Bpb& b, std::string& note) {
  for (const Dos1Format& f : kDos1) {
    if (fat[0] != f.media || fat[1] != 0xFF || fat[2] != 0xFF) continue;
    if (size != 0 && size != uint64_t(f.total) * 512) continue;
    RawBpb r{512, f.spc, 1, 2, f.rootentries, f.total, f.spf, 0, 0, f.media, 0, 0};
    std::vector<std::string> none;
    if (!derive(r, b, none).ok) continue;
    note = std::string("read as a ") + f.name + " disk by its media byte";
    return {};
  }
  return Status::fail("no DOS 1 format has this media byte and size");
}

}  // namespace platform
