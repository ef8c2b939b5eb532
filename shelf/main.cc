// dornavik-shelf: many disks in one searchable shelf. The first word names
// the command; --shelf FILE may stand anywhere before "--".
#include <cstdio>
#include <string>

#include "shelf/commands.h"

namespace {

using shelf::Invocation;

const struct Command {
  const char* name;
  int (*run)(const Invocation&);
} commands[] = {
    {"add", shelf::runadd},       {"find", shelf::runfind},     {"dups", shelf::rundups},
    {"export", shelf::runexport}, {"import", shelf::runimport}, {"remove", shelf::runremove},
    {"info", shelf::runinfo},     {"help", shelf::runhelp},
};

}  // namespace

int main(int argc, char** argv) {
  Invocation inv;
  inv.program = "dornavik-shelf";
  std::vector<std::string> words;
  bool rest = false;  // after "--" every word is an operand
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (!rest && a == "--shelf") {
      if (i + 1 >= argc) {
        shelf::complain("--shelf needs a file");
        return shelf::kNothingDone;
      }
      inv.shelf = argv[++i];
    } else if (!rest && a.rfind("--shelf=", 0) == 0) {
      inv.shelf = a.substr(8);
    } else {
      rest = rest || a == "--";
      words.push_back(a);
    }
  }
  if (words.empty()) {
    shelf::runhelp(inv);
    return shelf::kNothingDone;
  }
  std::string name = words.front();
  if (name == "--help" || name == "-h") name = "help";
  if (name == "--version") words.insert(words.begin(), name = "help");
  for (const Command& c : commands) {
    if (name != c.name) continue;
    inv.args.assign(words.begin() + 1, words.end());
    // "find --help" is "help find", as people type it.
    for (const std::string& a : inv.args) {
      if (a == "--") break;
      if (name != "help" && (a == "--help" || a == "-h")) {
        inv.args = {name};
        return shelf::runhelp(inv);
      }
    }
    return c.run(inv);
  }
  shelf::complain("unknown command " + name + " (dornavik-shelf help lists them)");
  return shelf::kNothingDone;
}
