// One disk read for the shelf: the records a worker makes of it, whole, for
// the writer to store in one transaction. readdisk takes the same walk as the
// A option (scan/sink.h) through the same drive code, with the shelf's sink:
// no Catalogue, no heap model, no limits, every file's bytes hashed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/drive.h"

namespace shelf {

/// A file or archive member of a disk.
struct FileRow {
  uint32_t dir = 0;                   ///< index into DiskRow::dirs
  int64_t archive = -1;               ///< a member: index of its archive in DiskRow::files
  std::string name;                   ///< "NAME.EXT" in UTF-8
  std::optional<std::string> member;  ///< a member's stored name
  uint64_t size = 0;                  ///< bytes
  uint32_t stamp = 0;                 ///< DOS date << 16 | DOS time
  uint8_t attr = 0;                   ///< attribute byte
  std::optional<uint32_t> crc32;      ///< none when not known
  std::optional<uint16_t> crc16;      ///< a member's stored CRC-16, when its bytes were not read
  std::string md5, sha1;              ///< raw bytes; empty when not known
  bool complete = true;               ///< every byte read (and a member's CRC right)
  std::optional<std::string> description;
};

/// Everything the shelf keeps of one disk.
struct DiskRow {
  std::string image;                 ///< absolute host path
  std::string image_sha1;            ///< raw bytes; empty for a folder
  std::string format;                ///< "raw", "device", "folder", "ImageDisk", ...
  std::optional<std::string> label;  ///< UTF-8, trailing blanks cut
  uint64_t total = 0, free = 0;      ///< bytes
  std::vector<std::string> damage;   ///< notes, one line each
  std::optional<std::string> description;
  std::vector<std::string> dirs;  ///< "" (the root) first, then "\GAMES", ...
  std::vector<FileRow> files;     ///< in the walk's order
  uint64_t bytes = 0;             ///< bytes of the plain files
};

enum class Outcome {
  read,     ///< row holds the disk
  same,     ///< on the shelf already with these bytes: nothing read
  notdisk,  ///< no drive reads it as a disk
  failed,   ///< it is a disk (or was named as one) but cannot be read; problem says why
};

struct DiskResult {
  Outcome outcome = Outcome::failed;
  std::string problem;  ///< for notdisk and failed: why, to follow the path
  DiskRow row;
};

/// Reads the disk at path (absolute): an image file or block device, or with
/// folder set, a host folder as a copied disk. known gives the SHA-1 the shelf
/// holds for an image path (none when it holds none); the same one skips the
/// disk. Safe to run on many threads at once, each with its own known.
DiskResult readdisk(const std::string& path, bool folder,
                    const std::function<std::optional<std::string>(const std::string&)>& known);

/// The walk of the disk in drive A: of drives into row (its dirs, files,
/// descriptions and damage notes), every file's bytes hashed.
void readdrive(platform::Drives& drives, DiskRow& row);

}  // namespace shelf
