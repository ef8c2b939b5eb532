// dornavik-merge: two database files into a third. Records are streamed one at
// a time; the second input's volume, subdirectory and container indices are
// renumbered to follow the first's. Only the volume names are held in memory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "catalogue/dbformat.h"
#include "dos/dos.h"

namespace merge {

/// The counts of one input's header.
using catalogue::Counts;

enum class Header { ok, readerror, notdatabase, release1 };

/// Reads the magic line, the version line and the counts.
Header readheader(platform::BufIn& in, Counts& c);

enum class Copy { ok, readerror, writeerror };

/// A volume name as kept for the duplicate check: 11 characters and a NUL.
using VolumeName = std::array<char, 12>;

/// Writes the merged header, then the volumes, subdirectories and files of a
/// (counts ca) and b (counts cb) with b's indices renumbered, reporting
/// duplicate volume names on con. A record whose index points outside its own
/// input is a read error: nothing written ever points nowhere. names must hold
/// ca.disks + cb.disks entries.
Copy copy(platform::BufIn& a, const Counts& ca, platform::BufIn& b, const Counts& cb,
          platform::BufOut& out, platform::Console& con, std::vector<VolumeName>& names);

/// The whole program: banner, the three names, the copy, "** Done **". Fatal
/// errors end it through platform::fatalstop (exit status 255). Returns the
/// exit status: 0 when done, 1 after a read or write error.
int run(platform::Dos& dos);

}  // namespace merge
