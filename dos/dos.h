// The machine a routine talks to: keyboard and screen, files, drives. Dialogs
// are given one of these so that tests can hand them fakes.
#pragma once

#include "dos/console.h"
#include "dos/drive.h"
#include "dos/files.h"

namespace platform {

struct Dos {
  Console& con;    ///< keyboard and screen
  Files& files;    ///< typed file names
  Drives& drives;  ///< A: .. Z:
};

}  // namespace platform
