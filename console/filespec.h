// File specs: the wildcard match every pattern comparison uses (`wildmatch`) and
// the reader of a typed file spec (`fnparse`), shared by the selection dialog, the
// comment editor, the scan (COMMAND.COM) and the configuration's exception list.
#pragma once

#include <string>
#include <string_view>

#include "console/conio.h"
#include "dos/console.h"
#include "dos/core.h"

namespace console {

/// 1 when name matches pattern, else 0; a null pattern or name never matches.
/// "*" accepts any rest of the name; "?" any one character (or the end);
/// letters compare without regard to case.
int wildmatch(const char* pattern, const char* name);

/// A file spec split into its name and extension patterns.
struct FileSpec {
  std::string name;  ///< up to the first ".", at most 8 characters, ending at a "*"
  std::string ext;   ///< after the first ".", at most 3, ending at a "*"; empty without a "."
};
FileSpec splitspec(std::string_view typed);
/// True when the name and extension of "NAME.EXT" match spec's, as wildmatch.
bool specmatch(const FileSpec& spec, std::string_view dotname);

/// Reads a file spec (at most 12 characters, upper case) and stores its name
/// pattern (9-byte block) and extension pattern (4-byte block, empty without a
/// "."). done when patterns were stored; abandoned on an empty reply or when
/// core ran out, and then name and ext keep what they held.
Outcome fnparse(platform::Console& con, platform::CoreText& name, platform::CoreText& ext);

}  // namespace console
