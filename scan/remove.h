// The R option: the prompt that removes disks from the Catalogue, each named
// by hand or by the label of the disk in the indexing drive (`diskdel` does the
// removing).
#pragma once

#include "dos/dos.h"

namespace scan {

/// Removes disks named by hand or by the label of the disk in the indexing
/// drive, until ENTER.
void removedisks(platform::Dos& dos);

}  // namespace scan
