// CRC-CCITT (polynomial 1021h, preset FFFFh) as a floppy controller computes
// it over an address mark and the bytes of its field, sent high byte first.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

/// The CRC once it has taken the three A1h sync bytes before an MFM mark.
constexpr uint16_t kCrcAfterSync = 0xCDB4;

namespace crcdetail {
// A byte at a time: a hostile DMK may send every copy of a large sector
// through it many times over.
constexpr std::array<uint16_t, 256> kTable = [] {
  std::array<uint16_t, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint16_t crc = uint16_t(b << 8);
    for (int i = 0; i < 8; ++i) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    t[b] = crc;
  }
  return t;
}();
}  // namespace crcdetail

inline uint16_t crcccitt(uint16_t crc, uint8_t byte) {
  return uint16_t(crc << 8 ^ crcdetail::kTable[(crc >> 8 ^ byte) & 0xFF]);
}

}  // namespace platform
