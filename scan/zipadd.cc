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

uint16_t zipadd(platform::Dos& dos, std::string_view pattern, std::string_view name) {
  return readmembers(dos, pattern, name, zipmembers, "zipadd");
}

uint16_t lzhadd(platform::Dos& dos, std::string_view pattern, std::string_view name) {
  return readmembers(dos, pattern, name, lzhmembers, "lzhadd");
}

}  // namespace scan
