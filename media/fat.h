// A FAT12, FAT16 or FAT32 volume read straight from its sectors: the boot
// sector, the FAT (loaded in pieces as needed), directory chains, files, and the
// one thing ever written (the volume label). Every walk is bounded, so a
// damaged medium is read as far as it is sound and the damage is reported.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "dos/coding.h"
#include "media/disk.h"

namespace platform {

/// The bytes behind a volume: an image file, a device, or memory in tests.
class Source {
 public:
  virtual ~Source() = default;
  /// Reads up to n bytes at off; returns how many (fewer at the end or on error).
  virtual size_t readat(void* buf, size_t n, uint64_t off) = 0;
  /// Size in bytes, 0 when unknown (a device).
  virtual uint64_t size() const = 0;
  /// Gets ready to write; refuses a read-only image or device.
  virtual Status beginwrite() { return Status::fail("is read-only"); }
  /// Writes n bytes at off.
  virtual bool writeat(const void*, size_t, uint64_t) { return false; }
  /// Flushes what was written to the medium.
  virtual Status endwrite() { return Status::fail("is read-only"); }
};

/// The geometry read from a boot sector, with what follows from it.
struct Bpb {
  uint32_t bytespersector = 0;     ///< 128 .. 4096, a power of two
  uint32_t sectorspercluster = 0;  ///< 1 .. 128, a power of two
  uint32_t reserved = 0;           ///< sectors before the first FAT
  uint32_t fats = 0;               ///< number of FAT copies
  uint32_t rootentries = 0;        ///< root directory slots (0 on FAT32)
  uint64_t totalsectors = 0;       ///< sectors in the volume
  uint32_t sectorsperfat = 0;      ///< sectors in one FAT copy
  uint8_t media = 0;               ///< media descriptor byte
  uint32_t rootcluster = 0;        ///< first cluster of the root (FAT32 only)
  int fatbits = 0;                 ///< 12, 16 or 32
  uint32_t clusters = 0;           ///< data clusters, numbered 2 .. clusters + 1
  uint32_t clusterbytes = 0;       ///< bytes per cluster
  uint64_t fatstart = 0;           ///< byte offset of the first FAT
  uint32_t fatbytes = 0;           ///< bytes of FAT that describe the clusters
  uint64_t rootstart = 0;          ///< byte offset of the root directory (FAT12/16)
  uint32_t rootbytes = 0;          ///< its size in bytes (FAT12/16)
  uint64_t datastart = 0;          ///< byte offset of cluster 2
  uint32_t labeloffset = 0;        ///< offset of the boot sector's label copy; 0: none
  uint64_t backuplabel = 0;        ///< offset of the label copy in the FAT32 backup boot sector
};

/// Reads the BPB of a boot sector (n bytes). On failure says why; notes tells
/// of fields it had to correct (a FAT too small for the clusters).
Status parsebpb(const uint8_t* boot, size_t n, Bpb& b, std::vector<std::string>& notes);

/// The geometry of a DOS 1 disk, which has no BPB, from the first bytes of
/// its FAT and the image size (0: unknown); note says what was assumed.
Status dos1bpb(const uint8_t fat[3], uint64_t size, Bpb& b, std::string& note);

/// The geometry of an Atari ST disk whose boot sector (n bytes) gives 0
/// reserved sectors while its FATs start at sector 1, as TOS reads them: only
/// when the BPB's sectors add up to src's size and a FAT starts there, and the
/// sector lacks the PC's 55AAh signature.
Status ataribpb(const uint8_t* boot, size_t n, Source& src, Bpb& b);

/// The first FAT partition of a partitioned image whose first sector is mbr.
std::shared_ptr<Source> firstpartition(const uint8_t* mbr, const std::shared_ptr<Source>& whole);

/// All bytes the volumes read from their media so far (for the benchmark).
uint64_t fatbytesread();

class Volume : public std::enable_shared_from_this<Volume> {
 public:
  /// Reads the boot sector (falling back on the media byte of DOS 1 disks, and
  /// on the first FAT partition of a partitioned image). warn gets the damage
  /// found now and later.
  static std::shared_ptr<Volume> mount(std::shared_ptr<Source> src, Status& st,
                                       std::function<void(const std::string&)> warn,
                                       bool partitions = true);

  const Bpb& bpb() const { return b_; }
  DiskFree diskfree();
  std::optional<std::vector<Entry>> list(const std::vector<std::string>& dirs);
  std::optional<Entry> label();
  Status writelabel(const std::optional<std::string>& old11, const std::string& new11,
                    const DateTime& when);
  std::unique_ptr<InStream> open(const std::vector<std::string>& dirs, const std::string& name);

  /// The clusters of a chain from first, at most max of them; stops (with a
  /// warning naming what) at a loop, a free or bad cluster, or one out of range.
  std::vector<uint32_t> chain(uint32_t first, uint64_t max, const std::string& what);
  /// Reads at an offset of the medium, counting the bytes.
  size_t readat(void* buf, size_t n, uint64_t off);
  uint64_t clusteroffset(uint32_t c) const {
    return b_.datastart + uint64_t(c - 2) * b_.clusterbytes;
  }
  void report(const std::string& problem);

 private:
  Volume(std::shared_ptr<Source> src, const Bpb& b, std::function<void(const std::string&)> warn)
      : src_(std::move(src)), b_(b), warn_(std::move(warn)) {}

  // True for a cluster on the disk not met before in this chain; else warns.
  bool sound(uint32_t c, std::unordered_set<uint32_t>& seen, const std::string& what);
  // The next cluster of a chain; none at its end mark or (with a warning) at damage.
  std::optional<uint32_t> follow(uint32_t c, const std::string& what);
  // One FAT entry; none when the FAT bytes are not readable.
  std::optional<uint32_t> fatentry(uint32_t c);
  std::optional<uint8_t> fatbyte(uint64_t off);
  // The piece ci of the FAT, read on first use (shorter when the image is cut short).
  const std::vector<uint8_t>& fatchunk(uint64_t ci);
  // The free entries of the FAT, counting up to the first that cannot be read.
  uint64_t freeclusters();
  // A directory's entries; cluster 0 is the FAT12/16 root. path names it in warnings.
  const std::vector<Entry>& readdir(uint32_t cluster, const std::string& path);
  // Appends the entries of n bytes of a directory read at base to out.
  void parsedir(const uint8_t* bytes, size_t n, uint64_t base, bool& end, std::vector<Entry>& out);
  // False (and a warning) for a subdirectory entry that would make the tree loop.
  bool soundsubdir(const Entry& e, const std::string& path, const std::vector<uint32_t>& up);
  uint32_t rootcluster() const { return b_.fatbits == 32 ? b_.rootcluster : 0; }
  // The byte offsets of the root's slots, and whether each is free (E5h or 00h).
  std::vector<std::pair<uint64_t, uint8_t>> rootslots();

  std::shared_ptr<Source> src_;
  Bpb b_;
  std::function<void(const std::string&)> warn_;
  std::set<std::string> warned_;
  std::map<uint64_t, std::vector<uint8_t>> fatchunks_;  // by chunk index
  std::map<uint32_t, std::vector<Entry>> dirs_;         // directory listings read
  std::map<uint32_t, std::string> owner_;               // directory cluster -> its path
};

}  // namespace platform
