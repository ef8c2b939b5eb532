#include "testing/fluxencode.h"

#include <cstdio>
#include <random>
#include <stdexcept>

#include "dos/coding.h"

namespace platform::testing {

namespace {

// CRC-CCITT bit by bit, apart from the product's table-driven one.
uint16_t crc(const std::vector<uint8_t>& bytes) {
  uint16_t c = 0xFFFF;
  for (uint8_t b : bytes)
    for (int k = 7; k >= 0; --k) {
      bool top = ((c >> 15) ^ (b >> k)) & 1;
      c = uint16_t(c << 1);
      if (top) c ^= 0x1021;
    }
  return c;
}

class Writer {
 public:
  explicit Writer(bool fm2) : fm2_(fm2) {}
  std::vector<uint8_t> cells;
  void mfm(uint8_t b) {
    for (int k = 7; k >= 0; --k) {
      int d = b >> k & 1;
      cells.push_back(uint8_t(!prev_ && !d));
      cells.push_back(uint8_t(d));
      prev_ = d;
    }
  }
  void mfmrun(uint8_t b, size_t n) {
    for (size_t i = 0; i < n; ++i) mfm(b);
  }
  void raw16(uint16_t v) {
    for (int k = 15; k >= 0; --k) cells.push_back(uint8_t(v >> k & 1));
    prev_ = v & 1;
  }
  // FM: two cells a bit on an FM track, four at the MFM rate on a mixed one.
  void fmmark(uint8_t data, uint8_t clock) {
    for (int k = 7; k >= 0; --k) {
      cells.push_back(uint8_t(clock >> k & 1));
      if (!fm2_) cells.push_back(0);
      cells.push_back(uint8_t(data >> k & 1));
      if (!fm2_) cells.push_back(0);
    }
    prev_ = fm2_ ? data & 1 : 0;
  }
  void fm(uint8_t data) { fmmark(data, 0xFF); }
  void fmrun(uint8_t b, size_t n) {
    for (size_t i = 0; i < n; ++i) fm(b);
  }

