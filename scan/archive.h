// The members of ZIP and LZH/LHA archives, read from their headers alone
// through an InStream: for a ZIP with a sound central directory, the end
// records and the directory; otherwise the local headers one by one. Nothing
// here touches the Catalogue, so any program may list an archive with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/files.h"

namespace scan {

/// How a member's data are packed.
enum class Method : uint8_t {
  stored,    ///< ZIP method 0, LZH -lh0- and -lz4-
  deflated,  ///< ZIP method 8
  other,     ///< anything else (LZH -lh5- and the rest included)
};

/// One member as its archive's headers give it. Folder entries (a ZIP name
/// ending in "/", an LZH -lhd-) are no members and never listed.
struct ArchiveMember {
  /// The stored name in UTF-8 with "/" between its parts ("docs/readme.txt"):
  /// ZIP names flagged UTF-8 (or unflagged but UTF-8, as Unix zips write
  /// them) as they are, other ZIP names from code page 437; LZH names from
  /// UTF-16, UTF-8, CP932 or code page 437. A character that cannot be decoded
  /// (a CP932 double-byte one, a bad UTF-8 byte) is U+FFFD. A folder entry
  /// that is an LZH link is a member.
  std::string path;
  uint16_t date = 0;    ///< DOS packed date as stored (LZH level 2/3: from the Unix time)
  uint16_t time = 0;    ///< DOS packed time, the same way
  uint64_t size = 0;    ///< uncompressed bytes
  uint64_t packed = 0;  ///< compressed bytes as stored (with an encryption header, if any)
  Method method = Method::other;
  uint16_t rawmethod = 0;  ///< ZIP: the method number; LZH: 0
  /// ZIP: where the member's local header starts; LZH: where its data start.
  uint64_t offset = 0;
  uint32_t crc = 0;        ///< ZIP: the CRC-32; LZH: the CRC-16 (in the low 16 bits)
  bool encrypted = false;  ///< ZIP: flag bit 0 (LZH has no encryption)
};

/// What reading an archive brings back: the members whose headers were read
/// whole, in the archive's order, and a line saying what was wrong.
struct ArchiveListing {
  std::vector<ArchiveMember> members;
  /// "" when nothing was wrong; else a format with one %s for the archive's
  /// path ("Bad header in %s\n", "No central directory in %s\n", ...).
  std::string problem;
};

enum class ArchiveKind : uint8_t { zip, lzh };

/// The members of the archive in in, at most room of them (reading stops
/// there). Only the bytes of headers are read (seek and read); in need not be
/// at its start. Never throws on bad input.
ArchiveListing listarchive(ArchiveKind kind, platform::InStream& in, size_t room = SIZE_MAX);

/// The CRC-32 of ZIP (and PNG, and ARJ), for a check of the members' data.
uint32_t crc32(const void* data, size_t n, uint32_t crc = 0);
/// The CRC-16 of LZH (polynomial A001h, starting at 0), the same way.
uint16_t crc16(const void* data, size_t n, uint16_t crc = 0);

}  // namespace scan
