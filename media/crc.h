// CRC-CCITT (polynomial 1021h, preset FFFFh) as a floppy controller computes
// it over an address mark and the bytes of its field, sent high byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

/// The CRC once it has taken the three A1h sync bytes before an MFM mark.
constexpr uint16_t kCrcAfterSync = 0xCDB4;

inline uint16_t crcccitt(uint16_t crc, uint8_t byte) {
  crc ^= uint16_t(byte << 8);
  for (int i = 0; i < 8; ++i) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  return crc;
}

/// The CRC after n bytes more, a byte a table lookup: for whole tracks of data fields.
inline uint16_t crcccitt(uint16_t crc, const uint8_t* p, size_t n) {
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = crcccitt(0, uint8_t(i));
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = uint16_t(crc << 8 ^ table[(crc >> 8 ^ p[i]) & 0xFF]);
  return crc;
}

}  // namespace platform
