// The narrow way a disk scan writes into the Catalogue. For one disk the calls
// come in this order, and only in it:
//   1. diskadd puts the new VolumeRecord in slot cat.nvolumes without counting
//      it, and sets cat.cursubdir to 0 (Root);
//   2. tavofl, for each directory in pre-order (the root first):
//      a. FILEDIRX calls addfile() for each plain file in DOS's order; right
//         after an .ARC file, arcadd calls addfile() for each of its members,
//         with the archive's index as container, before the next plain file;
//      b. then, for each subdirectory in DOS's order, addsubdir(), which makes
//         it cat.cursubdir, and the walk of that subdirectory (back to a.);
//   3. diskadd counts the volume.
// Every index a record holds is below the counts when it is added, so the
// Catalogue is consistent after every call; nothing is ever inserted.
#pragma once

#include <cstdint>
#include <string_view>

#include "scan/names.h"

namespace scan {

/// A file or member as the scan found it.
struct FoundFile {
  DosName name;         ///< name and extension
  uint16_t date = 0;    ///< packed
  uint16_t time = 0;    ///< packed
  uint32_t size = 0;    ///< bytes
  uint16_t volume = 0;  ///< volume index, with the member flag for a member
  uint16_t subdir = 0;  ///< subdirectory index, or a member's container index
};

enum class Added {
  ok,      ///< appended at cat.nfiles - 1 (or cat.nsubdirs - 1)
  full,    ///< the limit is reached: nothing was stored
  nocore,  ///< the record could not be allocated: nothing was stored
};

/// Appends a FileRecord with its order entry. A walk never fills the last slot
/// of the table (a loaded database may), so full comes one file early.
Added addfile(const FoundFile& f);

/// Appends a SubdirRecord of the volume being read; name is its path without
/// the drive ("\GAMES\ARCADE"). Never fills the last slot either. On ok
/// cat.cursubdir is the new entry.
Added addsubdir(std::string_view name);

/// The file and subdirectory limits as the tables allow them.
uint16_t filelimit();
uint16_t subdirlimit();

/// Below this much core left a directory read stops after the file it added.
constexpr uint32_t kCoreFloor = 2048;

}  // namespace scan
