#include "scan/names.h"

#include <cstring>

#include "dos/dosname.h"

namespace scan {

namespace {

bool control(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

bool forbidden(unsigned char c) {
  return control(c) || (c < 0x80 && std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr);
}

bool part(std::string_view s, size_t most, char* out) {
  if (s.size() > most) return false;
  for (char c : s)
    if (forbidden(static_cast<unsigned char>(c))) return false;
  s.copy(out, s.size());
  return true;
}

}  // namespace

std::optional<DosName> dosname(std::string_view raw) {
  auto [base, ext] = platform::splitext(raw);
  DosName n;
  if (base.empty() || base[0] == ' ') return std::nullopt;
  if (!part(base, 8, n.name) || !part(ext, 3, n.ext)) return std::nullopt;
  return n;
}

bool goodlabel(std::string_view label) {
  if (label.size() != 11) return false;
  for (char c : label)
    if (control(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace scan
