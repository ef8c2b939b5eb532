// The floor for reading floppy images: opens each image named on the command
// line, preads the boot sector, one FAT, the root directory and every
// subdirectory's clusters, counts the entries and the free clusters, and
// prints the totals. No checks beyond what keeps it in bounds: it is what the
// machine needs to do, not what a careful reader does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

uint32_t le16(const uint8_t* p) {
  return p[0] | p[1] << 8;
}
uint32_t le32(const uint8_t* p) {
  return le16(p) | le16(p + 2) << 16;
}

struct Image {
  int fd;
  int bits;
  uint32_t clusters, clusterbytes;
  uint64_t datastart;
  std::vector<uint8_t> fat;

  uint32_t next(uint32_t c) const {
    if (bits == 12) {
      uint32_t v = le16(&fat[c + c / 2]);
      return c & 1 ? v >> 4 : v & 0xFFF;
    }
    if (bits == 16) return le16(&fat[c * 2]);
    return le32(&fat[c * 4]) & 0x0FFFFFFF;
  }
  bool end(uint32_t c) const { return c < 2 || c >= clusters + 2; }
};

long entries = 0;

void walk(const Image& im, const uint8_t* dir, size_t n, int depth);

void subdir(const Image& im, uint32_t c, int depth) {
  std::vector<uint8_t> buf(im.clusterbytes);
  for (int k = 0; !im.end(c) && k < 65536; ++k, c = im.next(c)) {
    if (pread(im.fd, buf.data(), buf.size(),
              off_t(im.datastart + uint64_t(c - 2) * im.clusterbytes)) <= 0)
      return;
    walk(im, buf.data(), buf.size(), depth);
  }
}

void walk(const Image& im, const uint8_t* dir, size_t n, int depth) {
  for (size_t i = 0; i + 32 <= n; i += 32) {
    const uint8_t* e = dir + i;
    if (e[0] == 0) return;
    if (e[0] == 0xE5 || (e[11] & 0x3F) == 0x0F) continue;
    ++entries;
    if ((e[11] & 0x18) == 0x10 && e[0] != '.' && depth < 32) {
      uint32_t c = le16(e + 26) | (im.bits == 32 ? le16(e + 20) << 16 : 0);
      subdir(im, c, depth + 1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long images = 0;
  uint64_t free = 0;
  for (int a = 1; a < argc; ++a) {
    Image im;
    im.fd = open(argv[a], O_RDONLY | O_CLOEXEC);
    if (im.fd < 0) continue;
    uint8_t boot[512];
    if (pread(im.fd, boot, 512, 0) != 512) {
      close(im.fd);
      continue;
    }
    uint32_t bps = le16(boot + 11), spc = boot[13], reserved = le16(boot + 14), fats = boot[16];
    uint32_t rootentries = le16(boot + 17),
             total = le16(boot + 19) ? le16(boot + 19) : le32(boot + 32);
    uint32_t spf = le16(boot + 22) ? le16(boot + 22) : le32(boot + 36);
    if (bps == 0 || spc == 0) {
      close(im.fd);
      continue;
    }
    uint32_t rootbytes = rootentries * 32;
    uint64_t fatstart = uint64_t(reserved) * bps, rootstart = fatstart + uint64_t(fats) * spf * bps;
    im.datastart = rootstart + (rootbytes + bps - 1) / bps * bps;
    im.clusters = uint32_t((uint64_t(total) * bps - im.datastart) / bps / spc);
    im.clusterbytes = bps * spc;
    im.bits = rootentries == 0 ? 32 : im.clusters < 4085 ? 12 : 16;
    im.fat.resize(uint64_t(spf) * bps + 4);
    if (pread(im.fd, im.fat.data(), uint64_t(spf) * bps, off_t(fatstart)) <= 0) {
      close(im.fd);
      continue;
    }
    uint32_t room = uint32_t(uint64_t(spf) * bps * 8 / im.bits);
    if (im.clusters + 2 > room) im.clusters = room - 2;
    for (uint32_t c = 2; c < im.clusters + 2; ++c) free += im.next(c) == 0;
    if (im.bits == 32) {
      subdir(im, le32(boot + 44), 0);
    } else {
      std::vector<uint8_t> root(rootbytes);
      if (pread(im.fd, root.data(), rootbytes, off_t(rootstart)) > 0)
        walk(im, root.data(), rootbytes, 0);
    }
    close(im.fd);
    ++images;
  }
  std::printf("%ld images, %ld entries, %llu free clusters\n", images, entries,
              (unsigned long long)free);
  return 0;
}
