#include "dos/dosname.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "dos/cp437.h"

namespace platform {

namespace {

// Characters DOS refused in a name (its FCB parser's terminators).
bool forbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F ||
         std::string_view("\"/\\[]:|<>+=;, .").find(char(c)) != std::string_view::npos;
}

// Fills one field (name or extension) from s; false on a forbidden character.
bool fill(std::string_view s, char* field, size_t width) {
  size_t k = 0;
  for (char c : s) {
    if (k == width) break;  // DOS cut overlong parts
    if (c == '*') {
      while (k < width) field[k++] = '?';
      break;
    }
    if (forbidden(static_cast<unsigned char>(c))) return false;
    field[k++] = dosupper(c);
  }
  return true;
}

// Characters a short name may keep; anything else becomes "_".
bool shortchar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80) return true;
  return std::string_view("$%'-_@~`!(){}^#&").find(char(c)) != std::string_view::npos;
}

// A host name (UTF-8) in DOS's characters, upper-cased: a character code
// page 437 lacks, or a byte that is not UTF-8, becomes "_" and makes it lossy.
std::string doschars(std::string_view host, bool& lossy) {
  std::string out;
  for (size_t i = 0; i < host.size();) {
    auto cp = nextutf8(host, i);
    uint8_t b = !cp ? 0 : *cp < 0x80 ? uint8_t(*cp) : unitocp437(*cp);
    if (b == 0) {
      b = '_';
      lossy = true;
    }
    out += char(cp437upper(b));
  }
  return out;
}

Name11 stored(Name11 n) {
  n[0] = storedfirst(n[0]);
  return n;
}

// The 11-byte form of a host name that already is a valid 8.3 name.
std::optional<Name11> fits83(std::string_view host) {
  bool lossy = false;
  std::string u = doschars(host, lossy);
  if (lossy) return std::nullopt;
  auto [base, ext] = splitext(u);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  if (base.size() < u.size() && ext.empty()) return std::nullopt;  // "NAME."
  for (char c : base)
    if (!shortchar(static_cast<unsigned char>(c))) return std::nullopt;
  for (char c : ext)
    if (!shortchar(static_cast<unsigned char>(c))) return std::nullopt;
  Name11 n;
  n.fill(' ');
  base.copy(n.data(), base.size());
  ext.copy(n.data() + 8, ext.size());
  return stored(n);
}

std::string shortpart(std::string_view s, size_t width) {
  std::string out;
  for (char c : s) {
    if (out.size() == width) break;
    if (c == ' ' || c == '.') continue;
    out += shortchar(static_cast<unsigned char>(c)) ? c : '_';
  }
  return out;
}

}  // namespace

std::string dotname(const Name11& raw) {
  std::string base(raw.data(), 8), ext(raw.data() + 8, 3);
  base[0] = shownfirst(base[0]);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

Name11 rawname11(std::string_view name) {
  Name11 n;
  n.fill(' ');
  if (name == "." || name == "..") {
    name.copy(n.data(), name.size());
    return n;
  }
  auto [base, ext] = splitext(name);
  base.copy(n.data(), std::min<size_t>(base.size(), 8));
  ext.copy(n.data() + 8, std::min<size_t>(ext.size(), 3));
  return n;
}

std::optional<Name11> fcbform(std::string_view name) {
  if (name == "." || name == "..") return rawname11(name);
  Name11 n;
  n.fill(' ');
  auto [base, ext] = splitext(name);
  if (base.empty()) return std::nullopt;
  if (!fill(base, n.data(), 8) || !fill(ext, n.data() + 8, 3)) return std::nullopt;
  return stored(n);
}

std::optional<Name11> exactname(std::string_view name) {
  auto n = fcbform(name);
  if (n && std::find(n->begin(), n->end(), '?') != n->end()) return std::nullopt;
  return n;
}

bool match11(const Name11& pattern, const Name11& name) {
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && dosupper(pattern[i]) != dosupper(name[i])) return false;
  return true;
}

bool samedosname(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = dosupper(a[i]), y = dosupper(b[i]);
    if (x == '/') x = '\\';
    if (y == '/') y = '\\';
    if (x != y) return false;
  }
  return true;
}

std::optional<std::vector<std::string>> dosparts(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (cur.empty()) return std::nullopt;
  parts.push_back(cur);
  return parts;
}

std::optional<DosPath> splitdospath(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return std::nullopt;
  char l = dosupper(path[0]);
  if (l < 'A' || l > 'Z') return std::nullopt;
  auto parts = dosparts(path.substr(2));
  if (!parts) return std::nullopt;
  DosPath p;
  p.drive = l - 'A' + 1;
  p.last = std::move(parts->back());
  parts->pop_back();
  p.dirs = std::move(*parts);
  return p;
}

std::vector<Name11> shortnames(const std::vector<std::string>& hostnames) {
  std::vector<Name11> out(hostnames.size());
  std::vector<bool> done(hostnames.size());
  std::set<Name11> taken;
  for (size_t i = 0; i < hostnames.size(); ++i) {
    auto n = hostnames[i].empty() || hostnames[i][0] == '.' ? std::nullopt : fits83(hostnames[i]);
    if (n && taken.insert(*n).second) {
      out[i] = *n;
      done[i] = true;
    }
  }
  // The tails ~1..~9 share what they keep of the base, and so do ~10..~99 and
  // so on. Names once taken stay taken, so a kept part whose ~k was the first
  // free one goes on at ~k+1 next time: a folder of many long names alike is
  // not tried from ~1 for every name.
  std::map<std::string, unsigned> next;  // kept part, tail length and extension: first k left
  for (size_t i = 0; i < hostnames.size(); ++i) {
    if (done[i]) continue;
    bool lossy = false;
    std::string dos = doschars(hostnames[i], lossy);
    std::string_view h = dos;
    while (!h.empty() && h[0] == '.') h.remove_prefix(1);
    size_t dot = h.rfind('.');
    std::string base = shortpart(h.substr(0, dot), 8);
    std::string ext = dot == std::string_view::npos ? "" : shortpart(h.substr(dot + 1), 3);
    if (base.empty()) base.push_back('_');
    unsigned* from = nullptr;
    unsigned limit = 0;  // the first k of the next tail length
    for (unsigned k = 1;; ++k) {
      char tail[12];
      int len = std::snprintf(tail, sizeof tail, "~%u", k);
      size_t keep = std::min(base.size(), size_t(8 - len));
      if (k >= limit) {
        limit = k * 10;
        from = &next[base.substr(0, keep) + char('0' + len) + ext];
        if (*from > k) {
          k = std::min(*from, limit) - 1;
          continue;
        }
      }
      Name11 n;
      n.fill(' ');
      base.copy(n.data(), keep);
      std::copy(tail, tail + len, n.data() + keep);
      ext.copy(n.data() + 8, ext.size());
      n = stored(n);
      *from = k + 1;
      if (taken.insert(n).second) {
        out[i] = n;
        break;
      }
    }
  }
  return out;
}

}  // namespace platform
