// Preservation images (ImageDisk, TeleDisk, CopyQM, FDCOPY's CFI) as the raw
// sector image the FAT reader expects. Each format's reader turns its file into
// tracks of sectors; SectorImage lays them out as a raw image would hold them
// and answers reads, read-only, with sectors the image lacks failing as bad.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/coding.h"
#include "media/fat.h"
#include "media/parallel.h"

namespace platform {

/// The most a preservation image may unpack to: far above any floppy, low
/// enough that a hostile file cannot exhaust memory.
constexpr uint64_t kMaxImageBytes = 64ull << 20;
/// The largest sector any of the formats can describe soundly.
constexpr uint32_t kMaxSectorBytes = 8192;
/// The damage lines for an image past kMaxImageBytes: one that describes more
/// sectors, and one whose packed data unpack to more.
constexpr const char* kTooLarge = "describes a disk larger than any floppy; the rest is not read";
constexpr const char* kUnpacksTooLarge =
    "unpacks to more than any floppy holds; the rest is not read";

/// "cylinder 3 head 1", for the damage lines of the readers.
std::string imageplace(uint32_t cyl, uint32_t head);

/// The damage of a capture's tracks as one line however many are damaged (a
/// capture can lose all 168): the first track's problem, the others counted.
void foldtracks(std::vector<std::string>& damage);

/// One sector as the image recorded it.
// Small on purpose: a disk has thousands of them and is read once.
struct ImageSector {
  uint16_t id = 0;       ///< the sector number of its ID field
  uint16_t size = 0;     ///< bytes in the sector, at most kMaxSectorBytes
  bool held = false;     ///< the image holds its data
  bool flagged = false;  ///< recorded as deleted data or with a data error
  bool packed = false;   ///< one byte repeated: fill, not in the store
  uint8_t fill = 0;      ///< the byte of a packed sector
  uint32_t at = 0;       ///< where its data starts in the store or the file
};

/// One track as the image recorded it: its sectors, in the order stored, are
/// ImageContents::sectors[first .. first + count).
struct ImageTrack {
  uint32_t cyl = 0;    ///< physical cylinder
  uint32_t head = 0;   ///< physical head
  uint32_t first = 0;  ///< its first sector
  uint32_t count = 0;  ///< its sectors
};

/// The parsed image: tracks, their data and what was wrong with the file.
struct ImageContents {
  std::vector<ImageTrack> tracks;    ///< in the order stored
  std::vector<ImageSector> sectors;  ///< of all tracks, track after track
  std::vector<uint8_t> store;        ///< the sectors' data, unless they lie in file
  std::shared_ptr<Source> file;      ///< set: the data lie here, read when asked for
  std::vector<std::string> damage;   ///< problems met while reading the file
  /// Nothing read, for why: a file that gives up before its first track.
  static ImageContents unread(std::string why) {
    ImageContents c;
    c.damage.push_back(std::move(why));
    return c;
  }
  /// Starts a track; the sectors added next are its.
  void track(uint32_t cyl, uint32_t head) {
    tracks.push_back({cyl, head, uint32_t(sectors.size()), 0});
  }
  uint64_t described = 0;  ///< bytes of all sectors added
  /// Adds a sector to the last track started.
  void add(const ImageSector& s) {
    sectors.push_back(s);
    ++tracks.back().count;
    described += s.size;
  }
  /// False when a sector of n bytes more would describe more than kMaxImageBytes;
  /// then the damage says so.
  bool fits(uint32_t n) {
    if (described + n <= kMaxImageBytes) return true;
    damage.push_back(kTooLarge);
    return false;
  }
  /// False when n more bytes would grow the store past kMaxImageBytes.
  bool room(uint64_t n) const { return store.size() + n <= kMaxImageBytes; }
};

/// A read-only Source over parsed contents, sectors laid out cylinder by
/// cylinder, head by head, in sector-number order, as in a raw image.
class SectorImage : public Source {
 public:
  SectorImage(ImageContents contents, std::string format);
  size_t readat(void* buf, size_t n, uint64_t off) override;
  uint64_t size() const override { return size_; }
  /// The lines to show the user for this disk: damage met in the file, and one
  /// line counting sectors recorded with errors and naming the missing ones.
  std::vector<std::string> notes() const;
  /// The format the image was read as ("ImageDisk", "TeleDisk", ...).
  const std::string& format() const { return format_; }

 private:
  struct Extent {
    uint32_t off;   // logical offset
    uint32_t at;    // offset in the store or file
    uint32_t size;  // bytes
    bool held;      // data present
    bool packed;    // all of it the byte fill
    uint8_t fill;
  };
  /// Appends e, or grows the last extent when e continues it.
  void put(const Extent& e);
  /// Lays out n sectors of one ordinary track from logical offset off, sector number number.
  void lay(const ImageSector* x, uint32_t n, uint64_t off, uint64_t number);
  std::vector<uint8_t> store_;
  std::shared_ptr<Source> file_;
  std::vector<Extent> extents_;
  std::vector<std::string> damage_;
  std::string format_;
  uint64_t size_ = 0;
  uint64_t flagged_ = 0;
  std::vector<uint64_t> missing_;  // logical sector numbers
};

/// A whole file of a format as imageformat() names it, parsed into tracks of sectors.
ImageContents readimage(const std::string& format, std::vector<uint8_t> file,
                        const Jobs& jobs = serial);
/// The readers behind it. ImageDisk's reads the file through a window and
/// leaves the sectors' data in it, read only when asked for.
ImageContents readimd(const std::shared_ptr<Source>& file);
ImageContents readteledisk(const std::vector<uint8_t>& file);
ImageContents readcopyqm(const std::vector<uint8_t>& file);
ImageContents readcfi(const std::vector<uint8_t>& file);
/// True when a file of these bytes is a CFI image: its track chain adds up to its size.
bool cfichain(const std::vector<uint8_t>& file);
/// TeleDisk's advanced compression: the LZSS + adaptive Huffman stream
/// after the header, unpacked (at most max bytes).
std::vector<uint8_t> unlzhuf(const uint8_t* in, size_t n, uint64_t max);

/// The bytes of a file's start that tell its format: enough to reach the first
/// ID mark of a DMK track.
constexpr size_t kProbeBytes = 16 + 0x4000;
/// The image format of a file by its first bytes and its name; none for a raw image.
std::optional<std::string> imageformat(const uint8_t* head, size_t n, const std::string& name);

/// The preservation image behind file (named path), or the file itself when it
/// is a raw image; notes gets what SectorImage::notes() says. Fails when the file
/// is such an image but nothing in it can be read.
std::shared_ptr<Source> preservedimage(std::shared_ptr<Source> file, const std::string& path,
                                       Status& st, std::vector<std::string>& notes,
                                       const Jobs& jobs = serial);

}  // namespace platform
