#include "shelf/filters.h"

#include <utility>

#include "dos/cp437.h"
#include "dos/dosname.h"

namespace shelf {

namespace {

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// "*" any run of characters, "?" any one, the rest compared case-blind; the
// usual two-pointer walk, backing up to the last "*" on a mismatch.
bool globmatch(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || platform::dosupper(pattern[p]) ==
                                                               platform::dosupper(text[t]))) {
      p++;
      t++;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

}  // namespace

std::optional<std::string> dosform(std::string_view name) {
  bool lossy = false;
  std::string dos = platform::utf8tocp437(name, '_', &lossy);
  if (lossy) return std::nullopt;
  return platform::cp437upper(dos);
}

console::FileSpec dospattern(std::string_view typed) {
  // A character code page 437 lacks matches no name's (those are matched
  // as typed): 01h is in no name.
  return console::splitspec(platform::cp437upper(platform::utf8tocp437(typed, '\x01')));
}

std::optional<Day> readday(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!digit(s[i])) return std::nullopt;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; i++) v = v * 10 + (s[i] - '0');
    return v;
  };
  Day d{num(0, 4), num(5, 2), num(8, 2)};
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > days[d.month - 1]) return std::nullopt;
  bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  if (d.month == 2 && d.day == 29 && !leap) return std::nullopt;
  return d;
}

std::optional<uint64_t> readcount(std::string_view s) {
  if (s.empty() || s.size() > 19) return std::nullopt;  // 19 digits always fit
  uint64_t v = 0;
  for (char c : s) {
    if (!digit(c)) return std::nullopt;
    v = v * 10 + uint64_t(c - '0');
  }
  return v;
}

std::optional<std::string> readhash(std::string_view s) {
  if (s.size() < 8 || s.size() > 40) return std::nullopt;
  std::string hex;
  for (char c : s) {
    char l = c >= 'A' && c <= 'F' ? char(c + 0x20) : c;
    if (!digit(l) && !(l >= 'a' && l <= 'f')) return std::nullopt;
    hex += l;
  }
  return hex;
}

bool diskmatch(std::string_view pattern, std::string_view label, std::string_view image) {
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  if (!label.empty() && globmatch(pattern, label)) return true;
  size_t slash = image.rfind('/');
  std::string_view base = slash == std::string_view::npos ? image : image.substr(slash + 1);
  return globmatch(pattern, image) || globmatch(pattern, base);
}

bool optionvalue(const std::vector<std::string>& args, size_t& i, std::string_view name,
                 std::string& value, std::string& message) {
  std::string_view a = args[i];
  if (a.substr(0, name.size()) != name) return false;
  if (a.size() == name.size()) {
    if (i + 1 >= args.size()) {
      message = std::string(name) + " needs a value";
      return true;
    }
    value = args[++i];
    return true;
  }
  if (a[name.size()] != '=') return false;
  value = std::string(a.substr(name.size() + 1));
  return true;
}

Took takefilter(const std::vector<std::string>& args, size_t& i, Filters& f, std::string& message) {
  std::string v;
  message.clear();
  auto bad = [&](std::string text) {
    message = std::move(text);
    return Took::bad;
  };
  if (optionvalue(args, i, "--text", v, message)) {
    if (!message.empty()) return Took::bad;
    size_t before = f.words.size();
    for (size_t at = 0; at < v.size();) {
      size_t end = v.find_first_of(" \t", at);
      if (end == std::string::npos) end = v.size();
      if (end > at) f.words.push_back(v.substr(at, end - at));
      at = end + 1;
    }
    if (f.words.size() == before) return bad("--text needs at least one word");
    return Took::yes;
  }
  if (optionvalue(args, i, "--size", v, message)) {
    if (!message.empty()) return Took::bad;
    size_t dash = v.find('-');
    auto lo = readcount(v.substr(0, dash));
    std::optional<uint64_t> hi;
    if (dash != std::string::npos) hi = readcount(v.substr(dash + 1));
    if (!lo || (dash != std::string::npos && !hi))
      return bad("--size wants MIN or MIN-MAX in bytes, not \"" + v + "\"");
    if (hi && *hi < *lo) return bad("--size " + v + ": the maximum is below the minimum");
    f.minsize = lo;
    f.maxsize = hi;
    return Took::yes;
  }
  for (auto [name, into] : {std::pair{"--after", &f.after}, std::pair{"--before", &f.before}}) {
    if (!optionvalue(args, i, name, v, message)) continue;
    if (!message.empty()) return Took::bad;
    auto d = readday(v);
    if (!d) return bad(std::string(name) + " wants a date YYYY-MM-DD, not \"" + v + "\"");
    *into = d;
    return Took::yes;
  }
  if (optionvalue(args, i, "--disk", v, message)) {
    if (!message.empty()) return Took::bad;
    if (v.empty()) return bad("--disk needs a label or an image path");
    f.disk = v;
    return Took::yes;
  }
  if (optionvalue(args, i, "--hash", v, message)) {
    if (!message.empty()) return Took::bad;
    f.hash = readhash(v);
    if (!f.hash)
      return bad("--hash wants 8 to 40 hexadecimal digits (CRC-32, MD5 or SHA-1), not \"" + v +
                 "\"");
    return Took::yes;
  }
  return Took::no;
}

}  // namespace shelf
