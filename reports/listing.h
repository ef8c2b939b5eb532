// Listing outputs. "CON:" (the screen), "PRN:" (the printer) and files are all
// one OutStream in DOS text mode: every "\n" goes out as "\r\n", except on the
// screen, where the terminal ends lines itself. A listing file replaces the old
// one only when it is closed without a failure; the caller owns the stream.
#pragma once

#include <memory>
#include <string_view>

#include "dos/dos.h"
#include "dos/files.h"

namespace platform {

/// Opens the output of a listing by name: "CON:" and "PRN:" (in any case) are
/// the devices, any other name a file typed in DOS form. nullptr when it
/// cannot be opened.
std::unique_ptr<OutStream> openlisting(Dos& dos, std::string_view name);

}  // namespace platform
