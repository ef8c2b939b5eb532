#include "catalogue/diskdel.h"

#include "catalogue/catalogue.h"

namespace catalogue {

int diskdel(platform::Console& con, std::string_view name11, const char* verb) {
  int found = findvolume(name11);
  if (found < 0) return 0;
  const uint16_t v = uint16_t(found);
  con.print("Volume %s %s\n", platform::shown(name11).c_str(), verb);

  cat.volumes[v].reset();
  for (uint16_t i = v; i + 1 < cat.nvolumes; i++) cat.volumes[i] = std::move(cat.volumes[i + 1]);
  cat.nvolumes--;

  // The volume's files are one run before every later volume's, so r is also
  // how far a later member's archive moved.
  uint16_t r = 0;
  for (uint16_t j = 0; j < cat.nfiles; j++) {
    std::unique_ptr<FileRecord> f = std::move(cat.files[j]);
    uint16_t vol = f->vol();
    if (vol == v) {
      r++;
      continue;  // the record, its comment and its category go
    }
    if (vol > v) {
      f->volume = uint16_t((f->volume & kMemberFlag) | (vol - 1));
      if (f->member()) f->subdir = uint16_t(f->subdir - r);
    }
    cat.files[j - r] = std::move(f);
  }
  cat.nfiles = uint16_t(cat.nfiles - r);
  for (uint16_t i = 0; i < cat.nfiles; i++) cat.order[i] = i;

  uint16_t k = 0, first = 0;
  for (uint16_t m = 1; m < cat.nsubdirs; m++) {
    platform::MaybeText name = std::move(cat.subdirnames[m]);
    uint16_t vol = cat.subdirvolumes[m];
    if (vol == v) {
      if (first == 0) first = m;
      k++;
      continue;
    }
    cat.subdirnames[m - k] = std::move(name);
    cat.subdirvolumes[m - k] = vol > v ? uint16_t(vol - 1) : vol;
  }
  if (k > 0)
    for (uint16_t i = 0; i < cat.nfiles; i++) {
      FileRecord& f = *cat.files[i];
      if (!f.member() && f.subdir >= first) f.subdir = uint16_t(f.subdir - k);
    }
  cat.nsubdirs = uint16_t(cat.nsubdirs - k);
  return 1;
}

}  // namespace catalogue
