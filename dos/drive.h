// What is in drive A: to Z:, answered the way MS-DOS 2 answered: free space
// (function 36h), directory search (4Eh/4Fh), the volume label (extended FCB
// 11h, 16h, 17h) and reading files by DOS path. The scanning code never knows
// whether an image, a device or a host directory is behind the letter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/files.h"

namespace platform {

/// Directory entry attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04, kAttrLabel = 0x08,
                  kAttrDirectory = 0x10, kAttrArchive = 0x20;

/// The answer of function 36h. sectorspercluster 0xFFFF: no such drive.
struct DiskFree {
  uint16_t sectorspercluster = 0xFFFF;  ///< AX
  uint16_t freeclusters = 0;            ///< BX
  uint16_t bytespersector = 0;          ///< CX
  uint16_t totalclusters = 0;           ///< DX
};

/// The fields of the disk transfer area that find first/next fill.
struct FindData {
  uint8_t attribute = 0;  ///< offset 21
  uint16_t time = 0;      ///< offset 22, packed
  uint16_t date = 0;      ///< offset 24, packed
  uint32_t size = 0;      ///< offset 26
  char name[13] = {};     ///< offset 30: NAME.EXT, NUL-terminated
};

/// One open find first / find next.
class Search {
 public:
  virtual ~Search() = default;
  /// Find next (4Fh): fills d and returns true, or false at the end.
  virtual bool next(FindData& d) = 0;
};

/// What the A option's free-space call found beside the answer of 36h.
enum class AddTurn {
  disk,  ///< a disk is in the drive, or the drive failed (the answer says which)
  skip,  ///< a changer's file that is no disk, said so: the next one comes at the next call
  done,  ///< every disk of a changer has been read, said so: nothing more to add
};

class Drives {
 public:
  virtual ~Drives() = default;
  /// Function 36h for drive 1 (A) .. 26 (Z).
  virtual DiskFree diskfree(int drive) = 0;
  /// The A option's free-space call, the one that counts a disk as read: on a
  /// disk changer it first takes out a disk already read and puts in the next.
  /// A changer's end and its files that are no disks are told through warn,
  /// without a Retry question, and set *turn.
  virtual DiskFree diskfreetoadd(int drive, AddTurn* turn = nullptr) = 0;
  /// Asked by label, a changer puts in the first of its images whose label is
  /// label11, unless the disk in the drive has it. True when a disk with that
  /// label is in the drive now; false for a drive that is no changer.
  virtual bool putin(int /*drive*/, std::string_view /*label11*/) { return false; }
  /// Find first (4Eh) on a pattern such as "A:\GAMES\*.*" with DOS's attribute
  /// rules (hidden, system and directory entries only when asked for). Returns
  /// the search with `first` filled, or nullptr when nothing matched.
  virtual std::unique_ptr<Search> findfirst(std::string_view pattern, uint16_t attr,
                                            FindData& first) = 0;
  /// The volume label as stored, exactly 11 bytes; none when the disk has none.
  virtual std::optional<std::string> getlabel(int drive) = 0;
  /// Function 16h: writes a new label (11 bytes), stamped with the current time.
  virtual bool createlabel(int drive, std::string_view name11) = 0;
  /// Function 17h: renames the label old11 to new11.
  virtual bool renamelabel(int drive, std::string_view old11, std::string_view new11) = 0;
  /// Opens a file by DOS path, "A:\UTIL\TOOLS.ARC"; nullptr when it cannot.
  virtual std::unique_ptr<InStream> open(std::string_view dospath) = 0;
  /// The host directory in the drive when it holds one (typed names X:... are
  /// then read and written there); none for images, devices and fakes.
  virtual std::optional<std::string> hostdir(int /*drive*/) { return std::nullopt; }

  /// Asked when a drive cannot be read: shows the problem (one line naming the
  /// drive, what is mapped to it and why) and asks "Retry (Y/N)? "; true to try
  /// again. Unset: never retry (the line then goes to warn).
  std::function<bool(const std::string& problem)> askretry;
  /// Tells the user what was wrong with a damaged medium or why a label could
  /// not be written. Both texts hold names from the disk: show them through shown().
  std::function<void(const std::string& problem)> warn;
};

}  // namespace platform
