// What the listings share: the output target dialog, the printer-ready pause,
// the break check, the end of a listing, the month names of the page headers
// and printing into a listing stream. A Target owns its typed file name while
// the listing runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/core.h"
#include "dos/dos.h"
#include "dos/files.h"

namespace reports {

struct Target {
  char letter = 0;                          ///< 'P', 'S' or 'D'
  std::string name;                         ///< "PRN:", "CON:" or the typed file name
  std::optional<platform::CoreText> typed;  ///< the file name's own buffer (D only)
};

/// Reads the P/S/D key after the caller's prompt, then for D the file name
/// and the overwrite question. keyline: print "\n" right after the key. None
/// when the key or the name was refused ("What?") or the user kept the file.
std::optional<Target> asktarget(platform::Dos& dos, bool keyline);

/// "Ready printer, hit any key... ", a key, and the line cleared.
void readyprinter(platform::Console& con);

/// Polls for a break; once one was typed, asks "Abort printing (Y/N)? " with
/// the yesno default def. True when the listing is to stop; on No the break is
/// forgotten.
bool abortasked(platform::Console& con, int def);

/// While out waits for a printer that takes no more, a break typed ends the
/// wait: the listing goes on to its next entry, where the break is asked about.
void watchbreak(platform::Console& con, platform::OutStream& out);

/// Closes a finished listing (ok: no write failed): "Output error (full
/// disk?)" on a failed write, the spooler's own failure when it failed, else for the screen the key
/// to return to the menu. A break while the end waits for the printer, or one
/// typed after the last entry's question, is asked about with the listing's own
/// default (abortdefault, as for abortasked()); after a Yes the end waits no more.
void endlisting(platform::Console& con, platform::OutStream& out, bool ok, char letter,
                int abortdefault);

/// "January" .. "December"; "illegal month" outside 1..12.
const char* monthname(int month);

/// printf into a listing; false once the output has failed.
bool lprint(platform::OutStream& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace reports