 private:
  bool fm2_;
  int prev_ = 0;
};

uint8_t sizecode(unsigned size) {
  uint8_t code = 0;
  while ((128u << code) < size) ++code;
  return code;
}

// The track, and where each sector's data field lies.
std::vector<uint8_t> layout(const std::string& image, unsigned cyl, unsigned head,
                            const Geometry& g, std::map<unsigned, std::pair<size_t, size_t>>* at) {
  Writer w(g.fm);
  size_t track = (size_t(cyl) * g.heads + head) * g.sectors * g.size;
  if (g.fm) {
    w.fmrun(0xFF, 40), w.fmrun(0x00, 6), w.fmmark(0xFC, 0xD7), w.fmrun(0xFF, 26);
  } else {
    w.mfmrun(0x4E, 80), w.mfmrun(0x00, 12);
    for (int i = 0; i < 3; ++i) w.raw16(0x5224);
    w.mfm(0xFC), w.mfmrun(0x4E, 50);
  }
  for (unsigned s = 1; s <= g.sectors; ++s) {
    std::vector<uint8_t> id = {uint8_t(cyl), uint8_t(head), uint8_t(s), sizecode(g.size)};
    std::vector<uint8_t> data(image.begin() + long(track + (s - 1) * g.size),
                              image.begin() + long(track + s * g.size));
    uint8_t mark = g.deleted.count({cyl, head, s}) ? 0xF8 : 0xFB;
    bool fm = g.fm || g.fmsectors.count({cyl, head, s});
    if (fm) {
      std::vector<uint8_t> f = {0xFE};
      f.insert(f.end(), id.begin(), id.end());
      uint16_t c = crc(f);
      w.fmrun(0x00, 6), w.fmmark(0xFE, 0xC7);
      for (uint8_t b : id) w.fm(b);
      w.fm(uint8_t(c >> 8)), w.fm(uint8_t(c));
      w.fmrun(0xFF, 11), w.fmrun(0x00, 6), w.fmmark(mark, 0xC7);
      f = {mark};
      f.insert(f.end(), data.begin(), data.end());
      c = crc(f);
      size_t from = w.cells.size();
      for (uint8_t b : data) w.fm(b);
      w.fm(uint8_t(c >> 8)), w.fm(uint8_t(c));
      if (at) (*at)[s] = {from, w.cells.size()};
      w.fmrun(0xFF, g.fm ? 27 : 12);
      if (!g.fm) w.mfmrun(0x4E, 8);
      continue;
    }
    std::vector<uint8_t> f = {0xA1, 0xA1, 0xA1, 0xFE};
    f.insert(f.end(), id.begin(), id.end());
    uint16_t c = crc(f);
    w.mfmrun(0x00, 12);
    for (int i = 0; i < 3; ++i) w.raw16(0x4489);
    w.mfm(0xFE);
    for (uint8_t b : id) w.mfm(b);
    w.mfm(uint8_t(c >> 8)), w.mfm(uint8_t(c));
    w.mfmrun(0x4E, 22), w.mfmrun(0x00, 12);
    for (int i = 0; i < 3; ++i) w.raw16(0x4489);
    w.mfm(mark);
    f = {0xA1, 0xA1, 0xA1, mark};
    f.insert(f.end(), data.begin(), data.end());
    c = crc(f);
    size_t from = w.cells.size();
    for (uint8_t b : data) w.mfm(b);
    w.mfm(uint8_t(c >> 8)), w.mfm(uint8_t(c));
    if (at) (*at)[s] = {from, w.cells.size()};
    w.mfmrun(0x4E, g.gap3);
  }
  size_t n = g.length ? g.length : g.fm ? g.cells() / 2 : g.cells();
  if (w.cells.size() > n) throw std::runtime_error("the sectors do not fit the track");
  while (w.cells.size() < n) g.fm ? w.fm(0xFF) : w.mfm(0x4E);
  w.cells.resize(n);
  return w.cells;
}

// A revolution's cells with its damage: garbled data, or a weak stretch.
std::vector<uint8_t> damaged(const std::string& image, unsigned cyl, unsigned head,
                             const Geometry& g, const Damage& d, unsigned rev, std::mt19937& rng,
                             std::vector<uint8_t>* weakmask = nullptr) {
  std::map<unsigned, std::pair<size_t, size_t>> at;
  std::vector<uint8_t> cells = layout(image, cyl, head, g, &at);
  if (weakmask) weakmask->assign(cells.size(), 0);
  for (const auto& [s, range] : at) {
    auto g1 = d.garbled.find({cyl, head, s});
    if (g1 != d.garbled.end() && g1->second.count(rev)) {
      size_t mid = (range.first + range.second) / 2;
      for (size_t k = 0; k < 16; ++k) cells[mid + 2 * k + 1] ^= 1;  // data cells
    }
    auto w1 = d.weak.find({cyl, head, s});
    if (w1 != d.weak.end() && w1->second.count(rev)) {
      size_t from = range.first + (range.second - range.first) / 3;
      for (size_t k = 0; k < 64; ++k) {
        cells[from + k] = uint8_t(rng() & 1);
        if (weakmask) (*weakmask)[from + k] = 1;
      }
    }
  }
  return cells;
}

void set32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char(v >> (8 * k) & 0xFF);
}

// Absolute times rounded to ticks, so rounding never adds up.
std::vector<uint32_t> ticks(const std::vector<double>& ns, double tickns) {
  std::vector<uint32_t> out;
  double t = 0;
  int64_t last = 0;
  for (double x : ns) {
    t += x;
    int64_t now = int64_t(t / tickns + 0.5);
    out.push_back(uint32_t(std::max<int64_t>(1, now - last)));
    last = now;
  }
  return out;
}

// A physical track between a doubled disk's tracks: noise.
bool between(const Geometry& g, unsigned phys) {
  return g.doubled && phys % 2;
}

Flux noise(uint32_t seed, const Reading& r, const Geometry& g) {
  std::mt19937 rng(seed);
  Flux f;
  double rev = 60e9 / g.rpm, t = 0;
  for (unsigned k = 0; k < r.revolutions; ++k) {
    for (double end = rev * (k + 1); t < end;) {
      double x = 1500 + double(rng() % 9000);
      f.ns.push_back(x), t += x;
    }
    f.ends.push_back(f.ns.size());
  }
  return f;
}

}  // namespace

