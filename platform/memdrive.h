// In-memory drives for tests: each letter holds a disk changer of MemDisks, each
// disk a label (or none), its space figures and a tree of entries. Failure
// injection makes a disk unreadable, refuse label writes or fail one operation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive.h"

namespace platform {

/// One directory entry. A directory's "." and ".." are made up when listed.
struct MemEntry {
  std::string name;                ///< as stored: "NAME.EXT", any bytes (damaged entries too)
  uint8_t attr = 0;                ///< kAttr* bits; kAttrDirectory makes it a directory
  uint16_t date = 0;               ///< packed
  uint16_t time = 0;               ///< packed
  std::string contents;            ///< a file's bytes
  std::optional<uint32_t> size;    ///< the size in the entry; unset: contents.size()
  std::vector<MemEntry> children;  ///< a directory's entries, in directory order
};

struct MemDisk {
  std::optional<std::string> label;  ///< exactly 11 bytes as stored; none: no label
  uint16_t sectorspercluster = 2;
  uint16_t bytespersector = 512;
  uint16_t totalclusters = 354;  ///< a 360K floppy
  uint16_t freeclusters = 300;
  std::vector<MemEntry> root;  ///< the root directory's entries
  bool readonly = false;       ///< label writes are refused
  bool unreadable = false;     ///< not a FAT disk: no space, no label, no entries, no file
};

/// A file entry; a directory entry holding children.
MemEntry memfile(std::string name, std::string contents, uint16_t date = 0x2821,
                 uint16_t time = 0x6000, uint8_t attr = kAttrArchive);
MemEntry memdir(std::string name, std::vector<MemEntry> children, uint8_t attr = kAttrDirectory);

class MemDrives : public Drives {
 public:
  /// The disks of each drive letter ('A'..'Z'), in changer order. A letter
  /// without an entry is no drive; an empty list is an empty drive.
  std::map<char, std::vector<MemDisk>> disks;
  /// Asked before each operation ("diskfree", "findfirst", "getlabel",
  /// "createlabel", "renamelabel", "open") with the path or drive; true fails it.
  std::function<bool(const std::string& op, const std::string& what)> fail;

  /// The disk now in the drive, or nullptr when the drive is empty or missing.
  MemDisk* current(char letter);
  /// How many disks of the changer have been counted as read.
  size_t taken(char letter) const;

  DiskFree diskfree(int drive) override;
  DiskFree diskfreetoadd(int drive) override;
  std::unique_ptr<Search> findfirst(std::string_view pattern, uint16_t attr,
                                    FindData& first) override;
  std::optional<std::string> getlabel(int drive) override;
  bool createlabel(int drive, std::string_view name11) override;
  bool renamelabel(int drive, std::string_view old11, std::string_view new11) override;
  std::unique_ptr<InStream> open(std::string_view dospath) override;

 private:
  bool failed(const std::string& op, const std::string& what);
  // The entries of a directory ("" or "\GAMES\ARCADE"); dir is set to its own
  // entry, nullptr for the root. nullptr when there is no such directory.
  std::vector<MemEntry>* lookup(MemDisk& d, std::string_view dirpath, MemEntry*& dir);
  std::map<char, size_t> position_;  // index of the disk in the drive
  std::map<char, bool> read_;        // the disk in the drive has been counted
};

}  // namespace platform
