#include "scan/filedirx.h"

#include <algorithm>
#include <cstring>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "scan/append.h"
#include "scan/arcadd.h"
#include "scan/names.h"

namespace scan {

using catalogue::cat;
using platform::kBel;

namespace {

// Pattern, path and name list may not outgrow the walk's 255-byte buffers.
constexpr size_t kPathBuffer = 255;
// A list starts with room for a few names.
constexpr uint32_t kListStart = 64;

// The block grows by doubling rather than by each name: moving it once per name
// would leave a hole in the heap behind every name of a directory.
bool grow(NameList& list, const std::string& name) {
  uint32_t used = list.used + uint32_t(name.size()) + 1;
  if (used > list.bytes) {
    uint32_t size = std::max(used, list.bytes * 2);
    auto bigger = platform::CoreBlock::make(size);
    if (!bigger) bigger = platform::CoreBlock::make(size = used);
    if (!bigger) return false;
    list.block = std::move(*bigger);
    list.bytes = size;
  }
  list.used = used;
  list.names.push_back(name);
  return true;
}

}  // namespace

int drivenumber(std::string_view path) {
  if (path.empty()) return 0;
  int n = path[0] & 0x1F;
  return n >= 1 && n <= 26 ? n : 0;
}

std::optional<std::string> rawlabel(platform::Dos& dos, std::string_view pattern) {
  int drive = drivenumber(pattern);
  if (drive == 0) return std::nullopt;
  return dos.drives.getlabel(drive);
}

std::optional<platform::CoreText> volumelabel(platform::Dos& dos, std::string_view pattern) {
  auto label = rawlabel(dos, pattern);
  if (!label) return std::nullopt;
  if (!goodlabel(*label)) {
    dos.con.print("%cVolume label %s is damaged, not used\n", kBel,
                  platform::shown(*label).c_str());
    return std::nullopt;
  }
  auto text = platform::CoreText::make(*label, 12);
  if (!text) dos.con.print("%cOut of memory in FILEDIRX\n", kBel);
  return text;
}

std::optional<NameList> FILEDIRX(platform::Dos& dos, std::string_view pattern, uint16_t attr) {
  platform::Console& con = dos.con;
  NameList list;
  auto block = platform::CoreBlock::make(kListStart);
  if (!block) {
    con.print("%cOut of memory in FILEDIRX\n", kBel);
    return std::nullopt;
  }
  list.block = std::move(*block);
  list.bytes = kListStart;
  list.used = 1;  // the list's final NUL
  platform::FindData d;
  auto search = dos.drives.findfirst(pattern, attr, d);
  for (bool more = search != nullptr; more; more = search->next(d)) {
    if ((d.attribute | 0x21) != (attr | 0x21)) continue;
    std::string raw(d.name, strnlen(d.name, sizeof d.name));
    bool directory = (d.attribute | 0x21) == 0x31;
    std::optional<DosName> name;
    if (!(directory && (raw == "." || raw == "..")) && !(name = dosname(raw))) {
      con.print("%cSkipped a damaged name in %s: %s\n", kBel, platform::shown(pattern).c_str(),
                platform::shown(raw).c_str());
      continue;
    }
    if (!grow(list, raw)) {
      con.print("%cOut of memory in FILEDIRX\n", kBel);
      return std::nullopt;
    }
    if (directory) continue;
    FoundFile f{*name, d.date, d.time, d.size, cat.nvolumes, cat.cursubdir};
    Added a = addfile(f);
    if (a == Added::full) {
      con.print("%cReached limit of %d files\n", kBel, filelimit());
      break;
    }
    if (a == Added::nocore) {
      con.print("%cOut of memory in FILEDIRX\n", kBel);
      return std::nullopt;
    }
    if (platform::coreleft() < kCoreFloor) {
      con.print("%cAlmost out of memory, directory partially processed\n", kBel);
      break;
    }
    if (config::cfg.arc && std::strcmp(name->ext, "ARC") == 0 && arcadd(dos, pattern, raw) != 0)
      break;
  }
  return list;
}

void tavofl(platform::Dos& dos, const std::string& path) {
  platform::Console& con = dos.con;
  // Nothing is built in these blocks: they exist so the memory model counts what the PC counted.
  auto patternbuf = platform::CoreBlock::make(kPathBuffer);
  auto subpathbuf = platform::CoreBlock::make(kPathBuffer);
  if (!patternbuf || !subpathbuf) {
    con.print("%cOut of memory in routine tavofl\n", kBel);
    return;
  }
  std::string pattern = path + "*.*";
  auto files = FILEDIRX(dos, pattern, 0);
  if (!files) {
    con.print("%cOut of memory in routine tavofl\n", kBel);
    return;
  }
  if (files->names.empty()) con.print("No files found in %s\n", platform::shown(pattern).c_str());
  files.reset();
  auto subdirs = FILEDIRX(dos, pattern, platform::kAttrDirectory);
  if (!subdirs) {
    con.print("%cOut of memory in routine tavofl\n", kBel);
    return;
  }
  if (subdirs->names.empty()) {
    con.print("No subdirectories in %s\n", platform::shown(pattern).c_str());
    return;
  }
  for (const std::string& name : subdirs->names) {
    if (name[0] == '.') continue;
    std::string subpath = path + name;
    // The child's pattern, subpath + "\*.*", must fit the buffer with its NUL.
    if (subpath.size() + 5 > kPathBuffer) {
      con.print("%cPath too long, not read: %s\n", kBel, platform::shown(subpath).c_str());
      continue;
    }
    Added a = addsubdir(std::string_view(subpath).substr(2));
    if (a == Added::full) {
      con.print("Reached limit of %d subdirectories\n", subdirlimit());
      break;
    }
    if (a == Added::nocore) {
      con.print("%cOut of memory in routine tavofl\n", kBel);
      return;
    }
    tavofl(dos, subpath + "\\");
  }
}

}  // namespace scan