unsigned physcyls(const Geometry& g) {
  return g.doubled ? g.cyls * 2 : g.cyls;
}

std::vector<uint8_t> trackcells(const std::string& image, unsigned cyl, unsigned head,
                                const Geometry& g) {
  return layout(image, cyl, head, g, nullptr);
}

Flux trackflux(const std::string& image, unsigned cyl, unsigned head, const Geometry& g,
               const Reading& r, const Damage& d) {
  std::mt19937 rng(r.seed * 7919 + cyl * 31 + head);
  std::uniform_real_distribution<double> jitter(-r.jitter, r.jitter);
  double cellns = 1e6 / (2.0 * g.rate) * (g.fm ? 2 : 1);
  Flux f;
  double t = 0, last = 0;
  for (unsigned rev = 0; rev < r.revolutions; ++rev) {
    std::vector<uint8_t> cells = damaged(image, cyl, head, g, d, rev, rng);
    size_t n = cells.size();
    for (size_t k = 0; k < n; ++k) {
      size_t i = (r.index + k) % n;
      // Up and down three times a turn: a triangle, smooth enough for a drive.
      double x = double(k) / double(n) * 3 + rev, phase = x - double(int64_t(x));
      double speed = 1 / r.speed + r.drift * (phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
      t += cellns * speed;
      if (cells[i]) {
        double at = t + jitter(rng) * cellns;
        f.ns.push_back(at - last);
        last = at;
      }
    }
    f.ends.push_back(f.ns.size());
  }
  return f;
}

std::string scpfile(const std::string& image, const Geometry& g, const Reading& r,
                    const Damage& d) {
  std::string out = "SCP";
  out += {char(0x19), char(0x80), char(r.revolutions),        0, char(physcyls(g) * 2 - 1),
          0x01,       0,          char(g.heads == 1 ? 1 : 0), 0};
  put32(out, 0);  // checksum
  out += std::string(168 * 4, '\0');
  for (unsigned p = 0; p < physcyls(g); ++p)
    for (unsigned h = 0; h < g.heads; ++h) {
      unsigned t = p * 2 + h;
      Flux f = between(g, p) ? noise(p * 2 + h, r, g)
                             : trackflux(image, g.doubled ? p / 2 : p, h, g, r, d);
      std::vector<uint32_t> v = ticks(f.ns, 25.0);
      size_t at = out.size();
      set32(out, 16 + 4 * t, uint32_t(at));
      out += "TRK";
      out += char(t);
      size_t first = 0;
      std::string data;
      for (unsigned k = 0; k < r.revolutions; ++k) {
        uint32_t sum = 0;
        size_t from = data.size();
        for (size_t i = first; i < f.ends[k]; ++i) {
          sum += v[i];
          for (uint32_t x = v[i]; x >= 65536; x -= 65536) data += std::string(2, '\0');
          uint32_t low = v[i] % 65536;
          data += char(low >> 8), data += char(low & 0xFF);
        }
        put32(out, sum);
        put32(out, uint32_t((data.size() - from) / 2));
        put32(out, uint32_t(4 + 12 * r.revolutions + from));
        first = f.ends[k];
      }
      out += data;
    }
  uint32_t sum = 0;
  for (size_t i = 16; i < out.size(); ++i) sum += uint8_t(out[i]);
  set32(out, 12, sum);
  return out;
}

std::string hfefile(const std::string& image, const Geometry& g, bool v3, const Damage& d) {
  auto rev = [](uint8_t b) {
    uint8_t r = 0;
    for (int k = 0; k < 8; ++k) r = uint8_t(r << 1 | (b >> k & 1));
    return r;
  };
  std::string out = v3 ? "HXCHFEV3" : "HXCPICFE";
  out += {0, char(physcyls(g)), char(g.heads), 0};
  put16(out, g.fm ? g.rate / 2 : g.rate);
  put16(out, g.rpm);
  out += {7, 1};
  put16(out, 1);
  out += {char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF)};
  out.resize(512, char(0xFF));
  out += std::string(512, char(0xFF));
  std::mt19937 rng(5);
  for (unsigned p = 0; p < physcyls(g); ++p) {
    std::vector<std::string> sides;
    for (unsigned h = 0; h < g.heads; ++h) {
      std::string bytes;
      if (between(g, p)) {
        for (unsigned k = 0; k < g.cells() / 8; ++k) bytes += char(rev(uint8_t(rng())));
        sides.push_back(bytes);
        continue;
      }
      std::vector<uint8_t> weak;
      std::vector<uint8_t> cells =
          damaged(image, g.doubled ? p / 2 : p, h, g, d, 0, rng, v3 ? &weak : nullptr);
      for (size_t k = 0; k + 8 <= cells.size(); k += 8) {
        if (v3 && k == 0) bytes += char(rev(0xF1));  // the index
        if (v3 && k == 80) bytes += char(rev(0xF0));
        if (v3 && k == 160) bytes += char(rev(0xF2)), bytes += char(72);
        bool weakbyte = false;
        for (size_t j = 0; j < 8 && v3; ++j) weakbyte |= weak[k + j] != 0;
        if (weakbyte) {
          bytes += char(rev(0xF4));
          continue;
        }
        uint8_t v = 0;
        for (size_t j = 0; j < 8; ++j) v = uint8_t(v << 1 | cells[k + j]);
        if (v3 && k == 240) bytes += char(rev(0xF3)), bytes += char(3);  // 3 gap cells less
        bytes += char(rev(v));
      }
      sides.push_back(bytes);
    }
    size_t len = sides[0].size();
    for (auto& s : sides) s.resize(len, char(rev(0x4E)));
    size_t blocks = (len + 255) / 256, at = out.size() / 512;
    set32(out, 512 + 4 * p, uint32_t(at | (len * 2) << 16));
    for (size_t b = 0; b < blocks; ++b)
      for (unsigned h = 0; h < 2; ++h) {
        std::string part = h < g.heads ? sides[h].substr(b * 256, 256) : "";
        part.resize(256, char(rev(0x4E)));
        out += part;
      }
  }
  return out;
}

