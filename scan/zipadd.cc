#include "scan/zipadd.h"

#include <algorithm>
#include <cstring>

#include "dos/coding.h"
#include "scan/archive.h"

namespace scan {

namespace {

// Where a member's bytes lie and how they are packed, for a sink that reads
// them. An encrypted member's bytes are of no use to it.
Packing packing(const ArchiveMember& a, ArchiveKind kind) {
  Packing p;
  p.method = a.encrypted                    ? Packing::Method::other
             : a.method == Method::stored   ? Packing::Method::stored
             : a.method == Method::deflated ? Packing::Method::deflated
                                            : Packing::Method::other;
  p.offset = a.offset;
  p.zipheader = kind == ArchiveKind::zip;
  p.packed = a.packed;
  p.crc = a.crc;
  p.crc16 = kind == ArchiveKind::lzh;
  return p;
}

MemberList catalogued(ArchiveListing listing, ArchiveKind kind, size_t room) {
  MemberList list;
  list.room = room;
  list.problem = std::move(listing.problem);
  list.members.reserve(listing.members.size());
  for (ArchiveMember& a : listing.members) {
    Packing p = packing(a, kind);
    list.members.push_back(
        {std::move(a.path), a.date, a.time, uint32_t(std::min<uint64_t>(a.size, UINT32_MAX)), p});
  }
  return list;
}

}  // namespace

MemberList zipmembers(platform::InStream& in, size_t room) {
  return catalogued(listarchive(ArchiveKind::zip, in, room), ArchiveKind::zip, room);
}

MemberList lzhmembers(platform::InStream& in, size_t room) {
  return catalogued(listarchive(ArchiveKind::lzh, in, room), ArchiveKind::lzh, room);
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
