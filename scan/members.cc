#include "scan/members.h"

#include <algorithm>
#include <set>

#include "dos/cp437.h"
#include "dos/dosname.h"

namespace scan {

using platform::kBel;

namespace {

// No file system holds a longer name; a longer one is a lie of the header.
constexpr size_t kLongestName = 255;

std::string lastpart(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool damaged(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return true;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// The name in code page 437 and DOS's capitals; none when a letter is lacking.
std::optional<std::string> dosform(std::string_view name) {
  bool lossy = false;
  std::string s = platform::utf8tocp437(name, '_', &lossy);
  if (lossy) return std::nullopt;
  return platform::cp437upper(s);
}

}  // namespace

ArchiveFile archivefile(ScanSink& sink, std::string_view pattern, std::string_view name) {
  ArchiveFile a;
  a.path = std::string(pattern.substr(0, pattern.size() >= 3 ? pattern.size() - 3 : 0));
  a.path += name;
  a.held = sink.text(a.path, uint32_t(pattern.size() + 10));
  a.shown = platform::shown(a.path);
  return a;
}

uint16_t addmember(ScanSink& sink, const Found& f, const MemberFound& m, const char* routine) {
  Added a = sink.member(f, m);
  if (a == Added::full) {
    sink.say("%cReached limit of %d files\n", kBel, sink.filelimit());
    return 1;
  }
  if (a == Added::nocore) {
    sink.say("%cOut of memory in routine %s\n", kBel, routine);
    return 1;
  }
  if (sink.lowcore()) {
    sink.say("%cAlmost out of memory, directory partially processed\n", kBel);
    return 1;
  }
  return 0;
}

uint16_t addmembers(ScanSink& sink, const ArchiveFile& arc, const MemberList& list,
                    const char* routine) {
  if (!list.problem.empty()) sink.say(list.problem.c_str(), arc.shown.c_str());
  // Real 8.3 names stand as they are, repeats included; every other name gets
  // the short form a host folder would give it, clear of all the others.
  std::vector<std::optional<DosName>> names(list.members.size());
  std::vector<size_t> longones;
  std::set<std::string> plain;
  for (size_t i = 0; i < list.members.size(); i++) {
    std::string last = lastpart(list.members[i].path);
    if (damaged(last)) {
      sink.say("%cSkipped a damaged name in %s: %s\n", kBel, arc.shown.c_str(),
               platform::shown(last.substr(0, kLongestName)).c_str());
      continue;
    }
    auto u = dosform(last);
    if (u && (names[i] = dosname(*u))) {
      plain.insert(*u);
    } else {
      longones.push_back(i);
    }
  }
  if (!longones.empty()) {
    std::vector<std::string> hostnames(plain.begin(), plain.end());
    for (size_t i : longones) hostnames.push_back(lastpart(list.members[i].path));
    auto shorts = platform::shortnames(hostnames);
    for (size_t k = 0; k < longones.size(); k++)
      names[longones[k]] = dosname(platform::dotname(shorts[plain.size() + k]));
  }
  for (size_t i = 0; i < list.members.size(); i++) {
    if (!names[i]) continue;
    const Member& m = list.members[i];
    if (addmember(sink, {*names[i], m.date, m.time, m.size, 0}, {m.path, m.packing}, routine) != 0)
      return 1;
  }
  return 0;
}

uint16_t readmembers(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                     std::string_view name, MemberReader reader, const char* routine) {
  ArchiveFile arc = archivefile(sink, pattern, name);
  auto in = drives.open(arc.path);
  if (!in) {
    sink.say("Unable to open %s\n", arc.shown.c_str());
    return 0;
  }
  return addmembers(sink, arc, reader(*in, sink.memberroom()), routine);
}

}  // namespace scan
