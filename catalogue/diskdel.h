// Taking one volume out of the Catalogue with its subdirectories and files
// (`diskdel`), and the R option's prompt around it.
#pragma once

#include <string_view>

#include "platform/dos.h"

namespace catalogue {

/// Removes the first volume named name11 (11 bytes, compared byte for byte),
/// closing every gap and renumbering every index; prints "Volume %s %s\n" with
/// verb ("deleted", "replaced"). 1 when one was removed, 0 when none matched.
/// The sort order is reset; nothing is allocated.
int diskdel(platform::Console& con, std::string_view name11, const char* verb);

/// The R option: removes disks named by hand or by the label of the disk in
/// the indexing drive, until ENTER.
void removedisks(platform::Dos& dos);

}  // namespace catalogue
