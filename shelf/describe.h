// The descriptions disks carry: DESCRIPT.ION ("NAME text" or "\"NAME\" text")
// and FILES.BBS ("NAME text", continued on lines that begin with a blank or
// "|") for the files of their directory, FILE_ID.DIZ in the root for the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shelf/disk.h"

namespace shelf {

/// A description file met on the disk, with its bytes (as far as they were kept).
struct DescriptionFile {
  uint32_t file;     ///< its index in DiskRow::files
  uint32_t dir;      ///< its directory
  std::string name;  ///< "DESCRIPT.ION", "FILES.BBS" or "FILE_ID.DIZ"
  std::string bytes;
};

/// The text of a description file as stored: UTF-8, lines ended by "\n",
/// trailing blank lines and spaces cut.
std::string description(const std::string& bytes);

/// Gives the files of row their descriptions from the files met; a file
/// DESCRIPT.ION describes keeps that over FILES.BBS.
void describe(DiskRow& row, const std::vector<DescriptionFile>& found);

}  // namespace shelf
