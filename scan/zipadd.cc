#include "scan/zipadd.h"

#include <algorithm>

#include "scan/archive.h"

namespace scan {

namespace {

MemberList catalogued(ArchiveListing listing, size_t room) {
  MemberList list;
  list.room = room;
  list.problem = std::move(listing.problem);
  list.members.reserve(listing.members.size());
  for (ArchiveMember& a : listing.members)
    list.members.push_back(
        {std::move(a.path), a.date, a.time, uint32_t(std::min<uint64_t>(a.size, UINT32_MAX))});
  return list;
}

}  // namespace

MemberList zipmembers(platform::InStream& in, size_t room) {
  return catalogued(listarchive(ArchiveKind::zip, in, room), room);
}

MemberList lzhmembers(platform::InStream& in, size_t room) {
  return catalogued(listarchive(ArchiveKind::lzh, in, room), room);
}

std::optional<uint64_t> zipdata(platform::InStream& in, uint64_t header) {
  unsigned char h[30];
  if (!in.seek(header) || in.read(h, sizeof h) != sizeof h || std::memcmp(h, "PK\3\4", 4) != 0)
    return std::nullopt;
  return header + sizeof h + platform::get16(h + 26) + platform::get16(h + 28);
}

uint16_t zipadd(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                std::string_view name) {
  return readmembers(drives, sink, pattern, name, zipmembers, "zipadd");
}

uint16_t lzhadd(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                std::string_view name) {
  return readmembers(drives, sink, pattern, name, lzhmembers, "lzhadd");
}

}  // namespace scan
