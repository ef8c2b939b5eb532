#include "testing/trackimages.h"

#include <algorithm>
#include <vector>

#include "dos/coding.h"
#include "media/crc.h"

namespace platform::testing {

namespace {

void put16be(std::string& s, uint32_t v) {
  s += char(v >> 8 & 0xFF);
  s += char(v & 0xFF);
}

uint8_t sizecode(uint32_t size) {
  uint8_t code = 0;
  while ((128u << code) < size) ++code;
  return code;
}

const Fault* faultof(const std::map<uint64_t, Fault>& faults, uint64_t n) {
  auto it = faults.find(n);
  return it == faults.end() ? nullptr : &it->second;
}

// One track's bytes as they lie in a DMK, and its table of pointers. Each
// sector may have its own density; single-density bytes are written twice
// unless the image holds them once.
struct TrackBytes {
  bool fm, doubling;
  std::string bytes, table;
  void put(uint8_t b, size_t n = 1) { bytes.append(n * (fm && doubling ? 2 : 1), char(b)); }
  // A field from its mark on, with its CRC (spoilt when bad).
  void field(const std::string& f, bool bad) {
    uint16_t crc = fm ? 0xFFFF : kCrcAfterSync;
    for (char c : f) crc = crcccitt(crc, uint8_t(c));
    if (bad) crc ^= 0x5A5A;
    if (!fm) put(0xA1, 3);
    for (char c : f) put(uint8_t(c));
    put(uint8_t(crc >> 8)), put(uint8_t(crc & 0xFF));
  }
  void sector(uint8_t c, uint8_t h, uint8_t r, uint8_t n, const std::string& data, bool badid,
              bool baddata, bool deleted) {
    put(0x00, fm ? 6 : 12);
    put16(table, uint32_t(128 + bytes.size() + (fm ? 0 : 3)) | (fm ? 0 : 0x8000));
    field(std::string{char(0xFE), char(c), char(h), char(r), char(n)}, badid);
    put(fm ? 0xFF : 0x4E, fm ? 11 : 22);
    put(0x00, fm ? 6 : 12);
    field(std::string(1, char(deleted ? 0xF8 : 0xFB)) + data, baddata);
    put(fm ? 0xFF : 0x4E, fm ? 27 : 84);
  }
};

}  // namespace

std::string dmkimage(const std::string& raw, const DmkSpec& spec) {
  const Geometry& g = spec.g;
  uint64_t tracks = raw.size() / (uint64_t(g.perTrack) * g.size);
  std::vector<std::string> out;
  size_t longest = 0;
  for (uint64_t t = 0; t < tracks; ++t) {
    TrackBytes tb{spec.fm, !spec.singlebytes, {}, {}};
    // The index gap and mark, the first gap.
    if (tb.fm) {
      tb.put(0xFF, 40), tb.put(0x00, 6), tb.put(0xFC), tb.put(0xFF, 26);
    } else {
      tb.put(0x4E, 80), tb.put(0x00, 12), tb.put(0xC2, 3), tb.put(0xFC), tb.put(0x4E, 50);
    }
    for (uint32_t s = 0; s < g.perTrack; ++s) {
      uint64_t n = t * g.perTrack + s;
      const Fault* f = faultof(spec.faults, n);
      std::string data = raw.substr(n * g.size, g.size);
      uint8_t c = uint8_t(t / g.heads), h = uint8_t(t % g.heads), r = uint8_t(s + 1);
      if (spec.mixed) tb.fm = s % 2 == 1;
      if (f && *f == Fault::kGone) continue;
      if (f && *f == Fault::kTwice) tb.sector(c, h, r, sizecode(g.size), data, false, true, false);
      tb.sector(c, h, r, sizecode(g.size), data, f && *f == Fault::kIdCrc,
                f && *f == Fault::kDataCrc, f && *f == Fault::kDeleted);
    }
    tb.table.resize(128, '\0');
    longest = std::max(longest, tb.bytes.size());
    out.push_back(tb.table + tb.bytes);
  }
  size_t len = std::min<size_t>(128 + longest + 100, 0x4000);
  std::string f;
  f += char(0);
  f += char(spec.claimtracks ? spec.claimtracks : tracks / g.heads);
  put16(f, uint32_t(len));
  f += char((g.heads == 1 ? 0x10 : 0) | (spec.singlebytes ? 0x40 : 0));
  f.append(11, '\0');
  for (std::string& t : out) {
    t.resize(len, spec.fm ? char(0xFF) : char(0x4E));
    f += t;
  }
  return f;
}

std::string d88image(const std::string& raw, const D88Spec& spec) {
  const Geometry& g = spec.g;
  uint64_t tracks = raw.size() / (uint64_t(g.perTrack) * g.size);
  size_t header = spec.shorttable ? 0x2A0 : 0x2B0;
  std::string body;
  std::vector<uint32_t> offsets;
  for (uint64_t t = 0; t < tracks; ++t) {
    offsets.push_back(uint32_t(header + body.size()));
    std::vector<uint32_t> order;
    for (uint32_t s = 0; s < g.perTrack; ++s) {
      const Fault* f = faultof(spec.faults, t * g.perTrack + s);
      if (!f || *f != Fault::kGone) order.push_back(s);
    }
    for (uint32_t s : order) {
      uint64_t n = t * g.perTrack + s;
      const Fault* f = faultof(spec.faults, n);
      std::string data = raw.substr(n * g.size, g.size);
      uint8_t status = !f                      ? 0x00
                       : *f == Fault::kDataCrc ? 0xB0
                       : *f == Fault::kIdCrc   ? 0xA0
                       : *f == Fault::kNoData  ? 0xF0
                       : *f == Fault::kDeleted ? 0x10
                       : *f == Fault::kTimeout ? 0x50
                                               : 0x00;
      if (status == 0xF0) data.clear();
      body += char(t / g.heads), body += char(t % g.heads), body += char(s + 1);
      body += char(sizecode(g.size));
      put16(body, uint32_t(order.size()));
      body += char(0);  // double density
      body += char(f && *f == Fault::kDeleted ? 0x10 : 0);
      body += char(status);
      body.append(5, '\0');
      put16(body, uint32_t(data.size()));
      body += data;
    }
  }
  std::string f = "dornavik test";
  f.resize(0x1A, '\0');
  f += char(0);
  f += char(spec.media);
  put32(f, uint32_t(spec.claimsize ? spec.claimsize : header + body.size()));
  for (uint32_t o : offsets) put32(f, o);
  f.resize(header, '\0');
  return f + body;
}

std::string msaimage(const std::string& raw, const Geometry& g, uint32_t claimlast) {
  uint32_t track = g.perTrack * 512;
  uint64_t tracks = raw.size() / track;
  std::string f;
  put16be(f, 0x0E0F), put16be(f, g.perTrack), put16be(f, g.heads - 1), put16be(f, 0);
  put16be(f, claimlast ? claimlast : uint32_t(tracks / g.heads - 1));
  for (uint64_t t = 0; t < tracks; ++t) {
    std::string d = raw.substr(t * track, track), packed;
    for (size_t i = 0; i < d.size();) {
      size_t j = i;
      while (j < d.size() && d[j] == d[i]) ++j;
      if (j - i >= 4 || d[i] == char(0xE5)) {
        packed += char(0xE5), packed += d[i];
        put16be(packed, uint32_t(j - i));
      } else {
        packed.append(j - i, d[i]);
      }
      i = j;
    }
    if (packed.size() >= d.size()) packed = d;
    put16be(f, uint32_t(packed.size()));
    f += packed;
  }
  return f;
}

}  // namespace platform::testing
