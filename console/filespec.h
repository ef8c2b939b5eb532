// File specs: the wildcard match every pattern comparison uses (`wildmatch`) and
// the reader of a typed file spec (`fnparse`), shared by the selection dialog, the
// comment editor, the scan (COMMAND.COM) and the configuration's exception list.
#pragma once

#include "console/conio.h"
#include "dos/console.h"
#include "dos/core.h"

namespace console {

/// 1 when name matches pattern, else 0; a null pattern or name never matches.
/// "*" accepts any rest of the name; "?" any one character (or the end);
/// letters compare without regard to case.
int wildmatch(const char* pattern, const char* name);

/// Reads a file spec (at most 12 characters, upper case) and stores its name
/// pattern (9-byte block) and extension pattern (4-byte block, empty without a
/// "."). done when patterns were stored; abandoned on an empty reply or when
/// core ran out, and then name and ext keep what they held.
Outcome fnparse(platform::Console& con, platform::CoreText& name, platform::CoreText& ext);

}  // namespace console
