// Sectors found in the bitstream of a floppy track, as a PC controller finds
// them: IBM MFM (System/34) and FM (3740) address marks, ID and data fields
// and their CRC-CCITT. The bitstream is one bit per cell, a 1 for a flux
// transition, as a data separator or a bitstream image gives it. Every copy
// of a track (each revolution, each image of it) goes through one Gather,
// which keeps the first copy of each sector whose CRC holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "media/sectorimage.h"

namespace platform {

/// A track's cells, the first in the top bit of the first byte. done() ends
/// them with a few zero bytes so that readers may load a word at any cell.
class Cells {
 public:
  static constexpr size_t kPad = 8;
  /// The most cells a track may hold: far beyond any drive, small enough to be safe.
  static constexpr size_t kMax = size_t(1) << 23;
  void clear() { at_ = 0, n_ = 0, acc_ = 0, held_ = 0; }
  size_t size() const { return n_; }
  /// The cells, after done().
  const uint8_t* data() const { return bits_.data(); }
  bool full() const { return n_ >= kMax; }
  /// Appends count cells (at most 32): v's bit count-1 first, its lowest bit
  /// last; v has no bits above those.
  void push(uint64_t v, unsigned count) {
    acc_ = acc_ << count | v;
    held_ += count;
    n_ += count;
    if (held_ >= 32) {
      held_ -= 32;
      if (at_ + 4 > bits_.size()) bits_.resize(std::max<size_t>(1024, bits_.size() * 2));
      uint32_t w = uint32_t(acc_ >> held_);
      bits_[at_] = uint8_t(w >> 24), bits_[at_ + 1] = uint8_t(w >> 16);
      bits_[at_ + 2] = uint8_t(w >> 8), bits_[at_ + 3] = uint8_t(w);
      at_ += 4;
    }
  }
  /// Appends zeros zero cells then a one.
  void pulse(size_t zeros) {
    for (; zeros >= 32; zeros -= 32) push(0, 32);
    push(1, unsigned(zeros + 1));
  }
  /// Ends the cells: the last bytes written out and the padding added.
  void done() {
    bits_.resize(at_);
    for (; held_ >= 8; held_ -= 8) bits_.push_back(uint8_t(acc_ >> (held_ - 8)));
    if (held_) bits_.push_back(uint8_t(acc_ << (8 - held_)));
    held_ = 0;
    bits_.insert(bits_.end(), kPad, 0);
    at_ = bits_.size();  // no more cells after done()
  }

 private:
  std::vector<uint8_t> bits_;
  size_t at_ = 0;  // bytes written
  size_t n_ = 0;
  uint64_t acc_ = 0;
  unsigned held_ = 0;
};

/// The sectors of every copy of every track of a capture.
class Gather {
 public:
  /// Finds the sectors in one copy of the track at physical cylinder cyl,
  /// head head: n cells, packed as Cells holds them (at least Cells::kPad
  /// readable bytes past the end). weak, when given, marks the cells that read
  /// unreliably in the same layout; a field over any of them does not hold.
  /// Returns the ID fields found.
  size_t scan(uint32_t cyl, uint32_t head, const uint8_t* cells, size_t n,
              const uint8_t* weak = nullptr);
  size_t scan(uint32_t cyl, uint32_t head, const Cells& c) {
    return scan(cyl, head, c.data(), c.size());
  }
  /// Sectors found so far whose data held in some copy.
  size_t good() const { return good_; }
  /// Sectors found so far whose data held in no copy.
  size_t bad() const { return sectors_.size() - good_; }
  /// Adds what o found, o's copies after this one's.
  void take(const Gather& o);
  /// Everything found, as a preservation image's contents: a sector whose
  /// data never held is recorded but not held. damage, what the container
  /// itself got wrong, comes first.
  ImageContents contents(const std::vector<std::string>& damage = {});
  /// What each of found found, in their order, as contents().
  static ImageContents contents(const std::vector<Gather>& found,
                                const std::vector<std::string>& damage);

 private:
  struct Found {
    uint8_t code = 0;      // size code of its ID field
    bool held = false;     // a copy's data CRC held
    bool deleted = false;  // that copy had the deleted data mark
    uint32_t at = 0;       // its data in store_
  };
  // Where a sector goes: the cylinder of its ID field when it is this
  // physical track's or, in a 40-track disk read by an 80-track drive, half of it.
  static uint32_t place(uint32_t phys, uint32_t idcyl);
  void found(uint32_t cyl, uint32_t head, const uint8_t* id, const uint8_t* data, bool held,
             bool deleted);
  std::map<uint64_t, Found> sectors_;  // by place: cylinder, head, sector number
  std::vector<uint8_t> store_;
  size_t good_ = 0;
  bool full_ = false;
};

}  // namespace platform
