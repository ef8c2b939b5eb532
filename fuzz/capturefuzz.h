// What the capture fuzz targets share: the FAT template written as a
// floppy by the tests' own writer, 8 cylinders of 8 sectors on one side.
#pragma once

#include "fuzz/imagefuzz.h"
#include "testing/fluxencode.h"

namespace fuzzing {

inline platform::testing::Geometry capturegeometry() {
  platform::testing::Geometry g;
  g.cyls = kTracks, g.heads = 1, g.sectors = kPerTrack, g.gap3 = 60;
  return g;
}

/// One revolution read: the fuzzer's time goes into the container, not the flux.
inline platform::testing::Reading onerevolution() {
  platform::testing::Reading r;
  r.revolutions = 1;
  return r;
}

}  // namespace fuzzing
