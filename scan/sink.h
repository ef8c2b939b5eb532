// What the walk of a disk (tavofl, FILEDIRX and the archive readers) writes
// to: its records and its lines, and the working memory it takes. The
// Catalogue (scan/append.h) and the shelf each implement it, so both take the
// same walk. For one disk, tavofl(drives, sink, "A:\") calls, in this order
// and only in it:
//   1. for each directory in pre-order, the root first (whose record the
//      consumer makes before the walk):
//      a. file() for each plain file in DOS's order; right after a file that
//         is an archive, when archives() is true, member() for each of its
//         members in the archive's order, all belonging to that file, before
//         the next file();
//      b. then, for each subdirectory in DOS's order, subdir(), which makes
//         it the directory the following file() calls go to, and the walk of
//         that subdirectory (back to a.);
//   2. line() between any two of those calls: a message for the screen.
// block() and text() come whenever the walk takes working memory, lowcore()
// after each file and member. Every reference and view handed to a call lives
// only for that call.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/core.h"
#include "scan/names.h"

namespace scan {

/// A file or member as the walk found it.
struct Found {
  DosName name;       ///< name and extension (a member's as dornavik names it)
  uint16_t date = 0;  ///< packed
  uint16_t time = 0;  ///< packed
  uint32_t size = 0;  ///< bytes, 4 GB and more kept as FFFFFFFFh
  uint8_t attr = 0;   ///< the directory entry's attribute byte; 0 for a member
};

/// How a member's bytes lie in its archive, when the reader knows it.
struct Packing {
  enum class Method : uint8_t { stored, deflated, other };
  Method method = Method::other;
  uint64_t offset = 0;     ///< where the packed bytes start in the archive (see zipheader)
  bool zipheader = false;  ///< offset names the member's ZIP local header, which they follow
  uint64_t packed = 0;     ///< how many there are
  uint32_t crc = 0;        ///< the CRC the archive stores for the unpacked bytes
  bool crc16 = false;      ///< that CRC is a CRC-16 (ARC, LZH), not a CRC-32
};

/// One member as its archive's header gives it.
struct MemberFound {
  std::string_view path;           ///< the name as the archive stores it ("docs/readme.txt")
  std::optional<Packing> packing;  ///< none when the reader does not say
};

enum class Added {
  ok,      ///< stored
  full,    ///< the limit is reached: nothing was stored
  nocore,  ///< the record could not be allocated: nothing was stored
};

class ScanSink {
 public:
  virtual ~ScanSink() = default;

  /// A plain file of the current directory; path is its DOS path ("A:\UTIL\X.ARC").
  virtual Added file(const Found& f, std::string_view path) = 0;
  /// A member of the file last given to file().
  virtual Added member(const Found& f, const MemberFound& m) = 0;
  /// A subdirectory of the disk, its path without the drive ("\GAMES\ARCADE");
  /// on ok it is the current directory.
  virtual Added subdir(std::string_view path) = 0;
  /// One piece of screen text, lines ended by "\n".
  virtual void line(std::string_view text) = 0;

  /// Whether hidden and system files and directories are walked too.
  virtual bool hidden() = 0;
  /// Whether the members of archives are read.
  virtual bool archives() = 0;
  /// The limits the walk's messages name, and how many members still fit.
  virtual uint16_t filelimit() = 0;
  virtual uint16_t subdirlimit() = 0;
  virtual size_t memberroom() = 0;

  /// Working memory of n bytes for the walk (a name list, a path buffer);
  /// none when there is not that much. The block may hold nothing: it only
  /// counts where memory is counted.
  virtual std::optional<platform::CoreBlock> block(uint32_t n) = 0;
  /// A text kept while an archive is read, in a block of size bytes (the
  /// program ends with "ALLOC" when that cannot be had).
  virtual platform::CoreText text(std::string_view s, uint32_t size) = 0;
  /// True when memory is so short that a directory read stops after this file.
  virtual bool lowcore() = 0;

  /// printf into line().
  void say(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

/// A sink without the DOS program's limits and memory: archives read, no
/// limit ever met, no working memory counted.
class UnlimitedSink : public ScanSink {
 public:
  bool archives() override { return true; }
  uint16_t filelimit() override { return UINT16_MAX; }
  uint16_t subdirlimit() override { return UINT16_MAX; }
  size_t memberroom() override { return SIZE_MAX; }
  std::optional<platform::CoreBlock> block(uint32_t) override { return platform::CoreBlock(); }
  platform::CoreText text(std::string_view, uint32_t) override { return platform::CoreText(); }
  bool lowcore() override { return false; }
};

}  // namespace scan
