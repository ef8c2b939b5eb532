// The database file: W saves the whole Catalogue with `putqel`, G replaces it
// with the file's contents with `getqel`; both share the remembered name. The
// layout is written up in docs/database-format.md.
#pragma once

#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "dos/dos.h"
#include "dos/textio.h"

namespace catalogue {

using platform::BufIn;
using platform::BufOut;

/// The remembered database name: none until the first W or G, then the
/// completed name last used, whether or not that save or load succeeded.
extern std::optional<std::string> dbname;
/// What the first W or G remembers: TAVODIR when set, else "DORNAVIK.DIR".
std::string defaultdbname();

/// The W option: asks for a name, keeps the old file as .BAK (when bak is 1) or
/// asks to overwrite it, writes the Catalogue. Clears the unsaved-changes flag on
/// success.
void putqel(platform::Dos& dos, int bak);
/// The G option: asks for a name and replaces the Catalogue with the file, which
/// may hold no more than max allows (nor the arrays room for). After a failure the
/// Catalogue is empty (Root only); every index of a loaded one is valid.
void getqel(platform::Dos& dos, const Maxima& max);

/// Writes the Catalogue in the database layout; false at the first failed write
/// (the bytes still buffered in out are not flushed).
bool writecat(BufOut& out);
/// True when every index in the Catalogue points at a record that exists.
bool validcat();

}  // namespace catalogue
