// The database file's layout, in one place for `getqel`, `putqel` and the merge:
// the magic and version lines, the counts, the fixed volume and file records
// by named field, the comment and category markers, and the index rules every
// record must keep. docs/database-format.md describes the same layout in prose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/textio.h"

namespace catalogue {

using platform::BufIn;
using platform::BufOut;

constexpr char kMagic[] = "DORNAVIK";
constexpr char kVersion[] = "3.0";
/// The longest text line a reader takes whole; getln gets kLineMax + 1.
constexpr int kLineMax = 254;
/// A count or subdirectory volume index of FFFFh is the end of the file.
constexpr long kEndWord = 0xFFFF;
/// A marker byte: no text, a text line follows (as written), the end of the file.
constexpr char kNoText = ' ', kText = 'C';
constexpr int kEndByte = 0xFF;

/// The three counts of the header.
struct Counts {
  uint16_t disks = 0;    ///< volume records
  uint16_t subdirs = 0;  ///< subdirectory records, Root included
  uint16_t files = 0;    ///< file records
};

/// A volume record as the file holds it.
struct VolumeFields {
  char name[11] = {};    ///< blank-filled, no terminator
  uint32_t total = 0;    ///< capacity in bytes
  uint32_t free = 0;     ///< free bytes
  uint16_t files = 0;    ///< file records added with the disk, members included
  uint16_t subdirs = 0;  ///< subdirectory records added with the disk
  uint16_t indexed = 0;  ///< packed date the disk was added
  char bootable = 'N';   ///< 'Y' or 'N'
};
constexpr size_t kVolumeBytes = 26;

/// The fixed part of a file record as the file holds it; the comment and the
/// category follow it, each behind a marker.
struct FileFields {
  char name[9] = {};    ///< NUL-filled, not always NUL-terminated
  char ext[4] = {};     ///< NUL-filled, not always NUL-terminated
  uint16_t date = 0;    ///< packed
  uint16_t time = 0;    ///< packed
  uint32_t size = 0;    ///< bytes
  uint16_t volume = 0;  ///< volume index; bit 15 the member flag
  uint16_t subdir = 0;  ///< subdirectory index, or a member's container
};
constexpr size_t kFixedBytes = 25;

VolumeFields decodevolume(const unsigned char* rec);
void encodevolume(const VolumeFields& v, unsigned char* rec);
FileFields decodefile(const unsigned char* rec);
void encodefile(const FileFields& f, unsigned char* rec);

enum class Header { ok, readerror, notdatabase };
/// Reads the magic and the version line; release1 tells a version beginning
/// with "1", whose file records have no category.
Header readmagic(BufIn& in, bool& release1);
/// Reads the three counts; false when the file ends inside them or one is FFFFh.
bool readcounts(BufIn& in, Counts& c);
/// Writes the magic and version lines and the counts.
bool writeheader(BufOut& out, const Counts& c);

/// Reads a subdirectory record: its volume index and its path line. False when
/// the file ends inside it or the index is FFFFh.
bool readsubdir(BufIn& in, uint16_t& volume, std::string& line);

/// Appends a subdirectory record: the volume index and the path line, made safe.
void putsubdir(std::string& out, uint16_t volume, std::string_view path, std::string& scratch);

enum class Marked { none, text, readerror };
/// Reads a marker and, when one follows, the text line into line (8-bit, as
/// BufIn::gettext). FFh and the end of the file are read errors.
Marked readmarked(BufIn& in, std::string& line);
/// Appends a marker and text (none: the blank alone), made safe to read back.
void putmarked(std::string& out, std::optional<std::string_view> text, std::string& scratch);

/// A text as a reader will see it: a newline becomes "." and a text longer than
/// kLineMax is cut, since either would shift every later record. Bytes 80h-FFh
/// stay: text lines are read back 8-bit. scratch holds a changed copy.
std::string_view safeline(std::string_view text, std::string& scratch);

/// Subdirectory record i points at a volume (Root's may be 0 when there are none).
inline bool subdirok(uint16_t i, uint16_t volume, uint16_t disks) {
  return volume < disks || (i == 0 && volume == 0);
}
/// A file record points at a volume and at a subdirectory, or a member at a file.
inline bool fileok(uint16_t volume, uint16_t subdir, const Counts& c) {
  bool member = volume & 0x8000;
  return (volume & 0x7FFF) < c.disks && subdir < (member ? c.files : c.subdirs);
}

}  // namespace catalogue
