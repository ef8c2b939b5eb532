// The Catalogue: every disk (volume), subdirectory and file of the database, in
// memory. There is one, `cat`. It owns every record and string referenced below
// its counts; records point at each other by index only. Records live until
// `diskdel` or `freecat` releases them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/core.h"

namespace platform {
class Console;
}

namespace catalogue {

/// Bit 15 of a file's volume index: the file is a member of an .ARC file.
constexpr uint16_t kMemberFlag = 0x8000;
constexpr uint16_t kVolumeMask = 0x7FFF;
/// No maximum may be set above this.
constexpr uint16_t kMaxLimit = 16379;

/// Bytes a record takes on the DOS heap (its fields, pointers 4 bytes).
constexpr uint32_t kVolumeRecordSize = 19;
constexpr uint32_t kFileRecordSize = 33;

struct VolumeRecord {
  platform::CoreBlock block;  ///< the record's own allocation
  platform::CoreText name;    ///< exactly 11 characters, blank-filled, in 12 bytes
  uint32_t total = 0;         ///< capacity in bytes when the disk was added
  uint32_t free = 0;          ///< free bytes at that time
  uint16_t files = 0;         ///< FileRecords added with this disk, members included
  uint16_t subdirs = 0;       ///< SubdirRecords added with this disk
  uint16_t indexed = 0;       ///< start-up date of the run that added it, packed
  char bootable = 'N';        ///< 'Y' when COMMAND.COM was among its files
};

struct FileRecord {
  platform::CoreBlock block;     ///< the record's own allocation
  char name[9] = {};             ///< before the first ".", NUL-filled
  char ext[4] = {};              ///< after the first ".", NUL-filled
  uint16_t date = 0;             ///< packed last-write date
  uint16_t time = 0;             ///< packed last-write time
  uint32_t size = 0;             ///< bytes
  uint16_t volume = 0;           ///< volume index; bit 15 the member flag
  uint16_t subdir = 0;           ///< subdirectory, or a member's container
  platform::MaybeText comment;   ///< none when there is no comment
  platform::MaybeText category;  ///< none when there is no category

  bool member() const { return volume & kMemberFlag; }
  uint16_t vol() const { return volume & kVolumeMask; }

  // Records come and go by the thousand in a load: from a free list, not malloc.
  static void* operator new(size_t n);
  static void operator delete(void* p, size_t n) noexcept;
};

/// The three maxima the configuration sets for the Catalogue's arrays.
struct Maxima {
  uint16_t files = 0;    ///< maximum files
  uint16_t disks = 0;    ///< maximum disks
  uint16_t subdirs = 0;  ///< maximum subdirectories
};

/// An array of a fixed size whose entries are made the first time they are
/// reached: one sized to a maximum costs no memory for the entries never used
/// (its room is reserved, so an entry never moves). Reading one not yet made
/// gives an empty entry.
template <class T>
class Table {
 public:
  /// n empty entries.
  void assign(size_t n) {
    made_ = std::vector<T>();
    made_.reserve(n);
    size_ = n;
  }
  void clear() {
    made_.clear();
    size_ = 0;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) {
    if (i >= made_.size()) made_.resize(i + 1);
    return made_[i];
  }
  const T& operator[](size_t i) const { return i < made_.size() ? made_[i] : kEmpty; }

 private:
  static inline const T kEmpty{};
  std::vector<T> made_;
  size_t size_ = 0;
};

/// A SubdirRecord is the entry of the same index in subdirnames and subdirvolumes.
struct Catalogue {
  uint16_t nvolumes = 0;                           ///< VolumeRecords in use
  uint16_t nsubdirs = 0;                           ///< SubdirRecords in use, Root included
  uint16_t nfiles = 0;                             ///< FileRecords in use
  Table<std::unique_ptr<VolumeRecord>> volumes;    ///< maximum-disks entries
  Table<platform::MaybeText> subdirnames;          ///< "\GAMES\ARCADE"; "Root" at 0
  Table<uint16_t> subdirvolumes;                   ///< volume index of each
  std::vector<std::unique_ptr<FileRecord>> files;  ///< maximum-files entries
  std::vector<uint16_t> order;                     ///< the current sort order
  uint16_t cursubdir = 0;  ///< walk state: the subdirectory whose files are read
  int unsaved = 0;         ///< 1 when the Catalogue differs from the file last saved or read
  std::vector<platform::CoreBlock> arrays;  ///< the core the five arrays take
};

/// The Catalogue. Never destroyed: its records go with the process.
extern Catalogue& cat;

/// Allocates the five arrays for the maxima, empty, with Root at entry 0 and a
/// subdirectory count of 1. Ends the program with the configuration routine's
/// fatal message when core is short. The Catalogue must be empty.
void allocarrays(uint16_t maxfiles, uint16_t maxdisks, uint16_t maxsubdirs);
/// Releases the arrays (after `freecat`).
void releasearrays();
/// Makes entry 0 the Root entry and the subdirectory count 1.
void makeroot();
/// `freecat`: empties the Catalogue (Root included), printing its notice.
void freecat(platform::Console& con);

/// A new FileRecord counted on the heap, or nullptr when core is short.
std::unique_ptr<FileRecord> newfile();
/// A new VolumeRecord with its 12-byte name buffer, or nullptr when core is short.
std::unique_ptr<VolumeRecord> newvolume(std::string_view name11);

/// The index of the first volume named name11 (compared byte for byte), or -1.
int findvolume(std::string_view name11);

/// The volume names hashed, for a run of lookups while volumes are only added
/// at the end (the A option): find answers as findvolume does, taking in the
/// volumes counted since the last call. Anything else that changes the
/// volumes (a removal, a rename) must be followed by rebuild().
class VolumeNames {
 public:
  VolumeNames() { rebuild(); }
  void rebuild();
  int find(std::string_view name11);

 private:
  void grow();
  std::vector<uint16_t> slots_;  ///< a volume index + 1, 0 for an empty slot
  uint16_t covered_ = 0;         ///< volumes 0 .. covered_ - 1 are in slots_
};

/// The volume of a file and the directory a file (or its .ARC file) is in.
inline VolumeRecord& volumeof(const FileRecord& f) {
  return *cat.volumes[f.vol()];
}
const platform::CoreText& dirof(const FileRecord& f);
/// The archive that holds a member, as it is named on the disk: "TOOLS.ZIP".
std::string containername(const FileRecord& member);

}  // namespace catalogue
