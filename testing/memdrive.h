// In-memory drives for tests: each letter holds a disk changer of MemDisks, each
// disk a label (or none), its space figures and a tree of entries. A MemDisk is
// read through the same Disk interface as images and folders, so the DOS search
// and label rules of DosDrives apply to it unchanged. Failure injection wraps
// the disk: it can be unreadable, refuse label writes or fail one operation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/drive.h"
#include "media/disk.h"

namespace platform {

/// One directory entry. A directory's "." and ".." are made up when listed.
struct MemEntry {
  std::string name;                ///< "NAME.EXT" as stored: up to 8 and 3 bytes, any bytes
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

/// The disk d as a medium. d must outlive the result.
std::unique_ptr<Disk> memdisk(MemDisk& d);

/// A disk whose operations fail on demand: fail is asked before each one
/// ("diskfree", "findfirst", "getlabel", "createlabel", "renamelabel", "open")
/// with what it is about (the directory searched, "A:\UTIL\"; the file
/// opened, "A:\UTIL\TOOLS.ARC"; else the drive letter); true fails it as an
/// unreadable medium would.
std::unique_ptr<Disk> faultydisk(
    std::unique_ptr<Disk> inner, char letter,
    std::function<bool(const std::string& op, const std::string& what)> fail);

class MemDrives : public DosDrives {
 public:
  /// The disks of each drive letter ('A'..'Z'), in changer order. A letter
  /// without an entry is no drive; an empty list is an empty drive.
  std::map<char, std::vector<MemDisk>> disks;
  /// Asked before each operation with the operation and what it is about; true
  /// fails it (see faultydisk).
  std::function<bool(const std::string& op, const std::string& what)> fail;

  /// The disk now in the drive, or nullptr when the drive is empty or missing.
  MemDisk* current(char letter);
  /// How many disks of the changer have been counted as read.
  size_t taken(char letter) const;

  DiskFree diskfreetoadd(int drive, AddTurn* turn = nullptr) override;
  /// A changer of several disks puts in the first with that label, unless the
  /// disk in the drive has it; the A option's next disk stays as it was.
  bool putin(int drive, std::string_view label11) override;

 protected:
  Disk* ready(int drive) override;
  std::string where(int drive) override;

 private:
  std::map<char, size_t> position_;  // index of the disk in the drive
  std::map<char, bool> read_;        // the disk in the drive has been counted
  std::map<char, size_t> inplace_;   // a disk put in by label, in place of the A option's
  std::unique_ptr<Disk> medium_;     // the disk last made ready
};

}  // namespace platform
