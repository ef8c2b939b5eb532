// The narrow way a disk scan writes into the Catalogue: CatalogueSink, the
// walk's sink (scan/sink.h) for the A option. For one disk:
//   1. diskadd puts the new VolumeRecord in slot cat.nvolumes without counting
//      it, and sets cat.cursubdir to 0 (Root);
//   2. tavofl walks the disk into the sink in the order scan/sink.h gives:
//      file() appends a FileRecord of cat.cursubdir, member() one with the
//      member flag and the archive's index as container, subdir() a
//      SubdirRecord that becomes cat.cursubdir; lines go to the console;
//   3. diskadd counts the volume.
// Every index a record holds is below the counts when it is added, so the
// Catalogue is consistent after every call; nothing is ever inserted.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/console.h"
#include "scan/names.h"
#include "scan/sink.h"

namespace scan {

/// A file or member as the Catalogue stores it.
struct FoundFile {
  DosName name;         ///< name and extension
  uint16_t date = 0;    ///< packed
  uint16_t time = 0;    ///< packed
  uint32_t size = 0;    ///< bytes
  uint16_t volume = 0;  ///< volume index, with the member flag for a member
  uint16_t subdir = 0;  ///< subdirectory index, or a member's container index
};

/// Appends a FileRecord with its order entry (ok: at cat.nfiles - 1). A walk
/// never fills the last slot of the table (a loaded database may), so full
/// comes one file early.
Added addfile(const FoundFile& f);

/// Appends a SubdirRecord of the volume being read; name is its path without
/// the drive ("\GAMES\ARCADE"). Never fills the last slot either. On ok
/// cat.cursubdir is the new entry (at cat.nsubdirs - 1).
Added addsubdir(std::string_view name);

/// The file and subdirectory limits as the tables allow them.
uint16_t filelimit();
uint16_t subdirlimit();

/// Below this much core left a directory read stops after the file it added.
constexpr uint32_t kCoreFloor = 2048;

/// The A option's sink: the Catalogue, the heap model and the console.
class CatalogueSink : public ScanSink {
 public:
  explicit CatalogueSink(platform::Console& con) : con_(con) {}
  Added file(const Found& f, std::string_view path) override;
  Added member(const Found& f, const MemberFound& m) override;
  Added subdir(std::string_view path) override { return addsubdir(path); }
  void line(std::string_view text) override { con_.put(text); }
  bool hidden() override { return false; }
  bool archives() override;
  uint16_t filelimit() override { return scan::filelimit(); }
  uint16_t subdirlimit() override { return scan::subdirlimit(); }
  size_t memberroom() override;
  std::optional<platform::CoreBlock> block(uint32_t n) override {
    return platform::CoreBlock::make(n);
  }
  platform::CoreText text(std::string_view s, uint32_t size) override {
    return platform::CoreText::must(s, size);
  }
  bool lowcore() override { return platform::coreleft() < kCoreFloor; }

 private:
  platform::Console& con_;
  uint16_t container_ = 0;  // the index of the last plain file added
};

}  // namespace scan
