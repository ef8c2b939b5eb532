// Stand-ins for operations being written on other branches.
#include "catalogue/catalogue.h"
#include "config/config.h"
#include "shell/options.h"

namespace config {

Config cfg;

void setconf(platform::Dos&, int mode) {
  if (mode != 0) return;
  bool big = platform::coreleft() > 115500;
  cfg.maxfiles = big ? 3000 : 1000;
  cfg.maxdisks = big ? 300 : 100;
  cfg.maxsubdirs = big ? 600 : 200;
  catalogue::allocarrays(cfg.maxfiles, cfg.maxdisks, cfg.maxsubdirs);
}

void setdrive(platform::Console&) {}

}  // namespace config

namespace shell {

std::optional<std::string> rescue(platform::Dos&) {
  return std::nullopt;
}

}  // namespace shell
