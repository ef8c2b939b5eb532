// The members of an ARJ archive, read from its main and local headers; the
// members' data are skipped, never read.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.h"
#include "dos/files.h"
#include "scan/members.h"
#include "scan/sink.h"

namespace scan {

/// Adds the members of the ARJ archive name in the directory of pattern, whose
/// FileRecord is the last one added. Damage ends only the archive: 0, the
/// directory goes on; 1 only at the file limit or when memory runs out.
uint16_t arjadd(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                std::string_view name);

/// The member headers of the ARJ archive in in.
MemberList arjmembers(platform::InStream& in, size_t room);

}  // namespace scan
