// The members of a SEA .ARC archive, catalogued as files of the disk right
// after the archive's own FileRecord. Only the headers are read.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.h"
#include "scan/sink.h"

namespace scan {

/// Adds the members of the archive name ("TOOLS.ARC") in the directory of
/// pattern ("A:\UTIL\*.*"), whose FileRecord is the last one added. 0: the
/// directory read goes on; 1: it stops (the reason is printed).
uint16_t arcadd(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                std::string_view name);

}  // namespace scan
