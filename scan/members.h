// The members of ZIP, LZH and ARJ archives as their readers found them, named
// and appended to the Catalogue the way arcadd appends .ARC members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/core.h"
#include "dos/dos.h"
#include "scan/names.h"

namespace scan {

/// One member header as read: the name as the archive stores it (a path,
/// any case, any length), its packed date and time and its uncompressed size.
struct Member {
  std::string path;   ///< "docs/readme.txt"
  uint16_t date = 0;  ///< packed
  uint16_t time = 0;  ///< packed
  uint32_t size = 0;  ///< bytes, 4 GB and more kept as FFFFFFFFh
};

/// What a reader brings back: the members whose headers were read whole, in
/// the archive's order, and a line saying what was wrong ("" when nothing was).
struct MemberList {
  std::vector<Member> members;  ///< folder entries already left out
  std::string problem;          ///< a format with one %s for the archive's path
  /// Stop reading headers: members past this count could not be stored anyway.
  size_t room = 0;
  bool full() const { return members.size() >= room; }
};

/// An archive being read: its DOS path, how to show it, its own FileRecord.
struct ArchiveFile {
  platform::CoreText held;  ///< the path's buffer, counted as arcadd's is
  std::string path;         ///< "A:\UTIL\TOOLS.ZIP"
  std::string shown;        ///< path as the screen shows it
  uint16_t container = 0;   ///< the file index of the archive's own FileRecord
};

/// The archive name ("TOOLS.ZIP") in the directory of pattern ("A:\UTIL\*.*"),
/// whose FileRecord is the last one added.
ArchiveFile archivefile(std::string_view pattern, std::string_view name);

/// Appends one member with the member flag and container. 0: go on; 1: the
/// walk of this directory stops (the limit or the memory message is printed,
/// routine naming the reader in the out-of-memory message).
uint16_t addmember(platform::Console& con, const DosName& name, uint16_t date, uint16_t time,
                   uint32_t size, uint16_t container, const char* routine);

/// Names the members (the last part of each path, upper-cased; a name that is
/// not 8.3 gets a short form unique in the archive), prints the list's problem
/// and appends them. 0: the directory goes on; 1: it stops.
uint16_t addmembers(platform::Console& con, const ArchiveFile& arc, const MemberList& list,
                    const char* routine);

/// Reads the member headers of one kind of archive, at most room of them.
using MemberReader = MemberList (*)(platform::InStream& in, size_t room);

/// Opens the archive name in the directory of pattern (its FileRecord the last
/// one added), reads it with reader and appends its members. Damage ends only
/// the archive: 0, the directory goes on; 1 at the file limit or out of memory.
uint16_t readmembers(platform::Dos& dos, std::string_view pattern, std::string_view name,
                     MemberReader reader, const char* routine);

/// How many more members the file table takes before the limit message.
size_t memberroom();

}  // namespace scan
