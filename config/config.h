// The Config: every setting that outlives a run, with its defaults, and the
// configuration file (`getconf`, `putconf`), the start-up and the dialog
// (`setconf`, `setdrive`). There is one Config, `cfg`, alive for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "dos/core.h"
#include "dos/dos.h"

namespace config {

/// One exception-list entry: wildcard patterns for the name and the extension.
struct Exception {
  platform::CoreText name;  ///< up to 8 characters, in 9 bytes
  platform::CoreText ext;   ///< up to 3 characters, in 4 bytes; empty: no extension
};

struct Config {
  uint16_t maxfiles = 0;    ///< entries of the files and order arrays
  uint16_t maxdisks = 0;    ///< entries of the volumes array
  uint16_t maxsubdirs = 0;  ///< entries of the subdirectory arrays
  int expert = 0;           ///< 1: the main menu is not shown
  uint16_t width = 80;      ///< printer columns
  uint16_t pagelen = 66;    ///< lines per listing page
  int bak = 1;              ///< saving keeps the old database as .BAK
  int oneline = 1;          ///< comment and category on the file's line when they fit
  int pause = 0;            ///< no form feeds; printer pages wait for a key
  int prsize = 1, prdate = 1, prtime = 1, prsecs = 1;  ///< listing columns
  int prvolume = 1, prsubdir = 1, prcomment = 1, prcategory = 1;
  int prarcname = 1;                  ///< show the .ARC file of a member
  std::string root = "A:\\";          ///< indexing root path, at most 3 characters
  std::string wild = "A:\\*.*";       ///< indexing wildcard path, at most 6 characters
  std::vector<Exception> exceptions;  ///< at most 10
  int arc = 0;                        ///< catalogue the members of .ARC files
  std::string cnfname;                ///< default name for getconf and putconf
  platform::CoreBlock cnfblock;       ///< the heap block that name occupies (none for TAVOCNF's)
};

constexpr int kMaxExceptions = 10;

/// The three maxima; those in force when a dialog starts decide whether the
/// Catalogue's arrays must be rebuilt at its end.
using Maxima = catalogue::Maxima;

/// The Config.
extern Config cfg;

/// What setconf does: the start-up (defaults, the file or the dialog, the
/// arrays), or the O option's dialog.
enum class ConfMode { startup = 0, dialog = 1 };

void setconf(platform::Dos& dos, ConfMode mode);
/// The I option: the indexing drive.
void setdrive(platform::Console& con);
/// Reads a configuration file into cfg and the predefined categories.
/// 1 when the whole file was read, else 0.
int getconf(platform::Dos& dos, const std::string& name);
/// Writes cfg and the predefined categories to a configuration file. The old
/// file, if any, stays as it was unless the whole new one was written.
void putconf(platform::Dos& dos, const std::string& name);

/// Every field but the file name to its default; the maxima by the core left.
void setdefaults();
/// The maxima cfg holds now.
Maxima maxima();
/// Rebuilds the Catalogue's arrays when the maxima differ from entry, asking
/// first when disks are in core (No puts the entry maxima back).
void applymaxima(platform::Dos& dos, const Maxima& entry);
/// The dialog of the O option, ending in applymaxima against entry and the
/// save question.
void dialog(platform::Dos& dos, const Maxima& entry);

}  // namespace config
