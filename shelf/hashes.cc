#include "shelf/hashes.h"

#include <zlib.h>

namespace shelf {

Hashes::Hashes() {
  md5_init(&md5_);
  sha1_init(&sha1_);
}

void Hashes::update(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  bytes += n;
  // zlib takes at most 4 GB a call.
  for (size_t done = 0; done < n;) {
    uInt k = uInt(std::min<size_t>(n - done, 1u << 30));
    crc32 = uint32_t(::crc32(crc32, b + done, k));
    done += k;
  }
  md5_update(&md5_, n, b);
  sha1_update(&sha1_, n, b);
}

void Hashes::finish() {
  md5.resize(MD5_DIGEST_SIZE);
  md5_digest(&md5_, MD5_DIGEST_SIZE, reinterpret_cast<uint8_t*>(md5.data()));
  sha1.resize(SHA1_DIGEST_SIZE);
  sha1_digest(&sha1_, SHA1_DIGEST_SIZE, reinterpret_cast<uint8_t*>(sha1.data()));
}

std::string Sha1::digest() {
  std::string d(SHA1_DIGEST_SIZE, '\0');
  sha1_digest(&ctx_, SHA1_DIGEST_SIZE, reinterpret_cast<uint8_t*>(d.data()));
  return d;
}

}  // namespace shelf
