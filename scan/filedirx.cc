#include "scan/filedirx.h"

#include <algorithm>
#include <cstring>

#include "scan/append.h"
#include "scan/arcadd.h"
#include "scan/arjadd.h"
#include "scan/names.h"
#include "scan/zipadd.h"

namespace scan {

using platform::kBel;

namespace {

// Pattern, path and name list may not outgrow the walk's 255-byte buffers.
constexpr size_t kPathBuffer = 255;
// A list starts with room for a few names.
constexpr uint32_t kListStart = 64;

// The block grows by doubling rather than by each name: moving it once per name
// would leave a hole in the heap behind every name of a directory.
bool grow(ScanSink& sink, NameList& list, const std::string& name) {
  uint32_t used = list.used + uint32_t(name.size()) + 1;
  if (used > list.bytes) {
    uint32_t size = std::max(used, list.bytes * 2);
    auto bigger = sink.block(size);
    if (!bigger) bigger = sink.block(size = used);
    if (!bigger) return false;
    list.block = std::move(*bigger);
    list.bytes = size;
  }
  list.used = used;
  list.names.push_back(name);
  return true;
}

// The archives whose members are catalogued, by extension. A .PAK has the
// .ARC layout.
using ArchiveReader = uint16_t (*)(platform::Drives&, ScanSink&, std::string_view,
                                   std::string_view);
ArchiveReader archivereader(const char* ext) {
  static const struct {
    const char* ext;
    ArchiveReader reader;
  } readers[] = {{"ARC", arcadd}, {"PAK", arcadd}, {"ZIP", zipadd},
                 {"LZH", lzhadd}, {"LHA", lzhadd}, {"ARJ", arjadd}};
  for (const auto& r : readers)
    if (std::strcmp(ext, r.ext) == 0) return r.reader;
  return nullptr;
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

std::optional<NameList> FILEDIRX(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                                 uint16_t attr) {
  NameList list;
  auto block = sink.block(kListStart);
  if (!block) {
    sink.say("%cOut of memory in FILEDIRX\n", kBel);
    return std::nullopt;
  }
  list.block = std::move(*block);
  list.bytes = kListStart;
  list.used = 1;  // the list's final NUL
  // Bits that do not decide what an entry is: read-only and archive, and
  // hidden and system for a sink that takes those too.
  const uint16_t hidden = sink.hidden() ? platform::kAttrHidden | platform::kAttrSystem : 0;
  const uint16_t aside = 0x21 | hidden;
  platform::FindData d;
  auto search = drives.findfirst(pattern, attr | hidden, d);
  for (bool more = search != nullptr; more; more = search->next(d)) {
    if ((d.attribute | aside) != (attr | aside)) continue;
    std::string raw(d.name, strnlen(d.name, sizeof d.name));
    bool directory = (d.attribute | aside) == (0x10 | aside);
    std::optional<DosName> name;
    if (!(directory && (raw == "." || raw == "..")) && !(name = dosname(raw))) {
      sink.say("%cSkipped a damaged name in %s: %s\n", kBel, platform::shown(pattern).c_str(),
               platform::shown(raw).c_str());
      continue;
    }
    if (!grow(sink, list, raw)) {
      sink.say("%cOut of memory in FILEDIRX\n", kBel);
      return std::nullopt;
    }
    if (directory) continue;
    std::string path(pattern.substr(0, pattern.size() >= 3 ? pattern.size() - 3 : 0));
    path += raw;
    Added a = sink.file({*name, d.date, d.time, d.size, d.attribute}, path);
    if (a == Added::full) {
      sink.say("%cReached limit of %d files\n", kBel, sink.filelimit());
      break;
    }
    if (a == Added::nocore) {
      sink.say("%cOut of memory in FILEDIRX\n", kBel);
      return std::nullopt;
    }
    if (sink.lowcore()) {
      sink.say("%cAlmost out of memory, directory partially processed\n", kBel);
      break;
    }
    if (sink.archives()) {
      auto reader = archivereader(name->ext);
      if (reader && reader(drives, sink, pattern, raw) != 0) break;
    }
  }
  return list;
}

void tavofl(platform::Drives& drives, ScanSink& sink, const std::string& path) {
  // Nothing is built in these blocks: they exist so the memory model counts what the PC counted.
  auto patternbuf = sink.block(kPathBuffer);
  auto subpathbuf = sink.block(kPathBuffer);
  if (!patternbuf || !subpathbuf) {
    sink.say("%cOut of memory in routine tavofl\n", kBel);
    return;
  }
  std::string pattern = path + "*.*";
  auto files = FILEDIRX(drives, sink, pattern, 0);
  if (!files) {
    sink.say("%cOut of memory in routine tavofl\n", kBel);
    return;
  }
  if (files->names.empty()) sink.say("No files found in %s\n", platform::shown(pattern).c_str());
  files.reset();
  auto subdirs = FILEDIRX(drives, sink, pattern, platform::kAttrDirectory);
  if (!subdirs) {
    sink.say("%cOut of memory in routine tavofl\n", kBel);
    return;
  }
  if (subdirs->names.empty()) {
    sink.say("No subdirectories in %s\n", platform::shown(pattern).c_str());
    return;
  }
  for (const std::string& name : subdirs->names) {
    if (name[0] == '.') continue;
    std::string subpath = path + name;
    // The child's pattern, subpath + "\*.*", must fit the buffer with its NUL.
    if (subpath.size() + 5 > kPathBuffer) {
      sink.say("%cPath too long, not read: %s\n", kBel, platform::shown(subpath).c_str());
      continue;
    }
    Added a = sink.subdir(std::string_view(subpath).substr(2));
    if (a == Added::full) {
      sink.say("Reached limit of %d subdirectories\n", sink.subdirlimit());
      break;
    }
    if (a == Added::nocore) {
      sink.say("%cOut of memory in routine tavofl\n", kBel);
      return;
    }
    tavofl(drives, sink, subpath + "\\");
  }
}

void tavofl(platform::Dos& dos, const std::string& path) {
  CatalogueSink sink(dos.con);
  tavofl(dos.drives, sink, path);
}

}  // namespace scan
