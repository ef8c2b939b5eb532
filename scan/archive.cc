#include "scan/archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "dos/coding.h"
#include "dos/cp437.h"
#include "dos/dostime.h"

namespace scan {

using platform::get16;
using platform::get32;

namespace {

using Byte = unsigned char;

uint64_t get64(const Byte* p) {
  return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
}

constexpr char kBad[] = "Bad header in %s\n";
constexpr char kCut[] = "Unexpected end of %s\n";
constexpr char kEncrypted[] = "Names are encrypted in %s\n";
constexpr char32_t kUndecoded = 0xFFFD;

// Exact reads at a position: a header is read as the bytes it occupies, never more.
class Bytes {
 public:
  explicit Bytes(platform::InStream& in) : in_(in), size_(in.size()) {}
  uint64_t size() const { return size_; }
  /// The n bytes at pos; false when the file ends first (or a read fails).
  bool at(uint64_t pos, void* out, size_t n) {
    if (pos > size_ || n > size_ - pos) return false;
    if (pos != where_ && !in_.seek(pos)) {
      where_ = UINT64_MAX;
      return false;
    }
    size_t got = in_.read(out, n);
    where_ = pos + got;
    return got == n;
  }

 private:
  platform::InStream& in_;
  uint64_t size_;
  uint64_t where_ = UINT64_MAX;
};

// A stretch of the file [from, to) read forward in blocks, each byte once:
// the central directory, or a member's data when its descriptor is looked for.
class Window {
 public:
  Window(Bytes& b, uint64_t from, uint64_t to)
      : b_(b), start_(from), end_(std::min(to, b.size())) {}
  /// The n bytes at pos (at or after the last pos asked for); nullptr past the end.
  const Byte* get(uint64_t pos, size_t n) {
    if (pos < start_ || pos > end_ || n > end_ - pos) return nullptr;
    uint64_t bufend = start_ + buf_.size();
    if (pos + n > bufend) {
      // Keep what is already here from a little before pos on: a descriptor
      // is recognised by the header after it.
      uint64_t from = pos >= bufend ? pos : std::max(start_, pos >= kBack ? pos - kBack : 0);
      size_t keep = size_t(bufend > from ? bufend - from : 0);
      uint64_t readat = from + keep;
      size_t more =
          size_t(std::min<uint64_t>(std::max<uint64_t>(pos + n - readat, kBlock), end_ - readat));
      std::vector<Byte> next(keep + more);
      if (keep) std::memcpy(next.data(), buf_.data() + (from - start_), keep);
      if (more && !b_.at(readat, next.data() + keep, more)) return nullptr;
      buf_ = std::move(next);
      start_ = from;
    }
    return buf_.data() + (pos - start_);
  }

 private:
  static constexpr size_t kBlock = 16384, kBack = 24;
  Bytes& b_;
  uint64_t start_, end_;
  std::vector<Byte> buf_;
};

// ---------------------------------------------------------------- names

bool utf8whole(std::string_view s) {
  for (size_t i = 0; i < s.size();)
    if (!platform::nextutf8(s, i)) return false;
  return true;
}

bool asciionly(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<Byte>(c) < 0x80; });
}

