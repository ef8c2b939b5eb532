// import: a database file of dornavik or dornavik-merge read whole and checked
// as getqel checks one (catalogue/dbformat.h), then put on the shelf: comments
// and categories onto the files of disks already there, the other disks added.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/dbformat.h"
#include "dos/files.h"
#include "shelf/store.h"

namespace shelf {

/// A file record with its texts.
struct DbFile {
  catalogue::FileFields fields;
  std::optional<std::string> comment, category;  ///< UTF-8
  bool member() const { return fields.volume & 0x8000; }
  uint16_t volume() const { return fields.volume & 0x7FFF; }
};

/// A database file as read; every index in range.
struct Database {
  std::vector<catalogue::VolumeFields> volumes;
  std::vector<std::pair<uint16_t, std::string>> subdirs;  ///< volume, path (UTF-8; Root "")
  std::vector<DbFile> files;
};

/// What an import did.
struct Tally {
  int added = 0;    ///< disks added
  int matched = 0;  ///< disks found on the shelf by their label
  int texts = 0;    ///< files given a comment or category
};

/// Reads the whole database; false with message (naming name) when it is not
/// one, cut short, or an index points nowhere.
bool readdb(platform::InStream& in, const std::string& name, Database& db, std::string& message);

/// Puts db on the shelf; the caller holds the transaction. source names the
/// file for the disks only it knows. False with message when a write failed.
bool importdb(Store& store, const Database& db, const std::string& source, Tally& t,
              std::string& message);

}  // namespace shelf
