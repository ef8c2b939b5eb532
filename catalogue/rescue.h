// The rescue database: when input ends with unsaved changes, the Catalogue is
// written to a new file beside the remembered database, never over any file.
#pragma once

#include <optional>
#include <string>

#include "dos/dos.h"

namespace catalogue {

/// Writes the Catalogue to NAME.RES (or NAME.R01 .. NAME.R99 when that exists)
/// beside the remembered database name, or in the current directory when that
/// place cannot be written. Prints nothing; returns the name written, or none.
std::optional<std::string> rescue(platform::Dos& dos);

}  // namespace catalogue