bool sjislead(Byte b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool sjistrail(Byte b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Shift-JIS with at least one double-byte character, and nothing else wrong.
bool looksjis(std::string_view s) {
  bool twobyte = false;
  for (size_t i = 0; i < s.size(); i++) {
    Byte b = static_cast<Byte>(s[i]);
    if (sjislead(b)) {
      if (i + 1 >= s.size() || !sjistrail(static_cast<Byte>(s[i + 1]))) return false;
      twobyte = true;
      i++;
    } else if (b >= 0x80 && !(b >= 0xA1 && b <= 0xDF)) {
      return false;
    }
  }
  return twobyte;
}

// CP932 without its tables: ASCII and half-width katakana are decoded, a
// double-byte character (none of which code page 437 holds) is U+FFFD.
std::string cp932name(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    Byte b = static_cast<Byte>(s[i]);
    if (b < 0x80) {
      out += char(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      platform::pututf8(out, char32_t(0xFF61 + (b - 0xA1)));
    } else {
      if (sjislead(b) && i + 1 < s.size()) i++;
      platform::pututf8(out, kUndecoded);
    }
  }
  return out;
}

std::string utf16name(const Byte* p, size_t n) {
  std::string out;
  for (size_t i = 0; i + 1 < n; i += 2) {
    char32_t u = get16(p + i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
      char32_t lo = get16(p + i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = kUndecoded;
    platform::pututf8(out, u);
  }
  return out;
}

// Invalid UTF-8 in a name that says it is UTF-8: each bad byte is U+FFFD.
std::string cleanutf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t at = i;
    auto cp = platform::nextutf8(s, i);
    if (cp) {
      out.append(s.substr(at, i - at));
    } else {
      platform::pututf8(out, kUndecoded);
    }
  }
  return out;
}

std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// ---------------------------------------------------------------- ZIP

constexpr uint32_t kLocalSig = 0x04034B50, kCentralSig = 0x02014B50, kEndSig = 0x06054B50,
                   kEnd64Sig = 0x06064B50, kLocatorSig = 0x07064B50, kDescriptorSig = 0x08074B50,
                   kSpannedSig = 0x30304B50;
constexpr size_t kLocalFixed = 30, kCentralFixed = 46, kEndFixed = 22, kLocatorFixed = 20,
                 kEnd64Fixed = 56;
constexpr uint16_t kFlagEncrypted = 1, kFlagDescriptor = 8, kFlagUtf8 = 0x800, kFlagMasked = 0x2000;
constexpr int kHostUnix = 3;

Method zipmethod(uint16_t m) {
  return m == 0 ? Method::stored : m == 8 ? Method::deflated : Method::other;
}

struct ZipEnd {
  uint64_t at = 0;    // where the end record (or the ZIP64 one) starts
  uint64_t cdat = 0;  // the central directory, as recorded
  uint64_t cdsize = 0;
  uint64_t count = 0;
};

// The end of central directory record, searched back from the end of the file
// (a comment of up to 64 KB may follow it), widening the search only when the
// last bytes do not hold it.
std::optional<ZipEnd> findend(Bytes& b) {
  static constexpr uint64_t kTails[] = {kEndFixed + kLocatorFixed, 1024 + kEndFixed + kLocatorFixed,
                                        0xFFFF + kEndFixed + kLocatorFixed};
  uint64_t size = b.size();
  std::vector<Byte> tail;
  std::optional<size_t> found, cut;
  for (uint64_t want : kTails) {
    uint64_t n = std::min(want, size);
    if (n < kEndFixed || n <= tail.size()) continue;
    tail.assign(size_t(n), 0);
    if (!b.at(size - n, tail.data(), tail.size())) return std::nullopt;
    // The one whose comment reaches the end exactly; else the last one that fits.
    std::optional<size_t> loose;
    cut.reset();
    for (size_t i = tail.size() - kEndFixed + 1; i-- > 0 && !found;) {
      if (get32(&tail[i]) != kEndSig) continue;
      uint64_t end = i + kEndFixed + get16(&tail[i + 20]);
      if (end == tail.size()) found = i;
      if (end <= tail.size() && !loose) loose = i;
      if (!cut) cut = i;
    }
    if (!found) found = loose;
    if (found) break;
  }
  // Failing those, the last one of all: a comment cut short leaves the
  // directory sound.
  if (!found) found = cut;
  if (!found) return std::nullopt;
  const Byte* e = &tail[*found];
  ZipEnd z;
  z.at = size - tail.size() + *found;
  z.count = get16(e + 10);
  z.cdsize = get32(e + 12);
  z.cdat = get32(e + 16);
  // A ZIP64 locator just before it points at the ZIP64 end record.
  if (*found >= kLocatorFixed && get32(e - kLocatorFixed) == kLocatorSig) {
    uint64_t rec = get64(e - kLocatorFixed + 8);
    uint64_t before = z.at - kLocatorFixed;
    Byte r[kEnd64Fixed];
    for (uint64_t at : {rec, before >= kEnd64Fixed ? before - kEnd64Fixed : UINT64_MAX}) {
      if (at >= before || !b.at(at, r, sizeof r) || get32(r) != kEnd64Sig) continue;
      z.at = at;
      z.count = get64(r + 32);
      z.cdsize = get64(r + 40);
      z.cdat = get64(r + 48);
      break;
    }
  }
  return z;
}

// The data of the extra field id among the n bytes of extra fields at x, and
// its length; nullptr when there is none.
const Byte* extrafield(const Byte* x, size_t n, uint16_t id, size_t& len) {
  for (size_t i = 0; i + 4 <= n;) {
    size_t l = get16(x + i + 2);
    if (i + 4 + l > n) break;
    if (get16(x + i) == id) {
      len = l;
      return x + i + 4;
    }
    i += 4 + l;
  }
  return nullptr;
}

constexpr uint16_t kZip64Extra = 0x0001, kUnicodePathExtra = 0x7075;

// The fields of a ZIP64 extra field that the fixed ones leave saturated.
void zip64sizes(const Byte* x, size_t n, uint64_t* usize, uint64_t* csize, uint64_t* offset) {
  size_t len = 0;
  const Byte* d = extrafield(x, n, kZip64Extra, len);
  if (!d) return;
  size_t k = 0;
  for (uint64_t* f : {usize, csize, offset}) {
    if (!f || *f != 0xFFFFFFFF) continue;
    if (k + 8 > len) return;
    *f = get64(d + k);
    k += 8;
  }
}

// The name of an entry: UTF-8 when flagged so (or when Info-ZIP's Unicode path
// field vouches for it) or when its bytes are UTF-8 (as many zips write it
// unflagged), code page 437 otherwise.
std::string zipname(std::string_view raw, uint16_t flags, const Byte* x, size_t n) {
  if (flags & kFlagUtf8) return slashes(cleanutf8(raw));
  size_t len = 0;
  const Byte* d = extrafield(x, n, kUnicodePathExtra, len);
  if (d && len >= 5 && d[0] == 1 && get32(d + 1) == crc32(raw.data(), raw.size()))
    return slashes(cleanutf8(std::string_view(reinterpret_cast<const char*>(d + 5), len - 5)));
  if (!asciionly(raw) && utf8whole(raw)) return slashes(std::string(raw));
  return slashes(platform::cp437toutf8(raw));
}

// A member from the fields central and local headers share, in one order
// (f points at the flags): flags, method, time, date, CRC, the two sizes.
ArchiveMember zipmember(const Byte* f, std::string_view raw, const Byte* extra, size_t xlen,
                        uint64_t* offset) {
  ArchiveMember m;
  uint16_t flags = get16(f), method = get16(f + 2);
  m.path = zipname(raw, flags, extra, xlen);
  m.time = get16(f + 4);
  m.date = get16(f + 6);
  m.crc = get32(f + 8);
  m.packed = get32(f + 12);
  m.size = get32(f + 16);
  zip64sizes(extra, xlen, &m.size, &m.packed, offset);
  m.rawmethod = method;
  m.method = zipmethod(method);
  m.encrypted = flags & kFlagEncrypted;
  return m;
}

enum class Walk { clean, notzip, bad, cut, encrypted };

struct ZipReader {
  Bytes b;
  size_t room;
  ArchiveListing out = {};

  explicit ZipReader(platform::InStream& in, size_t r) : b(in), room(r) {}
  bool full() const { return out.members.size() >= room; }

  // Reads the central directory [at, at + size); false when it is not sound
  // (the members then stay as they were). delta: what its local offsets are off by.
  bool central(uint64_t at, uint64_t size, int64_t delta) {
    Window w(b, at, at + size);
    std::vector<ArchiveMember> got;
    std::set<std::pair<uint32_t, uint64_t>> seen;  // (disk, local header) of those listed
    for (uint64_t pos = at; pos < at + size && got.size() < room;) {
      const Byte* e = w.get(pos, kCentralFixed);
      if (!e || get32(e) != kCentralSig) return false;
      size_t nlen = get16(e + 28), xlen = get16(e + 30), clen = get16(e + 32);
      const Byte* v = w.get(pos, kCentralFixed + nlen + xlen + clen);
      if (!v) return false;
      e = v;
      const Byte* name = e + kCentralFixed;
      const Byte* extra = name + nlen;
      uint32_t attrs = get32(e + 38);
      int host = e[5];
      uint64_t offset = get32(e + 42);
      std::string_view raw(reinterpret_cast<const char*>(name), nlen);
      ArchiveMember m = zipmember(e + 8, raw, extra, xlen, &offset);
      pos += kCentralFixed + nlen + xlen + clen;
      // A Unix entry's mode, where it has one, says what it is; else DOS's attributes.
      uint32_t type = host == kHostUnix ? attrs >> 16 & 0170000 : 0;
      bool folder = (!raw.empty() && (raw.back() == '/' || raw.back() == '\\')) ||
                    (type ? type == 0040000 : (attrs & 0x10) != 0);
      if (folder) continue;
      // Two entries of one local header are one member's data listed twice.
      if (!seen.insert({get16(e + 34), offset}).second) continue;
      m.offset = uint64_t(int64_t(offset) + delta);
      got.push_back(std::move(m));
    }
    out.members = std::move(got);
    return true;
  }

  // The end of a member's data that a data descriptor follows: the first
  // descriptor whose compressed size is the distance to it. After a local
  // header with a ZIP64 field its sizes take 8 bytes each (else 4), though
  // a descriptor with its signature is taken in either form.
  std::optional<uint64_t> descriptor(uint64_t data, ArchiveMember& m, bool wide) {
    auto span = [](bool w) { return size_t(w ? 20 : 12); };  // CRC and both sizes
    auto packed = [](const Byte* d, bool w) { return w ? get64(d + 4) : uint64_t(get32(d + 4)); };
    auto take = [&](const Byte* d, bool w) {
      m.crc = get32(d);
      m.packed = packed(d, w);
      m.size = w ? get64(d + 12) : get32(d + 8);
    };
    Window w(b, data, b.size());
    for (uint64_t q = data;; q++) {
      const Byte* p = w.get(q, 4);
      if (!p) return std::nullopt;
      uint32_t sig = get32(p);
      if (sig == kDescriptorSig) {
        for (bool form : {wide, !wide})
          if (const Byte* d = w.get(q, 4 + span(form)); d && packed(d + 4, form) == q - data) {
            take(d + 4, form);
            return q + 4 + span(form);
          }
      } else if ((sig == kLocalSig || sig == kCentralSig) && q >= data + span(wide)) {
        // A descriptor without its signature, just before the next header
        // (still in the window, which keeps what lies a little before q).
        uint64_t at = q - span(wide);
        if (const Byte* d = w.get(at, span(wide)); d && packed(d, wide) == at - data) {
          take(d, wide);
          return q;
        }
      }
    }
  }

  // The next local header (or the directory) from pos on.
  std::optional<uint64_t> resync(uint64_t pos) {
    Window w(b, pos, b.size());
    for (;; pos++) {
      const Byte* p = w.get(pos, 4);
      if (!p) return std::nullopt;
      uint32_t sig = get32(p);
      if (sig == kLocalSig || sig == kCentralSig || sig == kEndSig) return pos;
    }
  }

  // The local headers one after another, from the start; a damaged record
  // where the directory begins (at) ends them as the directory would.
  Walk locals(std::optional<uint64_t> at) {
    uint64_t pos = 0;
    Byte h[kLocalFixed];
    if (b.at(0, h, 4) && (get32(h) == kDescriptorSig || get32(h) == kSpannedSig)) pos = 4;
    std::vector<Byte> var;
    while (!full()) {
      if (pos == b.size()) return Walk::clean;
      if (!b.at(pos, h, 4)) return Walk::cut;
      uint32_t sig = get32(h);
      if (sig == kCentralSig || sig == kEndSig || sig == kEnd64Sig) return Walk::clean;
      if (sig != kLocalSig && at && pos == *at) return Walk::clean;
      if (sig != kLocalSig && pos <= 4) return Walk::notzip;
      if (sig != kLocalSig) {
        // A damaged header: the next one that follows it, if any, goes on.
        std::optional<uint64_t> next = resync(pos + 1);
        if (!next) return Walk::bad;
        pos = *next;
        continue;
      }
      if (!b.at(pos, h, kLocalFixed)) return Walk::cut;
      uint16_t flags = get16(h + 6);
      if (flags & kFlagMasked) return out.members.empty() ? Walk::encrypted : Walk::bad;
      size_t nlen = get16(h + 26), xlen = get16(h + 28);
      var.resize(nlen + xlen);
      if (!b.at(pos + kLocalFixed, var.data(), var.size())) return Walk::cut;
      std::string_view raw(reinterpret_cast<const char*>(var.data()), nlen);
      ArchiveMember m = zipmember(h + 6, raw, var.data() + nlen, xlen, nullptr);
      m.offset = pos;
      uint64_t csize = m.packed;
      uint64_t data = pos + kLocalFixed + nlen + xlen;
      std::optional<uint64_t> next;
      if (flags & kFlagDescriptor) {
        size_t len = 0;
        next = descriptor(data, m, extrafield(var.data() + nlen, xlen, kZip64Extra, len));
      } else if (csize <= b.size() - data) {
        next = data + csize;
      }
      bool folder = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
      if (!folder) out.members.push_back(std::move(m));
      if (!next) return Walk::cut;
      pos = *next;
    }
    return Walk::clean;
  }

  void read() {
    if (b.size() == 0) return;
    std::optional<ZipEnd> end = findend(b);
    const char* why = "No central directory in %s\n";
    if (end) {
      why = "Bad central directory in %s\n";
      Byte sig[4];
      auto sigat = [&](uint64_t at, uint32_t want) {
        return at < end->at && b.at(at, sig, 4) && get32(sig) == want;
      };
      bool fits = end->cdsize <= end->at && end->cdat <= end->at - end->cdsize;
      if (end->cdsize == 0 && fits) return;  // no members
      if (fits && central(end->cdat, end->cdsize, 0)) return;
      // Bytes in front (a self-extracting stub) move the whole archive: the
      // directory then ends where the end record begins.
      if (end->cdsize <= end->at) {
        uint64_t real = end->at - end->cdsize;
        int64_t delta = int64_t(real) - int64_t(end->cdat);
        if (real != end->cdat && central(real, end->cdsize, delta)) {
          // Only a stub moves the local headers too; else the record is wrong.
          if (out.members.empty() || sigat(out.members[0].offset, kLocalSig)) return;
          for (auto& m : out.members) m.offset = uint64_t(int64_t(m.offset) - delta);
          out.problem = why;
          return;
        }
      }
    }
    out.members.clear();
    std::optional<uint64_t> cd;
    if (end) cd = end->cdsize <= end->at ? end->at - end->cdsize : end->cdat;
    switch (locals(cd)) {
      case Walk::clean:
        if (!(out.members.empty() && end)) out.problem = why;
        break;
      case Walk::notzip:
        out.problem = end ? kBad : "%s is not a ZIP file\n";
        break;
      case Walk::bad:
        out.problem = kBad;
        break;
      case Walk::cut:
        out.problem = kCut;
        break;
      case Walk::encrypted:
        out.problem = kEncrypted;
        break;
    }
  }
};

// ---------------------------------------------------------------- LZH

constexpr size_t kLzhFirst = 24;           // no header of any level is shorter
constexpr uint64_t kLongestLzh = 1 << 20;  // no level 3 header is anywhere near this
enum class Names { guess, cp437, cp932, utf8 };

// "-lh5-" and the like, as far as the n bytes of h hold it.
bool lzhmethod(const Byte* h, size_t n) {
  for (size_t i = 2; i < std::min<size_t>(n, 7); i++) {
    bool dash = i == 2 || i == 6;
    if (dash ? h[i] != '-'
             : !((h[i] >= '0' && h[i] <= '9') || (h[i] >= 'a' && h[i] <= 'z') ||
                 (h[i] >= 'A' && h[i] <= 'Z')))
      return false;
  }
  return true;
}

// The parts of an LZH header that name and place a member.
struct LzhHeader {
  std::string name, dir;      // as stored; 0FFh between a name's parts
  std::string name16, dir16;  // UTF-8 from the UTF-16 extended headers
  bool has16 = false, hasdir16 = false;
  Names code = Names::guess;
  uint16_t mode = 0;            // Unix mode, 0 when none
  std::optional<size_t> crcat;  // where the header's own CRC is
  uint64_t packed64 = 0, size64 = 0;
  bool sizes64 = false;
};

// One extended header's type byte and data.
void extended(LzhHeader& x, const Byte* p, size_t n, size_t at) {
  if (n == 0) return;
  const Byte* d = p + 1;
  size_t len = n - 1;
  auto text = [&] { return std::string(reinterpret_cast<const char*>(d), len); };
  switch (p[0]) {
    case 0x00:
      if (len >= 2) x.crcat = at + 1;
      break;
    case 0x01:
      x.name = text();
      break;
    case 0x02:
      x.dir = text();
      break;
    case 0x42:
      if (len >= 16) {
        x.packed64 = get64(d);
        x.size64 = get64(d + 8);
        x.sizes64 = true;
      }
      break;
    case 0x44:
      x.name16 = utf16name(d, len);
      x.has16 = true;
      break;
    case 0x45:
      x.dir16 = utf16name(d, len);
      x.hasdir16 = true;
      break;
    case 0x46:
      if (len >= 4) {
        uint32_t cp = get32(d);
        x.code = cp == 932     ? Names::cp932
                 : cp == 65001 ? Names::utf8
                 : cp == 437   ? Names::cp437
                               : x.code;
      }
      break;
    case 0x50:
      if (len >= 2) x.mode = get16(d);
      break;
    default:
      break;
  }
}

std::string lzhtext(std::string_view raw, Names code) {
  std::string s(raw);
  std::replace(s.begin(), s.end(), '\xFF', '/');
  if (code == Names::guess)
    code = asciionly(s) || utf8whole(s) ? Names::utf8 : looksjis(s) ? Names::cp932 : Names::cp437;
  if (code == Names::utf8) return slashes(cleanutf8(s));
  if (code == Names::cp932) return slashes(cp932name(s));
  return slashes(platform::cp437toutf8(s));
}

struct LzhReader {
  Bytes b;
  size_t room;
  ArchiveListing out = {};

  LzhReader(platform::InStream& in, size_t r) : b(in), room(r) {}

  // Walks the extended headers of level 1 (each followed by the size of the
  // next, in the file after the base header, from pos), adding up their sizes.
  // They lie inside the member's skip size, so they never run past room.
  const char* level1ext(uint64_t& pos, uint16_t first, LzhHeader& x, uint64_t& total,
                        uint64_t room) {
    std::vector<Byte> e;
    for (uint64_t n = first; n != 0;) {
      if (n < 3 || n > room - total) return kBad;
      e.resize(size_t(n));
      if (!b.at(pos, e.data(), e.size())) return kCut;
      extended(x, e.data(), e.size() - 2, 0);
      pos += n;
      total += n;
      n = get16(&e[e.size() - 2]);
    }
    return nullptr;
  }

  // Extended headers inside a whole level 2 or 3 header h, from at; sizes of
  // width 2 or 4. False when one runs past the header.
  static bool inner(const std::vector<Byte>& h, size_t at, uint64_t first, size_t width,
                    LzhHeader& x) {
    for (uint64_t n = first; n != 0;) {
      if (n < 1 + width || n > h.size() - at) return false;
      extended(x, &h[at], size_t(n) - width, at);
      const Byte* next = &h[at + size_t(n) - width];
      at += size_t(n);
      n = width == 2 ? get16(next) : get32(next);
    }
    return true;
  }

  const char* read() {
    uint64_t pos = 0;
    while (out.members.size() < room) {
      Byte h0[kLzhFirst];
      size_t left = size_t(std::min<uint64_t>(b.size() - pos, kLzhFirst));
      if (left == 0) return nullptr;  // no end mark: the archive simply ends
      if (!b.at(pos, h0, left)) return kCut;
      if (h0[0] == 0) return nullptr;  // the end mark
      bool first = out.members.empty() && pos == 0;
      if ((first && left < 7) || !lzhmethod(h0, left))
        return first ? "%s is not an LZH file\n" : kBad;
      if (left < kLzhFirst) return kCut;  // a header cut short, as far as it goes
      // The whole header of total bytes, h0 and what follows it: each byte read once.
      auto whole = [&](uint64_t total, std::vector<Byte>& h) {
        h.assign(h0, h0 + kLzhFirst);
        h.resize(size_t(total));
        return b.at(pos + kLzhFirst, h.data() + kLzhFirst, h.size() - kLzhFirst);
      };
      int level = h0[20];
      LzhHeader x;
      ArchiveMember m;
      uint64_t packed = get32(h0 + 7);
      m.size = get32(h0 + 11);
      uint64_t data = 0;
      std::string basename;
      bool unixtime = false;
      uint32_t stamp = get32(h0 + 15);
      if (level == 0 || level == 1) {
        size_t total = size_t(h0[0]) + 2;
        std::vector<Byte> h;
        if (total < kLzhFirst) return kBad;
        if (!whole(total, h)) return kCut;
        unsigned sum = 0;
        for (size_t i = 2; i < total; i++) sum += h[i];
        if ((sum & 0xFF) != h[1]) return kBad;
        size_t nlen = h[21];
        if (22 + nlen + 2 > total) return kBad;
        basename.assign(reinterpret_cast<const char*>(&h[22]), nlen);
        m.crc = get16(&h[22 + nlen]);
        data = pos + total;
        if (level == 1) {
          if (22 + nlen + 5 > total) return kBad;
          uint64_t ext = 0;
          if (const char* why = level1ext(data, get16(&h[total - 2]), x, ext, packed)) return why;
          packed -= ext;
        }
      } else if (level == 2 || level == 3) {
        size_t fixed = level == 2 ? 26 : 32;
        std::vector<Byte> h;
        uint64_t total = fixed;
        if (level == 3) {
          if (get16(h0) != 4) return kBad;
          if (!whole(fixed, h)) return kCut;
          total = get32(&h[24]);
        } else {
          total = get16(h0);
        }
        if (total < fixed || total > kLongestLzh) return kBad;
        if (!whole(total, h)) return kCut;
        size_t width = level == 2 ? 2 : 4;
        uint64_t firstext = level == 2 ? get16(&h[24]) : get32(&h[28]);
        if (!inner(h, fixed, firstext, width, x)) return kBad;
        if (size_t at = x.crcat.value_or(0); x.crcat) {
          // The header's CRC is taken with its own field as zeros.
          static const Byte zeros[2] = {0, 0};
          uint16_t crc = crc16(&h[at + 2], h.size() - at - 2, crc16(zeros, 2, crc16(h.data(), at)));
          if (crc != get16(&h[at])) return kBad;
        }
        m.crc = get16(&h[21]);
        data = pos + total;
        unixtime = true;
      } else {
        return kBad;
      }
      if (x.sizes64) {
        packed = x.packed64;
        m.size = x.size64;
      }
      platform::packstamp(stamp, unixtime, m.date, m.time);
      std::string_view method(reinterpret_cast<const char*>(h0 + 2), 5);
      m.method = method == "-lh0-" || method == "-lz4-" ? Method::stored : Method::other;
      m.packed = packed;
      m.offset = data;
      // A folder is no member; a symbolic link, stored the same way, is one.
      std::string name = x.has16 ? x.name16 : lzhtext(x.name.empty() ? basename : x.name, x.code);
      bool link = method == "-lhd-" &&
                  ((x.mode & 0170000) == 0120000 || name.find('|') != std::string::npos);
      if (method != "-lhd-" || link) {
        if (link) name = name.substr(0, name.find('|'));
        std::string dir = x.hasdir16 ? slashes(x.dir16) : lzhtext(x.dir, x.code);
        if (!dir.empty() && dir.back() != '/') dir += '/';
        m.path = dir + name;
        out.members.push_back(std::move(m));
      }
      if (packed > b.size() - data) return kCut;
      pos = data + packed;
    }
    return nullptr;
  }
};

// The table of a CRC that is shifted right (the low bit first), for poly.
template <typename T>
std::array<T, 256> crctable(T poly) {
  std::array<T, 256> t{};
  for (unsigned i = 0; i < 256; i++) {
    T c = T(i);
    for (int k = 0; k < 8; k++) c = c & 1 ? T(poly ^ (c >> 1)) : T(c >> 1);
    t[i] = c;
  }
  return t;
}

}  // namespace

uint32_t crc32(const void* data, size_t n, uint32_t crc) {
  static const std::array<uint32_t, 256> t = crctable<uint32_t>(0xEDB88320u);
  const Byte* p = static_cast<const Byte*>(data);
  uint32_t c = ~crc;
  for (size_t i = 0; i < n; i++) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint16_t crc16(const void* data, size_t n, uint16_t crc) {
  static const std::array<uint16_t, 256> t = crctable<uint16_t>(0xA001);
  const Byte* p = static_cast<const Byte*>(data);
  for (size_t i = 0; i < n; i++) crc = uint16_t(t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

ArchiveListing listarchive(ArchiveKind kind, platform::InStream& in, size_t room) {
  if (kind == ArchiveKind::zip) {
    ZipReader z(in, room);
    z.read();
    return std::move(z.out);
  }
  platform::holdtimezone();
  LzhReader l(in, room);
  if (l.b.size() == 0) return {};
  if (const char* why = l.read()) l.out.problem = why;
  return std::move(l.out);
}

}  // namespace scan
