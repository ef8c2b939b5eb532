#include "catalogue/rescue.h"

#include <cstdio>

#include "catalogue/complete.h"
#include "catalogue/dbfile.h"
#include "dos/dosname.h"

namespace catalogue {

namespace {

// Writes the Catalogue under a free name completed against base; none when
// the place cannot be written.
std::optional<std::string> writebeside(platform::Files& files, const std::string& base) {
  for (int n = 0; n < 100; n++) {
    char ext[8];
    if (n == 0)
      std::snprintf(ext, sizeof ext, ".RES");
    else
      std::snprintf(ext, sizeof ext, ".R%02d", n);
    std::string name = complete(ext, base);
    if (platform::samedosname(name, base) || files.exists(name)) continue;
    // Created only where no file is, so a file that is there but cannot be
    // read is passed over too; a failed write takes its own file away again.
    auto out = files.createnew(name);
    if (!out) continue;
    BufOut buf(*out);
    if (!writecat(buf) || !buf.flush() || !out->close()) {
      out.reset();
      files.remove(name);
      return std::nullopt;
    }
    return name;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> rescue(platform::Dos& dos) {
  std::string base = dbname.value_or(defaultdbname());
  if (auto name = writebeside(dos.files, base)) return name;
  NameParts p = splitname(base);
  std::string here = (p.base.empty() ? std::string("DORNAVIK") : p.base) + p.ext;
  if (here == base) return std::nullopt;
  return writebeside(dos.files, here);
}

}  // namespace catalogue
