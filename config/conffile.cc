// The configuration file: getconf and putconf. Layout in docs/config-format.md.
#include <cstring>

#include "config/config.h"
#include "console/conio.h"
#include "console/predef.h"
#include "dos/coding.h"
#include "dos/textio.h"

namespace config {

namespace {

using platform::kBel;
using platform::shown;

constexpr const char* kMagic = "QELCONFIG";

enum class Read { ok, bad, nocore };

// Reads fields one by one, each stored into the Config right after it was read,
// so a file that ends early leaves the earlier fields changed.
struct Reader {
  platform::BufIn& in;

  // A word of FFFFh is what the end of the file gives, so it is never a value.
  bool word(uint16_t& v) {
    long w = in.get16();
    if (w < 0 || w == 0xFFFF) return false;
    v = uint16_t(w);
    return true;
  }
  bool yn(int& v) {
    int c = in.getc();
    if (c < 0 || c == 0xFF) return false;
    v = c == 'Y';
    return true;
  }
  // A line cut short by the end of the file is not stored.
  bool line(std::string& v, int n) {
    std::string buf;
    if (!in.getln(buf, n)) return false;
    v = std::move(buf);
    return true;
  }
};

Read readfile(platform::InStream& file, platform::Console& con, const std::string& name) {
  Config& c = cfg;
  platform::BufIn in(file);
  Reader r{in};
  std::string magic;
  if (!in.getln(magic, 10)) return Read::bad;
  if (std::strncmp(magic.c_str(), kMagic, 8) != 0) {
    con.print("%c%s is not a DORNAVIK configuration file!\n", kBel, shown(name).c_str());
    return Read::bad;
  }
  if (!r.word(c.maxfiles) || !r.word(c.maxdisks) || !r.word(c.maxsubdirs) || !r.yn(c.expert) ||
      !r.word(c.width) || !r.word(c.pagelen) || !r.yn(c.bak) || !r.yn(c.oneline) ||
      !r.yn(c.pause) || !r.yn(c.prsize) || !r.yn(c.prdate) || !r.yn(c.prtime) || !r.yn(c.prsecs) ||
      !r.yn(c.prvolume) || !r.yn(c.prsubdir) || !r.yn(c.prcomment) || !r.yn(c.prcategory) ||
      !r.line(c.root, 4) || !r.line(c.wild, 7))
    return Read::bad;

  // The old list goes only once a sound count is in hand; after that the list
  // holds exactly the entries read whole, so it never names one that was not.
  uint16_t count;
  if (!r.word(count) || count > kMaxExceptions) return Read::bad;
  c.exceptions.clear();
  for (uint16_t i = 0; i < count; i++) {
    auto name = platform::CoreText::make("", 9);
    if (!name) return Read::nocore;
    auto ext = platform::CoreText::make("", 4);
    if (!ext) return Read::nocore;
    std::string n, e;
    if (!r.line(n, 9) || !r.line(e, 4)) return Read::bad;
    name->assign(n);
    ext->assign(e);
    c.exceptions.push_back(Exception{std::move(*name), std::move(*ext)});
  }

  for (auto& text : console::predefined)
    if (!r.line(text, console::kCategoryLen + 1)) return Read::bad;
  if (!r.yn(c.arc) || !r.yn(c.prarcname)) return Read::bad;
  return Read::ok;
}

}  // namespace

int getconf(platform::Dos& dos, const std::string& name) {
  platform::Console& con = dos.con;
  auto in = dos.files.openread(name);
  if (!in) {
    con.print("Configuration file %s not found, configuration unchanged\n", shown(name).c_str());
    return 0;
  }
  // Nothing is read into this block: it exists so the memory model counts what the PC counted.
  auto linebuf = platform::CoreText::make("", 10);
  if (!linebuf) {
    con.print("%cOut of memory in getconf\n", kBel);
    return 0;
  }
  switch (readfile(*in, con, name)) {
    case Read::ok:
      con.print("Configuration initialized from file %s\n", shown(name).c_str());
      return 1;
    case Read::bad:
      con.print("%cError reading configuration file\n", kBel);
      return 0;
    case Read::nocore:
      con.print("%cOut of memory in getconf\n", kBel);
      return 0;
  }
  return 0;
}

void putconf(platform::Dos& dos, const std::string& name) {
  platform::Console& con = dos.con;
  // A replacement: until close() succeeds the old file is untouched.
  auto out = dos.files.replace(name);
  if (!out) {
    con.print("%cUnable to open %s, configuration info not saved\n", kBel, shown(name).c_str());
    return;
  }
  platform::BufOut text(*out);
  bool ok = true;
  auto word = [&](uint16_t v) {
    // The reader takes FFFFh for the end of the file, so it is never written.
    if (!ok || v == 0xFFFF) {
      ok = false;
      return;
    }
    unsigned char b[2];
    platform::put16(b, v);
    ok = text.write(b, 2);
  };
  auto yn = [&](int v) {
    if (ok) ok = text.write(v ? "Y" : "N", 1);
  };
  auto line = [&](std::string_view s) {
    if (ok) ok = text.putln(s);
  };
  const Config& c = cfg;
  line(kMagic);
  word(c.maxfiles);
  word(c.maxdisks);
  word(c.maxsubdirs);
  yn(c.expert);
  word(c.width);
  word(c.pagelen);
  for (int v : {c.bak, c.oneline, c.pause, c.prsize, c.prdate, c.prtime, c.prsecs, c.prvolume,
                c.prsubdir, c.prcomment, c.prcategory})
    yn(v);
  line(c.root);
  line(c.wild);
  word(uint16_t(c.exceptions.size()));
  for (const Exception& e : c.exceptions) {
    line(e.name.str());
    line(e.ext.str());
  }
  for (const std::string& text : console::predefined) line(text);
  yn(c.arc);
  yn(c.prarcname);
  if (!ok || !text.flush() || !out->close())
    con.print("%cError writing configuration file\n", kBel);
}

}  // namespace config
