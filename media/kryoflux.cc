// KryoFlux streams: one file per track and side, "trackNN.H.raw", of flux
// codes (a byte of 0Eh and up is a count by itself; 00h-07h start a two-byte
// count, 0Ch a three-byte one; 0Bh adds 65536 to the next; 08h-0Ah skip one
// to three bytes) and out-of-band blocks (0Dh, a type, a 16-bit little-endian
// length): stream information, the index, the stream's end, KFInfo text
// giving the sample clock ("sck=") and the end of the file (type 0Dh). The
// revolutions run on without a break, so the stream is decoded whole and an
// index needs no place of its own.
#include <algorithm>
#include <tuple>

#include "media/captures.h"
#include "media/pll.h"

namespace platform {

namespace {

// The sample clock the hardware has unless the stream says otherwise.
constexpr double kSampleClock = 18432000.0 * 73 / 14 / 4;
constexpr size_t kMaxFlux = size_t(1) << 24;
constexpr uint8_t kOob = 0x0D, kOvl16 = 0x0B, kFlux3 = 0x0C, kNop1 = 0x08;
constexpr uint8_t kInfo = 0x04, kEof = 0x0D;

// The number after key= in KFInfo's text, without the C library's locale.
bool clockin(const std::string& text, const std::string& key, double& v) {
  size_t at = text.find(key + "=");
  if (at == std::string::npos) return false;
  at += key.size() + 1;
  double whole = 0, scale = 0;
  bool digits = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (scale)
        scale /= 10, whole += (c - '0') * scale;
      else
        whole = whole * 10 + (c - '0');
    } else {
      break;
    }
  }
  if (!digits || whole < 1e6 || whole > 1e9) return false;  // no sample clock is outside this
  v = whole;
  return true;
}

}  // namespace

bool streamname(const std::string& name, uint32_t& cyl, uint32_t& head) {
  // "track" two or three digits "." a digit ".raw"
  if (name.size() < 13 || name.compare(0, 5, "track") != 0 ||
      name.compare(name.size() - 4, 4, ".raw") != 0)
    return false;
  std::string mid = name.substr(5, name.size() - 9);
  size_t dot = mid.find('.');
  if (dot < 2 || dot > 3 || dot + 2 != mid.size() || (mid[dot + 1] != '0' && mid[dot + 1] != '1'))
    return false;
  cyl = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (mid[i] < '0' || mid[i] > '9') return false;
    cyl = cyl * 10 + uint32_t(mid[i] - '0');
  }
  head = uint32_t(mid[dot + 1] - '0');
  return true;
}

bool kryofluxstream(const uint8_t* p, size_t n, std::vector<uint32_t>& flux, double& tickns,
                    std::string& why) {
  flux.clear();
  double sck = kSampleClock;
  uint32_t carry = 0;
  bool oob = false;
  for (size_t i = 0; i < n && flux.size() < kMaxFlux;) {
    uint8_t b = p[i];
    if (b == kOob) {
      if (n - i < 4) break;
      uint8_t type = p[i + 1];
      if (type == kEof) break;
      size_t len = get16(p + i + 2);
      if (n - i - 4 < len) {
        why = "ends inside an out-of-band block";
        break;
      }
      if (type == kInfo) clockin(std::string(p + i + 4, p + i + 4 + len), "sck", sck);
      oob = true;
      i += 4 + len;
    } else if (b == kOvl16) {
      carry += 65536;
      ++i;
    } else if (b == kFlux3) {
      if (n - i < 3) break;
      flux.push_back(carry + (uint32_t(p[i + 1]) << 8 | p[i + 2]));
      carry = 0;
      i += 3;
    } else if (b >= kNop1 && b < kOvl16) {
      i += size_t(b - kNop1 + 1);
    } else if (b < kNop1) {
      if (n - i < 2) break;
      flux.push_back(carry + (uint32_t(b) << 8 | p[i + 1]));
      carry = 0;
      i += 2;
    } else {
      flux.push_back(carry + b);
      carry = 0;
      ++i;
    }
  }
  tickns = 1e9 / sck;
  if (!oob && why.empty()) why = "holds no out-of-band block";
  return oob;
}

ImageContents readkryoflux(const std::vector<StreamFile>& files, const Jobs& jobs) {
  // The first of two files for one track is taken first, whatever order the
  // folder lists them in.
  std::vector<StreamFile> order(files);
  std::stable_sort(order.begin(), order.end(), [](const StreamFile& a, const StreamFile& b) {
    return std::tie(a.cyl, a.head, a.name) < std::tie(b.cyl, b.head, b.name);
  });
  Gather g;
  FluxBatch batch(g, jobs);
  std::vector<uint8_t> bytes;
  std::vector<std::string> damage;
  for (const StreamFile& f : order) {
    std::string where = imageplace(f.cyl, f.head), why;
    uint64_t size = f.bytes->size();
    if (size > kMaxCaptureBytes / 8) {
      damage.push_back("has a stream too large for a track for " + where);
      continue;
    }
    bytes.resize(size);
    if (f.bytes->readat(bytes.data(), bytes.size(), 0) != bytes.size()) {
      damage.push_back("cannot read the stream of " + where);
      continue;
    }
    FluxTrack& t = batch.add();
    t.cyl = f.cyl, t.head = f.head;
    bool ok = kryofluxstream(bytes.data(), bytes.size(), t.flux, t.tickns, why);
    if (!why.empty()) damage.push_back("has a stream for " + where + " that " + why);
    if (!ok) t.flux.clear();
  }
  batch.flush();
  foldtracks(damage);
  return g.contents(damage);
}

}  // namespace platform
