// Taking one volume out of the Catalogue with its subdirectories and files
// (`diskdel`). The R option's prompt around it is scan/remove.h.
#pragma once

#include <string_view>

#include "dos/dos.h"

namespace catalogue {

/// Removes the first volume named name11 (11 bytes, compared byte for byte),
/// closing every gap and renumbering every index; prints "Volume %s %s\n" with
/// verb ("deleted", "replaced"). 1 when one was removed, 0 when none matched.
/// The sort order is reset; nothing is allocated.
int diskdel(platform::Console& con, std::string_view name11, const char* verb);

}  // namespace catalogue
