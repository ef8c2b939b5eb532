// The main menu's options: which key runs what, and which need disks or files.
// The bodies of D, N, Q and X live in menu.cc; the rest belong to their subsystems.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace shell {

enum class Guard { kNone, kFiles, kDisks };

struct Option {
  uint8_t key;                     ///< the masked option letter
  Guard guard;                     ///< refused on an empty Catalogue
  void (*action)(platform::Dos&);  ///< the operation; Q is handled by the loop
};

/// The option of a masked key, or nullptr for "What?".
const Option* findoption(uint8_t key);

/// Runs one masked menu key. False when the user quits.
bool menuoption(platform::Dos& dos, uint8_t key);
/// The menu loop, until Q.
void menu(platform::Dos& dos);

/// D, N and Q.
void statistics(platform::Console& con);
void renamedisk(platform::Console& con);
/// True when the user answers Yes to "Return to DOS".
bool quit(platform::Console& con);

}  // namespace shell
