#include "scan/append.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "config/config.h"

namespace scan {

using catalogue::cat;

void ScanSink::say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  line(platform::vformat(fmt, ap));
  va_end(ap);
}

uint16_t filelimit() {
  return uint16_t(std::min<size_t>(config::cfg.maxfiles, cat.files.size()));
}

uint16_t subdirlimit() {
  return uint16_t(std::min<size_t>(config::cfg.maxsubdirs, cat.subdirnames.size()));
}

Added addfile(const FoundFile& f) {
  uint16_t limit = filelimit();
  if (cat.nfiles >= limit) return Added::full;
  auto r = catalogue::newfile();
  if (!r) return Added::nocore;
  // The record is taken before the limit test so that memory runs out first,
  // as it did when the count was raised and lowered again.
  if (cat.nfiles + 1 >= limit) return Added::full;
  std::copy_n(f.name.name, sizeof r->name, r->name);
  std::copy_n(f.name.ext, sizeof r->ext, r->ext);
  r->date = f.date;
  r->time = f.time;
  r->size = f.size;
  r->volume = f.volume;
  r->subdir = f.subdir;
  uint16_t n = cat.nfiles;
  cat.files[n] = std::move(r);
  cat.order[n] = n;
  cat.nfiles = n + 1;
  return Added::ok;
}

Added addsubdir(std::string_view name) {
  uint16_t limit = subdirlimit();
  if (cat.nsubdirs >= limit) return Added::full;
  auto text = platform::CoreText::make(name);
  if (!text) return Added::nocore;
  if (cat.nsubdirs + 1 >= limit) return Added::full;
  uint16_t n = cat.nsubdirs;
  cat.subdirnames[n] = std::move(text);
  cat.subdirvolumes[n] = cat.nvolumes;
  cat.cursubdir = n;
  cat.nsubdirs = n + 1;
  return Added::ok;
}

Added CatalogueSink::file(const Found& f, std::string_view) {
  Added a = addfile({f.name, f.date, f.time, f.size, cat.nvolumes, cat.cursubdir});
  if (a == Added::ok) container_ = uint16_t(cat.nfiles - 1);
  return a;
}

Added CatalogueSink::member(const Found& f, const MemberFound&) {
  return addfile({f.name, f.date, f.time, f.size, uint16_t(cat.nvolumes | catalogue::kMemberFlag),
                  container_});
}

bool CatalogueSink::archives() {
  return config::cfg.arc;
}

size_t CatalogueSink::memberroom() {
  uint16_t limit = scan::filelimit();
  return limit > cat.nfiles ? size_t(limit - cat.nfiles) : 1;
}

}  // namespace scan
