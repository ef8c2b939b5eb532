// fluxmake FORMAT RAW OUT [option ...]: a raw image as a capture, through the
// tests' own floppy writer, for the end-to-end tests.
// FORMAT is scp, kryoflux (OUT a folder), hfe, hfe3 or 86f. Options:
//   sectors=N rate=KBITS rpm=N gap3=N cyls=N heads=N revs=N index=CELLS seed=N
//   fm doubled  garble=C,H,S,REV[,REV...]  weak=C,H,S,REV[,REV...]
//   deleted=C,H,S  fmsector=C,H,S
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/fluxencode.h"

namespace {

std::string readall(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeall(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

std::vector<unsigned> numbers(const std::string& s) {
  std::vector<unsigned> v;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, ',');) v.push_back(unsigned(std::stoul(part)));
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform::testing;
  if (argc < 4) {
    std::fprintf(stderr, "usage: fluxmake FORMAT RAW OUT [option ...]\n");
    return 2;
  }
  std::string format = argv[1], raw = readall(argv[2]), out = argv[3];
  Geometry g;
  Reading r;
  Damage d;
  for (int i = 4; i < argc; ++i) {
    std::string a = argv[i], key = a.substr(0, a.find('=')), value;
    if (a.find('=') != std::string::npos) value = a.substr(a.find('=') + 1);
    std::vector<unsigned> v = value.empty() ? std::vector<unsigned>{} : numbers(value);
    auto place = [&] { return std::make_tuple(v.at(0), v.at(1), v.at(2)); };
    if (key == "sectors")
      g.sectors = v.at(0);
    else if (key == "rate")
      g.rate = v.at(0);
    else if (key == "rpm")
      g.rpm = v.at(0);
    else if (key == "gap3")
      g.gap3 = v.at(0);
    else if (key == "cyls")
      g.cyls = v.at(0);
    else if (key == "heads")
      g.heads = v.at(0);
    else if (key == "revs")
      r.revolutions = v.at(0);
    else if (key == "index")
      r.index = v.at(0);
    else if (key == "seed")
      r.seed = v.at(0);
    else if (key == "fm")
      g.fm = true;
    else if (key == "doubled")
      g.doubled = true;
    else if (key == "deleted")
      g.deleted.insert(place());
    else if (key == "fmsector")
      g.fmsectors.insert(place());
    else if (key == "garble" || key == "weak")
      (key == "garble" ? d.garbled : d.weak)[place()] = {v.begin() + 3, v.end()};
    else {
      std::fprintf(stderr, "fluxmake: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (size_t(g.cyls) * g.heads * g.sectors * g.size != raw.size()) {
    std::fprintf(stderr, "fluxmake: the geometry does not match the image's size\n");
    return 2;
  }
  if (format == "kryoflux") {
    std::filesystem::create_directories(out);
    for (const auto& [name, bytes] : kryofluxfiles(raw, g, r, d)) writeall(out + "/" + name, bytes);
    return 0;
  }
  writeall(out, format == "scp"    ? scpfile(raw, g, r, d)
                : format == "hfe"  ? hfefile(raw, g, false, d)
                : format == "hfe3" ? hfefile(raw, g, true, d)
                                   : f86file(raw, g, d));
  return 0;
}
