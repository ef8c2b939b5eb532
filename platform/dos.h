// The machine a routine talks to: keyboard and screen, files, drives. Dialogs
// are given one of these so that tests can hand them fakes.
#pragma once

#include "platform/console.h"
#include "platform/drive.h"
#include "platform/files.h"

namespace platform {

struct Dos {
  Console& con;    ///< keyboard and screen
  Files& files;    ///< typed file names
  Drives& drives;  ///< A: .. Z:
};

}  // namespace platform
