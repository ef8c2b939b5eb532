// TeleDisk's advanced compression: LZSS over a 4096-byte ring preset to
// blanks (look-ahead 60, threshold 2), its symbols coded by an adaptive
// Huffman tree rebuilt when the root count reaches 8000h.
#include <array>
#include <cstring>

#include "media/sectorimage.h"

namespace platform {

namespace {

constexpr int kRing = 4096, kAhead = 60, kThreshold = 2;
constexpr int kChars = 256 - kThreshold + kAhead;  // literals and match lengths
constexpr int kTable = kChars * 2 - 1;
constexpr int kRoot = kTable - 1;
constexpr unsigned kMaxFreq = 0x8000;

class Unpacker {
 public:
  Unpacker(const uint8_t* in, size_t n) : in_(in), n_(n) {
    for (int i = 0; i < kChars; ++i) {
      freq_[i] = 1;
      son_[i] = i + kTable;
      prnt_[i + kTable] = i;
    }
    for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      prnt_[i] = prnt_[i + 1] = j;
    }
    freq_[kTable] = 0xFFFF;
    prnt_[kRoot] = 0;
  }

  std::vector<uint8_t> run(uint64_t max) {
    std::vector<uint8_t> out;
    std::array<uint8_t, kRing> ring;
    ring.fill(' ');
    int r = kRing - kAhead;
    // The stream has no end mark: it ends where its bytes do.
    while (!ended() && out.size() < max) {
      int c = symbol();
      if (over_) break;
      if (c < 256) {
        out.push_back(uint8_t(c));
        ring[r] = uint8_t(c);
        r = (r + 1) & (kRing - 1);
        continue;
      }
      int from = (r - position() - 1) & (kRing - 1);
      if (over_) break;
      int len = c - 255 + kThreshold;
      for (int k = 0; k < len && out.size() < max; ++k) {
        uint8_t b = ring[(from + k) & (kRing - 1)];
        out.push_back(b);
        ring[r] = b;
        r = (r + 1) & (kRing - 1);
      }
    }
    return out;
  }

 private:
  bool ended() const { return at_ >= n_ && bits_ == 0; }
  int bit() {
    if (bits_ == 0) {
      if (at_ >= n_) {
        over_ = true;
        return 0;
      }
      buf_ = in_[at_++];
      bits_ = 8;
    }
    --bits_;
    return buf_ >> bits_ & 1;
  }
  int byte() {
    int v = 0;
    for (int i = 0; i < 8; ++i) v = v << 1 | bit();
    return v;
  }
  int symbol() {
    int c = son_[kRoot];
    while (c < kTable) c = son_[c + bit()];
    c -= kTable;
    update(c);
    return c;
  }
  // The upper six bits of a match's distance come from a fixed code table.
  int position() {
    int i = byte(), hi, len;
    if (i < 0x20)
      hi = 0, len = 3;
    else if (i < 0x50)
      hi = 1 + (i - 0x20) / 16, len = 4;
    else if (i < 0x90)
      hi = 4 + (i - 0x50) / 8, len = 5;
    else if (i < 0xC0)
      hi = 12 + (i - 0x90) / 4, len = 6;
    else if (i < 0xF0)
      hi = 24 + (i - 0xC0) / 2, len = 7;
    else
      hi = 48 + (i - 0xF0), len = 8;
    for (int j = len - 2; j > 0; --j) i = (i << 1) | bit();
    return hi << 6 | (i & 0x3F);
  }
  void rebuild() {
    int j = 0;
    for (int i = 0; i < kTable; ++i)
      if (son_[i] >= kTable) {
        freq_[j] = (freq_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    for (int i = 0, k; j < kTable; i += 2, ++j) {
      unsigned f = freq_[j] = freq_[i] + freq_[i + 1];
      for (k = j - 1; f < freq_[k]; --k) {
      }
      ++k;
      size_t l = size_t(j - k);
      std::memmove(&freq_[k + 1], &freq_[k], l * sizeof freq_[0]);
      freq_[k] = f;
      std::memmove(&son_[k + 1], &son_[k], l * sizeof son_[0]);
      son_[k] = i;
    }
    for (int i = 0; i < kTable; ++i) {
      int k = son_[i];
      if (k >= kTable)
        prnt_[k] = i;
      else
        prnt_[k] = prnt_[k + 1] = i;
    }
  }
  void update(int c) {
    if (freq_[kRoot] == kMaxFreq) rebuild();
    c = prnt_[c + kTable];
    do {
      unsigned k = ++freq_[c];
      int l = c + 1;
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = k;
        int i = son_[c];
        prnt_[i] = l;
        if (i < kTable) prnt_[i + 1] = l;
        int j = son_[l];
        son_[l] = i;
        prnt_[j] = c;
        if (j < kTable) prnt_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
    } while ((c = prnt_[c]) != 0);
  }

  const uint8_t* in_;
  size_t n_, at_ = 0;
  unsigned buf_ = 0;
  int bits_ = 0;
  bool over_ = false;
  std::array<unsigned, kTable + 1> freq_{};
  std::array<int, kTable + kChars> prnt_{};
  std::array<int, kTable> son_{};
};

}  // namespace

std::vector<uint8_t> unlzhuf(const uint8_t* in, size_t n, uint64_t max) {
  return Unpacker(in, n).run(max);
}

}  // namespace platform