std::string f86file(const std::string& image, const Geometry& g, const Damage& d,
                    const F86Form& form) {
  // 86F v2.12 as 86Box describes it. Its table of track lengths in words, by
  // hole (DD/HD, ED) and speed: 2, 1.5, 1% slower, nominal, 1, 1.5, 2% faster
  // (the ED row's 2% slower reads 25250 there, a slip for 25500).
  static const unsigned table[2][7] = {{12750, 12687, 12625, 12500, 12376, 12315, 12254},
                                       {25500, 25375, 25250, 25000, 24752, 24630, 24509}};
  unsigned speed = form.slowdown == 20 ? 3 : form.slowdown == 15 ? 2 : form.slowdown ? 1 : 0;
  unsigned hole = g.rate >= 1000 ? 2 : g.rate == 500 ? 1 : 0;
  bool count = form.count != F86Form::kNone, total = form.count == F86Form::kTotal;
  bool surface = form.surface || !d.weak.empty();
  // A turn at the track's rate, FM at half of it, the disk so much slower or faster.
  double nominal = double(g.fm ? g.cells() / 2 : g.cells()), by = 1 + form.slowdown / 1000.0;
  int64_t words = int64_t(nominal / 16 * (form.speedup ? 1 / by : by) + 1e-6);
  size_t n = size_t((total ? int64_t(nominal) : words * 16) + form.extra);
  size_t arraycells =
      total ? n
            : size_t(int64_t(table[hole / 2][form.speedup ? 3 + speed : 3 - speed]) * 16 +
                     form.extra);
  size_t bytes = (arraycells + 15) / 16 * 2;
  std::string out = "86BF";
  out += {0x0C, 0x02};
  put16(out, (surface ? 0x01 : 0) | hole << 1 | (g.heads == 2 ? 0x08 : 0) | speed << 5 |
                 (count ? 0x80 : 0) | (form.speedup || total ? 0x1000 : 0));
  out += std::string(512 * 4, '\0');
  std::mt19937 rng(9);
  unsigned code = g.rate == 500 ? 0 : g.rate == 300 ? 1 : g.rate == 1000 ? 3 : 2;
  Geometry tg = g;
  tg.length = n;
  for (unsigned p = 0; p < physcyls(g); ++p)
    for (unsigned h = 0; h < g.heads; ++h) {
      std::vector<uint8_t> weak, cells;
      if (between(g, p)) {
        for (size_t k = 0; k < n; ++k) cells.push_back(uint8_t(rng() & 1));
        weak.assign(cells.size(), 0);
      } else {
        cells = damaged(image, g.doubled ? p / 2 : p, h, tg, d, 0, rng, &weak);
      }
      set32(out, 8 + 4 * (p * g.heads + h), uint32_t(out.size()));
      put16(out, code | (g.fm ? 0 : 1) << 3 | (g.rpm == 360 ? 1 : 0) << 5);
      if (count) put32(out, uint32_t(total ? uint32_t(n) : uint32_t(form.extra)));
      put32(out, uint32_t(form.index % n));
      for (const std::vector<uint8_t>* v : {&cells, &weak}) {
        if (v == &weak && !surface) break;
        std::string area;
        for (size_t k = 0; k < n; k += 16) {
          unsigned w = 0;
          for (size_t j = 0; j < 16; ++j) {
            size_t at = k + j;  // the track begins at the index hole
            w = w << 1 | (at < n ? (*v)[(at + n - form.index % n) % n] : 0);
          }
          put16(area, w);
        }
        area.resize(bytes, '\0');
        out += area;
      }
    }
  return out;
}

