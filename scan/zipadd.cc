// libarchive only parses: every byte it sees comes through the callbacks below
// from the drive's InStream, so it never touches a file itself.
#include "scan/zipadd.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "dos/coding.h"
#include "dos/dostime.h"

namespace scan {

namespace {

// Reads of a sector each, kept: libarchive reads the end of a ZIP once to find
// its central directory and again to parse it, and seeks back and forth
// between headers, so each sector is read from the disk only once.
constexpr size_t kBlock = 512;
// At most this many sectors are kept (64 KB): past them, reads go to the disk.
constexpr size_t kKept = 128;

constexpr char kEncrypted[] = "Names are encrypted in %s\n";

struct Source {
  platform::InStream& in;
  uint64_t size = in.size();
  uint64_t pos = 0;    // where libarchive is
  uint64_t inpos = 0;  // where in is
  std::map<uint64_t, std::string> kept = {};
  std::string spare = {};  // a sector read once kept is full
};

// Sector b of the file, from those kept or read now into spare once they are
// full; nullptr on a read error.
const std::string* sector(Source& s, uint64_t b, std::string& spare) {
  if (auto it = s.kept.find(b); it != s.kept.end()) return &it->second;
  uint64_t at = b * kBlock;
  std::string bytes(kBlock, '\0');
  if (s.inpos != at && !s.in.seek(at)) return nullptr;
  bytes.resize(s.in.read(bytes.data(), kBlock));
  s.inpos = at + bytes.size();
  if (s.kept.size() < kKept) return &s.kept.emplace(b, std::move(bytes)).first->second;
  spare = std::move(bytes);
  return &spare;
}

la_ssize_t readcb(archive*, void* data, const void** out) {
  auto& s = *static_cast<Source*>(data);
  const std::string* bytes = sector(s, s.pos / kBlock, s.spare);
  if (!bytes) return -1;
  size_t off = size_t(s.pos % kBlock);
  if (off >= bytes->size()) return 0;
  *out = bytes->data() + off;
  s.pos += bytes->size() - off;
  return la_ssize_t(bytes->size() - off);
}

// The DOS time and date fields of the local header whose name and extra
// field end at data, which is where libarchive stands once it has read a
// member's header. Searched back from there, never past after (where the
// last header's data began): headers are short, so this touches the sectors
// libarchive has just read. False when none fits (a link's header is followed
// by its target). libarchive may still be reading from s.spare, so sectors
// that are not kept go to a spare of its own.
bool dosfields(Source& s, uint64_t after, uint64_t data, uint16_t& date, uint16_t& time) {
  constexpr uint64_t kFixed = 30, kLongest = kFixed + 2 * 0xFFFF;
  if (data < kFixed) return false;
  uint64_t lowest = data > kLongest ? data - kLongest : 0;
  if (after < data) lowest = std::max(lowest, after);
  std::string spare;
  std::string w;  // from the start of sector b on, with what follows of it
  for (uint64_t b = (data - 1) / kBlock + 1; b-- > lowest / kBlock;) {
    const std::string* got = sector(s, b, spare);
    if (!got) return false;
    w = *got + w.substr(0, kFixed - 1);
    const auto* p = reinterpret_cast<const unsigned char*>(w.data());
    uint64_t at = b * kBlock;
    if (data - kFixed < at) continue;  // no header can start this late
    for (size_t i = size_t(std::min<uint64_t>(got->size(), data - kFixed - at + 1)); i-- > 0;) {
      if (at + i < lowest) return false;
      if (i + kFixed > w.size() || std::memcmp(p + i, "PK\3\4", 4) != 0) continue;
      if (at + i + kFixed + platform::get16(p + i + 26) + platform::get16(p + i + 28) != data)
        continue;
      time = platform::get16(p + i + 10);
      date = platform::get16(p + i + 12);
      return true;
    }
  }
  return false;
}

la_int64_t skipcb(archive*, void* data, la_int64_t request) {
  auto& s = *static_cast<Source*>(data);
  uint64_t left = s.size > s.pos ? s.size - s.pos : 0;
  uint64_t n = std::min<uint64_t>(uint64_t(std::max<la_int64_t>(request, 0)), left);
  s.pos += n;
  return la_int64_t(n);
}

la_int64_t seekcb(archive*, void* data, la_int64_t offset, int whence) {
  auto& s = *static_cast<Source*>(data);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s.pos) : int64_t(s.size);
  int64_t to = base + offset;
  if (to < 0 || uint64_t(to) > s.size) return ARCHIVE_FATAL;
  s.pos = uint64_t(to);
  return to;
}

bool said(archive* a, const char* what) {
  const char* why = archive_error_string(a);
  return why && std::strstr(why, what);
}

enum class Format { zipseekable, zipstreaming, lha };

enum class Outcome { ok, unknown, failed };

// Reads every header libarchive finds into list. Outcome::unknown: not this format.
Outcome readwith(Format f, platform::InStream& in, MemberList& list) {
  if (!in.seek(0)) return Outcome::failed;
  platform::holdtimezone();
  Source src{in};
  archive* a = archive_read_new();
  if (f == Format::zipseekable) archive_read_support_format_zip_seekable(a);
  if (f == Format::zipstreaming) archive_read_support_format_zip_streamable(a);
  if (f == Format::lha) archive_read_support_format_lha(a);
  archive_read_set_read_callback(a, readcb);
  archive_read_set_skip_callback(a, skipcb);
  archive_read_set_seek_callback(a, seekcb);
  archive_read_set_callback_data(a, &src);
  Outcome out = Outcome::ok;
  uint64_t after = 0;  // where the last header's data began
  if (archive_read_open1(a) != ARCHIVE_OK) {
    out = archive_format(a) == 0 ? Outcome::unknown : Outcome::failed;
  }
  while (out == Outcome::ok && !list.full()) {
    archive_entry* e = nullptr;
    int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {  // a warning (a name in another charset) still gave a header
      if (list.members.empty() &&
          (said(a, "ncrypt") || (e && archive_entry_is_metadata_encrypted(e) > 0))) {
        list.problem = kEncrypted;
        out = Outcome::failed;
      } else if (f == Format::zipstreaming && !archive_error_string(a) &&
                 uint64_t(archive_filter_bytes(a, 0)) >= in.size()) {
        // Local headers that simply run out at the end of the file: no damage there.
      } else {
        out = list.members.empty() && archive_format(a) == 0 ? Outcome::unknown : Outcome::failed;
      }
      break;
    }
    const char* path = archive_entry_pathname(e);
    if (!path) path = archive_entry_pathname_utf8(e);
    if (!path) path = "";
    size_t len = std::strlen(path);
    bool folder = archive_entry_filetype(e) == AE_IFDIR ||
                  (len > 0 && (path[len - 1] == '/' || path[len - 1] == '\\'));
    uint64_t data = uint64_t(archive_filter_bytes(a, 0));
    if (!folder) {
      Member m;
      m.path = path;
      // A ZIP's own stamp is its DOS fields; libarchive's time is the
      // extended Unix time when there is one, made wherever the archive was.
      if (f == Format::lha || !dosfields(src, after, data, m.date, m.time))
        platform::packtime(archive_entry_mtime(e), m.date, m.time);
      int64_t size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
      m.size = uint32_t(std::clamp<int64_t>(size, 0, UINT32_MAX));
      list.members.push_back(std::move(m));
    }
    after = data;
    if (archive_read_data_skip(a) < ARCHIVE_WARN) {
      out = Outcome::failed;
      break;
    }
  }
  if (out == Outcome::failed && list.problem.empty())
    list.problem = said(a, "runcated") ? "Unexpected end of %s\n" : "Bad header in %s\n";
  archive_read_free(a);
  return out;
}

// Nothing but the end of the central directory: a ZIP with no members.
bool emptyzip(platform::InStream& in) {
  char sig[4];
  return in.seek(0) && in.read(sig, 4) == 4 && std::memcmp(sig, "PK\5\6", 4) == 0;
}

}  // namespace

MemberList zipmembers(platform::InStream& in, size_t room) {
  MemberList list;
  list.room = room;
  if (in.size() == 0) return list;
  // The central directory first; without a sound one, the local headers one by one.
  Outcome central = readwith(Format::zipseekable, in, list);
  if (central == Outcome::ok || !list.members.empty() || list.problem == kEncrypted) return list;
  MemberList walked;
  walked.room = room;
  Outcome local = readwith(Format::zipstreaming, in, walked);
  if (local == Outcome::unknown) {
    walked.problem = central == Outcome::failed ? "Bad header in %s\n" : "%s is not a ZIP file\n";
  } else if (walked.problem.empty() && !(walked.members.empty() && emptyzip(in))) {
    walked.problem = central == Outcome::failed ? "Bad central directory in %s\n"
                                                : "No central directory in %s\n";
  }
  return walked;
}

MemberList lzhmembers(platform::InStream& in, size_t room) {
  MemberList list;
  list.room = room;
  if (in.size() == 0) return list;
  if (readwith(Format::lha, in, list) == Outcome::unknown) list.problem = "%s is not an LZH file\n";
  return list;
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
