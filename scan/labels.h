// Writing volume labels: `putlabel` asks for a name and renames or creates the
// label of the disk in the indexing drive; `labeldisk` is the L option.
#pragma once

#include <optional>
#include <string_view>

#include "dos/core.h"
#include "dos/dos.h"

namespace scan {

/// Asks "Enter desired volume name: " and writes it as the label of the drive
/// of root ("A:\"). The new 11-character name in a 12-byte block, or none when
/// the line was empty or the drive refused (the message is printed).
std::optional<platform::CoreText> putlabel(platform::Dos& dos, std::string_view root);

/// The L option: shows the current label and calls putlabel. The Catalogue is
/// not touched.
void labeldisk(platform::Dos& dos);

}  // namespace scan
