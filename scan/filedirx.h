// Reading the disk in the indexing drive: `FILEDIRX` reads one directory (or
// the volume label) with one DOS search, `tavofl` walks a tree depth first.
// They write to a sink (scan/sink.h), which says the order of the calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/core.h"
#include "dos/dos.h"
#include "scan/sink.h"

namespace scan {

/// The names a directory search kept, in DOS's order. Its core is counted as
/// one block holding each name and its NUL and a final NUL (by the sink).
struct NameList {
  std::vector<std::string> names;  ///< "NAME.EXT"; a subdirectory's "." and ".." included
  platform::CoreBlock block;       ///< the core the names take
  uint32_t bytes = 0;              ///< the block's size
  uint32_t used = 0;               ///< bytes of it the names take
};

/// Reads the directory of pattern ("A:\GAMES\*.*") keeping the entries whose
/// attribute, read-only and archive (and hidden and system when the sink walks
/// them) aside, is attr: 0 for plain files, which go to the sink (and their
/// archives' members), or 10h for subdirectories. None when core ran out (the
/// message is said).
std::optional<NameList> FILEDIRX(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                                 uint16_t attr);

/// `FILEDIRX` with the volume-label attribute: the label of the drive named by
/// the first character of pattern, 11 bytes with their blanks, in its own
/// 12-byte block. None when the disk has no label, its label is damaged (said
/// so) or core ran out (said so).
std::optional<platform::CoreText> volumelabel(platform::Dos& dos, std::string_view pattern);

/// The label exactly as stored on the disk, damaged or not, for rewriting it.
std::optional<std::string> rawlabel(platform::Dos& dos, std::string_view pattern);

/// Walks the tree under path ("A:\", "A:\GAMES\") into sink.
void tavofl(platform::Drives& drives, ScanSink& sink, const std::string& path);
/// The A option's walk: into the Catalogue, its lines on the console.
void tavofl(platform::Dos& dos, const std::string& path);

/// 1 (A) .. 26 (Z) for the first character of a path; 0 when it is no letter.
int drivenumber(std::string_view path);

}  // namespace scan
