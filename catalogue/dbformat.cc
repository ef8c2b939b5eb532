#include "catalogue/dbformat.h"

#include <cstring>

#include "dos/coding.h"

namespace catalogue {

using platform::get16;
using platform::get32;
using platform::put16;
using platform::put32;

VolumeFields decodevolume(const unsigned char* rec) {
  VolumeFields v;
  std::memcpy(v.name, rec, 11);
  v.total = get32(rec + 11);
  v.free = get32(rec + 15);
  v.files = get16(rec + 19);
  v.subdirs = get16(rec + 21);
  v.indexed = get16(rec + 23);
  v.bootable = char(rec[25]);
  return v;
}

void encodevolume(const VolumeFields& v, unsigned char* rec) {
  std::memcpy(rec, v.name, 11);
  put32(rec + 11, v.total);
  put32(rec + 15, v.free);
  put16(rec + 19, v.files);
  put16(rec + 21, v.subdirs);
  put16(rec + 23, v.indexed);
  rec[25] = uint8_t(v.bootable);
}

FileFields decodefile(const unsigned char* rec) {
  FileFields f;
  std::memcpy(f.name, rec, 9);
  std::memcpy(f.ext, rec + 9, 4);
  f.date = get16(rec + 13);
  f.time = get16(rec + 15);
  f.size = get32(rec + 17);
  f.volume = get16(rec + 21);
  f.subdir = get16(rec + 23);
  return f;
}

void encodefile(const FileFields& f, unsigned char* rec) {
  std::memcpy(rec, f.name, 9);
  std::memcpy(rec + 9, f.ext, 4);
  put16(rec + 13, f.date);
  put16(rec + 15, f.time);
  put32(rec + 17, f.size);
  put16(rec + 21, f.volume);
  put16(rec + 23, f.subdir);
}

Header readmagic(BufIn& in, bool& release1) {
  std::string line;
  if (!in.getln(line, 9)) return Header::readerror;
  if (line != kMagic) return Header::notdatabase;
  if (!in.getln(line, 7)) return Header::readerror;
  release1 = !line.empty() && line[0] == '1';
  return Header::ok;
}

bool readcounts(BufIn& in, Counts& c) {
  long d = in.get16(), s = in.get16(), f = in.get16();
  if (d < 0 || s < 0 || f < 0 || d == kEndWord || s == kEndWord || f == kEndWord) return false;
  c.disks = uint16_t(d);
  c.subdirs = uint16_t(s);
  c.files = uint16_t(f);
  return true;
}

bool writeheader(BufOut& out, const Counts& c) {
  unsigned char w[6];
  put16(w, c.disks);
  put16(w + 2, c.subdirs);
  put16(w + 4, c.files);
  return out.putln(kMagic) && out.putln(kVersion) && out.write(w, sizeof w);
}

bool readsubdir(BufIn& in, uint16_t& volume, std::string& line) {
  long vol = in.get16();
  if (vol < 0 || vol == kEndWord || !in.gettext(line, kLineMax + 1)) return false;
  volume = uint16_t(vol);
  return true;
}

void putsubdir(std::string& out, uint16_t volume, std::string_view path, std::string& scratch) {
  put16(out, volume);
  out += safeline(path, scratch);
  out += '\n';
}

Marked readmarked(BufIn& in, std::string& line) {
  int marker = in.getc();
  if (marker < 0 || marker == kEndByte) return Marked::readerror;
  if (marker == kNoText) return Marked::none;
  if (!in.gettext(line, kLineMax + 1)) return Marked::readerror;
  return Marked::text;
}

std::string_view safeline(std::string_view text, std::string& scratch) {
  if (text.size() <= size_t(kLineMax) && text.find('\n') == std::string_view::npos) return text;
  scratch.assign(text.substr(0, kLineMax));
  for (char& c : scratch)
    if (c == '\n') c = '.';
  return scratch;
}

void putmarked(std::string& out, std::optional<std::string_view> text, std::string& scratch) {
  if (!text) {
    out += kNoText;
    return;
  }
  out += kText;
  out += safeline(*text, scratch);
  out += '\n';
}

}  // namespace catalogue
