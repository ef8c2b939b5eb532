// The members of ZIP and LZH archives (scan/archive.h reads them) added to
// the Catalogue: only headers are read, and for a ZIP its central directory.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.h"
#include "dos/files.h"
#include "scan/members.h"

namespace scan {

/// Adds the members of the ZIP (zipadd) or LZH/LHA (lzhadd) archive name in
/// the directory of pattern, whose FileRecord is the last one added. Damage
/// ends only the archive: 0, the directory goes on; 1 only at the file limit
/// or when memory runs out (the reason is printed).
uint16_t zipadd(platform::Dos& dos, std::string_view pattern, std::string_view name);
uint16_t lzhadd(platform::Dos& dos, std::string_view pattern, std::string_view name);

/// The member headers of a ZIP or LZH archive in in; the reading behind both.
MemberList zipmembers(platform::InStream& in, size_t room);
MemberList lzhmembers(platform::InStream& in, size_t room);

}  // namespace scan
