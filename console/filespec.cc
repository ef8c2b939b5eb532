#include "console/filespec.h"

#include <string>

#include "console/conio.h"
#include "dos/dosname.h"

namespace console {

int wildmatch(const char* pattern, const char* name) {
  if (!pattern || !name) return 0;
  for (;;) {
    char p = *pattern, n = *name;
    if (p == '*') return 1;
    if (p == '?') {
      // At the end of the name "?" matches nothing and the name stays put.
      if (n) name++;
      pattern++;
      continue;
    }
    if (platform::dosupper(p) != platform::dosupper(n)) return 0;
    if (p == '\0') return 1;
    pattern++;
    name++;
  }
}

FileSpec splitspec(std::string_view typed) {
  const std::string r(typed);
  std::string n = r.substr(0, 8);
  for (size_t i = 0; i < n.size(); i++) {
    if (n[i] == '.') {
      n.resize(i);
      break;
    }
    if (n[i] == '*') {
      n.resize(i + 1);
      break;
    }
  }
  std::string e;
  if (auto dot = r.find('.'); dot != std::string::npos) {
    e = r.substr(dot + 1, 3);
    if (auto star = e.find('*'); star != std::string::npos) e.resize(star + 1);
  }
  return {n, e};
}

bool specmatch(const FileSpec& spec, std::string_view dotname) {
  auto [name, ext] = platform::splitext(dotname);
  return wildmatch(spec.name.c_str(), std::string(name).c_str()) &&
         wildmatch(spec.ext.c_str(), std::string(ext).c_str());
}

Outcome fnparse(platform::Console& con, platform::CoreText& name, platform::CoreText& ext) {
  auto reply = getname(con, 13, 1);
  if (!reply) return Outcome::abandoned;
  auto newname = platform::CoreText::make("", 9);
  std::optional<platform::CoreText> newext;
  if (newname) newext = platform::CoreText::make("", 4);
  if (!newname || !newext) {
    con.print("%cOut of core in fnparse\n", platform::kBel);
    return Outcome::abandoned;
  }
  FileSpec spec = splitspec(reply->str());
  newname->assign(spec.name);
  newext->assign(spec.ext);
  name = std::move(*newname);
  ext = std::move(*newext);
  return Outcome::done;
}

}  // namespace console
