#include "catalogue/complete.h"

namespace catalogue {

NameParts splitname(std::string_view name) {
  NameParts p;
  if (name.size() >= 2 && name[1] == ':') {
    p.drive = name.substr(0, 2);
    name.remove_prefix(2);
  }
  if (auto slash = name.find_last_of("\\/"); slash != std::string_view::npos) {
    p.dir = name.substr(0, slash + 1);
    name.remove_prefix(slash + 1);
  }
  auto dot = name.find('.');
  p.base = name.substr(0, std::min<size_t>(dot, 8));
  if (dot != std::string_view::npos) p.ext = name.substr(dot, 4);
  return p;
}

std::string complete(std::string_view typed, std::string_view def) {
  NameParts t = splitname(typed), d = splitname(def);
  auto pick = [](const std::string& a, const std::string& b) { return a.empty() ? b : a; };
  return pick(t.drive, d.drive) + pick(t.dir, d.dir) + pick(t.base, d.base) + pick(t.ext, d.ext);
}

}  // namespace catalogue
