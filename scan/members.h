// The members of ZIP, LZH and ARJ archives as their readers found them, named
// and handed to the walk's sink the way arcadd hands .ARC members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/core.h"
#include "dos/dos.h"
#include "scan/names.h"
#include "scan/sink.h"

namespace scan {

/// One member header as read: the name as the archive stores it (a path,
/// any case, any length), its packed date and time and its uncompressed size.
struct Member {
  std::string path;                ///< "docs/readme.txt"
  uint16_t date = 0;               ///< packed
  uint16_t time = 0;               ///< packed
  uint32_t size = 0;               ///< bytes, 4 GB and more kept as FFFFFFFFh
  std::optional<Packing> packing;  ///< where its bytes lie, when the reader says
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

/// An archive being read: its DOS path and how to show it.
struct ArchiveFile {
  platform::CoreText held;  ///< the path's buffer, counted as arcadd's is
  std::string path;         ///< "A:\UTIL\TOOLS.ZIP"
  std::string shown;        ///< path as the screen shows it
};

/// The archive name ("TOOLS.ZIP") in the directory of pattern ("A:\UTIL\*.*"),
/// the file last given to the sink.
ArchiveFile archivefile(ScanSink& sink, std::string_view pattern, std::string_view name);

/// Gives the sink one member of the archive last given to it. 0: go on; 1:
/// the walk of this directory stops (the limit or the memory message is said,
/// routine naming the reader in the out-of-memory message).
uint16_t addmember(ScanSink& sink, const Found& f, const MemberFound& m, const char* routine);

/// Names the members (the last part of each path, upper-cased; a name that is
/// not 8.3 gets a short form unique in the archive), says the list's problem
/// and gives them to the sink. 0: the directory goes on; 1: it stops.
uint16_t addmembers(ScanSink& sink, const ArchiveFile& arc, const MemberList& list,
                    const char* routine);

/// Reads the member headers of one kind of archive, at most room of them.
using MemberReader = MemberList (*)(platform::InStream& in, size_t room);

/// Opens the archive name in the directory of pattern (its FileRecord the last
/// one added), reads it with reader and appends its members. Damage ends only
/// the archive: 0, the directory goes on; 1 at the file limit or out of memory.
uint16_t readmembers(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                     std::string_view name, MemberReader reader, const char* routine);

}  // namespace scan
