// CRC-CCITT (polynomial 1021h, preset FFFFh) as a floppy controller computes
// it over an address mark and the bytes of its field, sent high byte first.
#pragma once

#include <cstdint>

namespace platform {

/// The CRC once it has taken the three A1h sync bytes before an MFM mark.
constexpr uint16_t kCrcAfterSync = 0xCDB4;

inline uint16_t crcccitt(uint16_t crc, uint8_t byte) {
  crc ^= uint16_t(byte << 8);
  for (int i = 0; i < 8; ++i) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  return crc;
}

}  // namespace platform
