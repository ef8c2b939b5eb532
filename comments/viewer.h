// The editor's PF9: the file viewer, which checks that the catalogued disk is in
// the indexing drive and shows the file's text nine lines at a time in the window
// of rows 15 to 23. It leaves rows 15 to 24 for its caller to redraw.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace comments {

/// Shows the file of this index from the disk in the indexing drive, until F10
/// (or a key after a refusal). Opens, reads and releases everything itself.
void viewfile(platform::Dos& dos, uint16_t index);

}  // namespace comments
