// export --format dir: the selected files as a database file dornavik loads
// with G, written through catalogue/dbformat.h.
#pragma once

#include <cstdint>

#include "shelf/filters.h"
#include "shelf/query.h"
#include "shelf/store.h"

namespace shelf {

/// The database's counts for the disks of a selection, Root included.
struct DirCounts {
  uint64_t disks = 0, subdirs = 1, files = 0;
};

/// The most of each the program holds (and a maximum can be set to).
constexpr uint64_t kDirLimit = 16379;

/// Writes the files the filters select (and the archives of selected
/// members), their directories and their disks to out. Refuses a selection
/// past kDirLimit, saying how many of its disks would fit. Prints the counts
/// on standard error. Returns the exit status.
int exportdir(Store& store, const Filters& filters, Output& out);

}  // namespace shelf
