// Imports an arbitrary database file twice into a fresh shelf in memory (the
// second time its disks are on the shelf, so its texts attach). Reading must
// never go out of bounds, and the shelf must stay whole: every directory on
// a disk, every file in a directory, every member in an archive.
#include <cstdlib>
#include <string>

#include "shelf/import.h"
#include "shelf/store.h"
#include "testing/memfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto in = platform::readstring(std::string(reinterpret_cast<const char*>(data), size));
  shelf::Database db;
  std::string message;
  if (!shelf::readdb(*in, "FUZZ.DIR", db, message)) return 0;
  auto store = shelf::Store::open(":memory:", shelf::Access::write, message);
  if (!store) abort();
  for (int round = 0; round < 2; round++) {
    shelf::Transaction tx(*store);
    shelf::Tally t;
    if (!tx.ok() || !shelf::importdb(*store, db, "/fuzz/FUZZ.DIR", t, message) || !tx.commit())
      abort();
  }
  shelf::Statement broken(
      *store,
      "SELECT (SELECT count(*) FROM dir WHERE disk NOT IN (SELECT id FROM disk))"
      " + (SELECT count(*) FROM file WHERE dir NOT IN (SELECT id FROM dir))"
      " + (SELECT count(*) FROM file WHERE archive IS NOT NULL AND archive "
      "NOT IN (SELECT id FROM file))");
  if (broken.step() != SQLITE_ROW || broken.integer(0) != 0) abort();
  return 0;
}