std::map<std::string, std::string> kryofluxfiles(const std::string& image, const Geometry& g,
                                                 const Reading& r, const Damage& d) {
  const double sck = 18432000.0 * 73 / 14 / 4;
  std::map<std::string, std::string> files;
  for (unsigned p = 0; p < physcyls(g); ++p)
    for (unsigned h = 0; h < g.heads; ++h) {
      Flux f = between(g, p) ? noise(p * 2 + h, r, g)
                             : trackflux(image, g.doubled ? p / 2 : p, h, g, r, d);
      std::vector<uint32_t> v = ticks(f.ns, 1e9 / sck);
      std::string s;
      auto oob = [&](uint8_t type, const std::string& payload) {
        s += {0x0D, char(type)};
        put16(s, unsigned(payload.size()));
        s += payload;
      };
      oob(4, std::string("name=KryoFlux DiskSystem, version=3.00s, sck=24027428.5714285, "
                         "ick=3003428.5714285625") +
                 '\0');
      size_t pos = 0, rev = 0;  // stream position: bytes of flux and padding
      uint32_t samples = 0;
      auto index = [&] {
        std::string p;
        put32(p, uint32_t(pos)), put32(p, samples), put32(p, uint32_t(rev * 8000000));
        oob(2, p);
      };
      index();
      for (size_t i = 0; i < v.size(); ++i) {
        if (i == 5) s += char(0x08), pos += 1;  // a Nop1
        uint32_t x = v[i];
        for (; x >= 65536; x -= 65536) s += char(0x0B), pos += 1;
        if (x >= 0x0E && x < 0x100) {
          s += char(x), pos += 1;
        } else if (x < 0x800) {
          s += char(x >> 8), s += char(x & 0xFF), pos += 2;
        } else {
          s += {0x0C, char(x >> 8), char(x & 0xFF)}, pos += 3;
        }
        samples += v[i];
        if (rev < f.ends.size() && i + 1 == f.ends[rev]) {
          ++rev;
          index();
          samples = 0;
        }
      }
      std::string end;
      put32(end, uint32_t(pos)), put32(end, 0);
      oob(3, end);
      s += {0x0D, 0x0D, 0x0D, 0x0D};
      char name[32];
      std::snprintf(name, sizeof name, "track%02u.%u.raw", p, h);
      files[name] = s;
    }
  return files;
}

}  // namespace platform::testing
