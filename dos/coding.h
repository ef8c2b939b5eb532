// Little-endian numbers, low byte first as the PC stored them, independent of
// the host's byte order: the database and configuration files, boot sectors,
// directory entries and .ARC headers all use these.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline uint16_t get16(const unsigned char* p) {
  return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t get32(const unsigned char* p) {
  return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16;
}

inline void put16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}

inline void put32(unsigned char* p, uint32_t v) {
  put16(p, uint16_t(v & 0xFFFF));
  put16(p + 2, uint16_t(v >> 16));
}

/// Appends v to out.
inline void put16(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}

/// Appends v to out.
inline void put32(std::string& out, uint32_t v) {
  put16(out, uint16_t(v & 0xFFFF));
  put16(out, uint16_t(v >> 16));
}

}  // namespace platform
