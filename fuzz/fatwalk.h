// A walk over every folder and file of a volume, bounded, and a small sound
// FAT12 volume to patch: what the fuzz targets of the disk readers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/fat.h"

namespace fuzzing {

inline void walk(platform::Volume& v, std::vector<std::string>& dirs, int& budget) {
  auto entries = v.list(dirs);
  if (!entries) return;
  for (const platform::Entry& e : *entries) {
    if (--budget < 0) return;
    std::string name = platform::dotname(e.name);
    if (e.name[0] == '.' || (e.attr & platform::kAttrLabel)) continue;
    if (e.attr & platform::kAttrDirectory) {
      if (dirs.size() >= 8) continue;
      dirs.push_back(name);
      walk(v, dirs, budget);
      dirs.pop_back();
    } else if (auto in = v.open(dirs, name)) {
      char buf[512];
      for (int i = 0; i < 16 && in->read(buf, sizeof buf) > 0; ++i) {
      }
      in->skip(100);
      in->getc();
    }
  }
}

// A small sound FAT12 volume: a label, a directory with a file, a two-cluster
// file. Inputs that start with 'P' are patches over it, which reaches deep
// into the reader quickly; any other input is the medium itself.
inline std::string templateimage() {
  std::string img(64 * 512, '\0');
  auto put16 = [&](size_t off, unsigned v) {
    img[off] = char(v & 0xFF);
    img[off + 1] = char(v >> 8);
  };
  img[0] = char(0xEB), img[1] = 0x3C, img[2] = char(0x90);
  put16(11, 512), img[13] = 1, put16(14, 1), img[16] = 2, put16(17, 16), put16(19, 64);
  img[21] = char(0xF8), put16(22, 1), img[38] = 0x29;
  img.replace(43, 11, "FUZZDISK   ");
  auto fat = [&](unsigned c, unsigned v) {
    for (size_t base : {512u, 1024u}) {
      size_t off = base + c + c / 2;
      unsigned w = uint8_t(img[off]) | uint8_t(img[off + 1]) << 8;
      w = c & 1 ? (w & 0x000F) | v << 4 : (w & 0xF000) | v;
      put16(off, w);
    }
  };
  fat(0, 0xFF8), fat(1, 0xFFF), fat(2, 0xFFF), fat(3, 4), fat(4, 0xFFF), fat(5, 0xFFF);
  auto entry = [&](size_t off, const char* name, int attr, unsigned cluster, unsigned size) {
    img.replace(off, 11, name);
    img[off + 11] = char(attr);
    put16(off + 26, cluster);
    put16(off + 28, size & 0xFFFF);
    put16(off + 30, size >> 16);
  };
  size_t root = 3 * 512, sub = 4 * 512;
  entry(root, "FUZZDISK   ", 0x08, 0, 0);
  entry(root + 32, "\x41l\0o\0n\0g\0\0\0", 0x0F, 0, 0);
  entry(root + 64, "SUB        ", 0x10, 2, 0);
  entry(root + 96, "BIG     TXT", 0x20, 3, 1000);
  entry(sub, ".          ", 0x10, 2, 0);
  entry(sub + 32, "..         ", 0x10, 0, 0);
  entry(sub + 64, "IN      TXT", 0x21, 5, 10);
  return img;
}

/// Bytes with patches applied: each three bytes of data (from data[1]) put a
/// byte at an offset; now and then the result is cut short.
inline std::string patched(std::string bytes, const uint8_t* data, size_t size) {
  for (size_t i = 1; i + 2 < size; i += 3)
    bytes[(size_t(data[i]) << 8 | data[i + 1]) % bytes.size()] = char(data[i + 2]);
  if (size % 7 == 0) bytes.resize((size * 97) % bytes.size());
  return bytes;
}

}  // namespace fuzzing
