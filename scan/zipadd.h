// The members of ZIP and LZH archives (scan/archive.h reads them) added to
// the Catalogue: only headers are read, and for a ZIP its central directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/dos.h"
#include "dos/files.h"
#include "scan/members.h"
#include "scan/sink.h"

namespace scan {

/// Adds the members of the ZIP (zipadd) or LZH/LHA (lzhadd) archive name in
/// the directory of pattern, whose FileRecord is the last one added. Damage
/// ends only the archive: 0, the directory goes on; 1 only at the file limit
/// or when memory runs out (the reason is printed).
uint16_t zipadd(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                std::string_view name);
uint16_t lzhadd(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                std::string_view name);

/// Where the data of the ZIP member whose local header starts at header
/// begin (after its name and extra field); none when no local header is there.
std::optional<uint64_t> zipdata(platform::InStream& in, uint64_t header);

/// The member headers of a ZIP or LZH archive in in; the reading behind both.
MemberList zipmembers(platform::InStream& in, size_t room);
MemberList lzhmembers(platform::InStream& in, size_t room);

}  // namespace scan
