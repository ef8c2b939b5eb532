// CRC-32 (zlib), MD5 and SHA-1 (nettle) of one stream of bytes, taken in one
// pass. nettle was measured against hashes of our own: its SHA-1 uses the
// CPU's SHA instructions, which a portable one cannot (bench/shelf_bench.py).
#pragma once

#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace shelf {

/// The three hashes of the bytes seen so far.
class Hashes {
 public:
  Hashes();
  void update(const void* p, size_t n);
  /// Ends the pass; the object is then spent.
  void finish();
  uint32_t crc32 = 0;  ///< after finish(), and as it goes
  std::string md5;     ///< 16 bytes, after finish()
  std::string sha1;    ///< 20 bytes, after finish()
  uint64_t bytes = 0;  ///< how many were seen

 private:
  md5_ctx md5_;
  sha1_ctx sha1_;
};

/// SHA-1 alone, for whole images.
class Sha1 {
 public:
  Sha1() { sha1_init(&ctx_); }
  void update(const void* p, size_t n) { sha1_update(&ctx_, n, static_cast<const uint8_t*>(p)); }
  std::string digest();

 private:
  sha1_ctx ctx_;
};

}  // namespace shelf
