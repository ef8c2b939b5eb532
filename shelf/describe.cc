#include "shelf/describe.h"

#include <map>

#include "dos/cp437.h"
#include "dos/dosname.h"

namespace shelf {

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(std::move(l));
    start = end + 1;
  }
  return out;
}

std::string stripped(std::string s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// NAME -> text, names upper-cased.
std::map<std::string, std::string> descriptions(const std::string& bytes, bool bbs) {
  std::map<std::string, std::string> out;
  std::string* last = nullptr;
  for (std::string l : lines(bytes)) {
    // 4DOS keeps more after a Ctrl-D; the description ends there.
    if (size_t cut = l.find('\x04'); cut != std::string::npos) l.resize(cut);
    if (bbs && last && !l.empty() && (l[0] == ' ' || l[0] == '\t' || l[0] == '|')) {
      size_t a = l.find_first_not_of(" \t|");
      if (a != std::string::npos) *last += "\n" + stripped(l.substr(a));
      continue;
    }
    last = nullptr;
    std::string name, rest;
    if (!bbs && !l.empty() && l[0] == '"') {
      size_t q = l.find('"', 1);
      if (q == std::string::npos) continue;
      name = l.substr(1, q - 1);
      rest = l.substr(q + 1);
    } else {
      size_t sp = l.find_first_of(" \t");
      if (sp == std::string::npos || sp == 0) continue;
      name = l.substr(0, sp);
      rest = l.substr(sp);
    }
    rest = stripped(rest);
    if (name.empty() || rest.empty()) continue;
    auto [it, fresh] = out.emplace(platform::cp437upper(name), rest);
    if (fresh) last = &it->second;
  }
  for (auto& [name, text] : out) text = platform::asutf8(text);
  return out;
}

}  // namespace

std::string description(const std::string& bytes) {
  std::string out;
  for (const std::string& l : lines(bytes)) {
    std::string t = l;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\x1a')) t.pop_back();
    out += t + "\n";
  }
  while (!out.empty() && (out.back() == '\n')) out.pop_back();
  return platform::asutf8(out);
}

void describe(DiskRow& row, const std::vector<DescriptionFile>& found) {
  // DESCRIPT.ION first: what it says stands.
  for (bool bbs : {false, true}) {
    for (const DescriptionFile& d : found) {
      if (platform::samedosname(d.name, "FILE_ID.DIZ")) {
        if (!bbs && !row.description) {
          std::string text = description(d.bytes);
          if (!text.empty()) row.description = text;
        }
        continue;
      }
      if (platform::samedosname(d.name, "FILES.BBS") != bbs) continue;
      auto texts = descriptions(d.bytes, bbs);
      if (texts.empty()) continue;
      for (FileRow& f : row.files) {
        if (f.dir != d.dir || f.member || f.description) continue;
        // The shelf holds the name in UTF-8, the list in code page 437.
        auto it = texts.find(platform::cp437upper(platform::utf8tocp437(f.name)));
        if (it == texts.end()) it = texts.find(platform::cp437upper(f.name));
        if (it != texts.end()) f.description = it->second;
      }
    }
  }
}

}  // namespace shelf
