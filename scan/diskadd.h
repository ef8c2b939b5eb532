// The A option: disks read one after another from the indexing drive into the
// Catalogue, each named by its label (written or typed when it has none). A
// disk already catalogued replaces its old volume, whose comments and
// categories go over to the same files of the new reading.
#pragma once

#include "dos/dos.h"

namespace scan {

/// The A option; returns to the menu when the user is done, a limit is reached
/// or a step fails.
void diskadd(platform::Dos& dos);

/// Gives the comments and categories of the old volume's files (those below
/// firstnew) to the matching files from firstnew on. False when a copy could
/// not be allocated; the copies made so far stay.
bool carryover(uint16_t oldvolume, uint16_t firstnew);

/// True when a file named name.ext is COMMAND.COM, letters in any case.
bool iscommandcom(const char* name, const char* ext);

}  // namespace scan
