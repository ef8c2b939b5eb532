#include "shelf/records.h"

#include <cstdio>
#include <type_traits>
#include <utility>

#include "dos/console.h"
#include "dos/cp437.h"

namespace shelf {

std::string isodate(uint16_t date) {
  char b[16];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u", 1980u + (date >> 9), (date >> 5) & 15u, date & 31u);
  return b;
}

std::string isotime(uint16_t time) {
  char b[16];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", unsigned(time >> 11), (time >> 5) & 63u,
                (time & 31u) * 2);
  return b;
}

std::string attrletters(uint8_t attributes) {
  std::string s;
  for (auto [bit, letter] : {std::pair{0x01, 'R'}, {0x02, 'H'}, {0x04, 'S'}, {0x20, 'A'}})
    if (attributes & bit) s += letter;
  return s;
}

std::string crchex(uint32_t crc) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", crc);
  return b;
}

void jsonstring(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    // Runs of plain ASCII go over whole.
    size_t plain = i;
    while (plain < text.size()) {
      unsigned char p = static_cast<unsigned char>(text[plain]);
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\') break;
      plain++;
    }
    out.append(text, i, plain - i);
    if ((i = plain) == text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t from = i;
      if (platform::nextutf8(text, i))
        out.append(text, from, i - from);
      else
        out += "\xEF\xBF\xBD";
      continue;
    }
    i++;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

namespace {

// The seventeen values in column order, each as JSON or as CSV writes it.
template <class Put>
void columns(const Record& r, Put put) {
  std::optional<std::string> crc;
  if (r.crc32) crc = crchex(*r.crc32);
  put(r.image, true);
  put(r.imagesha1, true);
  put(r.label, true);
  put(r.path, true);
  put(r.member, true);
  put(r.name, true);
  put(std::to_string(r.size), false);
  put(isodate(r.date), true);
  put(isotime(r.time), true);
  put(attrletters(r.attributes), true);
  put(crc, true);
  put(r.md5, true);
  put(r.sha1, true);
  put(std::string(r.complete ? "true" : "false"), false);
  put(r.comment, true);
  put(r.category, true);
  put(r.description, true);
}

void csvfield(std::string& out, std::string_view v) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += v;
    return;
  }
  out += '"';
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

void jsonline(std::string& out, const Record& r) {
  int k = 0;
  out += '{';
  auto put = [&](const auto& v, bool text) {
    if (k) out += ',';
    jsonstring(out, kColumns[k++]);
    out += ':';
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::optional<std::string>>) {
      if (!v)
        out += "null";
      else
        jsonstring(out, *v);
    } else if (text) {
      jsonstring(out, v);
    } else {
      out += v;
    }
  };
  columns(r, put);
  out += "}\n";
}

void csvheader(std::string& out) {
  bool first = true;
  for (const char* c : kColumns) {
    if (!first) out += ',';
    out += c;
    first = false;
  }
  out += "\r\n";
}

void csvrow(std::string& out, const Record& r) {
  bool first = true;
  auto put = [&](const auto& v, bool) {
    if (!first) out += ',';
    first = false;
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::optional<std::string>>) {
      if (v) csvfield(out, *v);
    } else {
      csvfield(out, v);
    }
  };
  columns(r, put);
  out += "\r\n";
}

std::string terminaltext(std::string_view s, bool utf8) {
  if (!utf8) return platform::shown(platform::utf8tocp437(s, '?'));
  // A UTF-8 terminal takes U+0080..U+009F for controls as well (CSI is
  // U+009B); a byte that is not UTF-8 could start one in another decoder.
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t from = i;
    auto cp = platform::nextutf8(s, i);
    if (!cp || *cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0))
      out += cp ? '.' : '?';
    else
      out.append(s, from, i - from);
  }
  return out;
}

void humanline(std::string& out, const Record& r, bool utf8) {
  auto text = [&](std::string_view s) { out += terminaltext(s, utf8); };
  out += utf8 ? terminaltext(r.image, true) : platform::shown(r.image);
  out += "  ";
  text(r.path);
  if (r.member) {
    out += " > ";
    text(*r.member);
  }
  out += "  " + std::to_string(r.size) + "  " + isodate(r.date) + "  ";
  if (r.label.empty())
    out += "(no label)";
  else
    text(r.label);
  out += '\n';
}

}  // namespace shelf
