// What `find` and `export` select: DOS wildcards on file and member names and
// the filters both take, read from the command line. query.h turns them into
// one SQL statement with bound parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/filespec.h"

namespace shelf {

/// A calendar day as typed, YYYY-MM-DD.
struct Day {
  int year = 0, month = 0, day = 0;
  /// The DOS packed form, (year - 1980) * 512 + month * 32 + day, not clamped:
  /// it orders days outside the DOS range correctly against packed dates.
  long packed() const { return long(year - 1980) * 512 + month * 32 + day; }
};

struct Filters {
  std::vector<console::FileSpec> patterns;   ///< a name matching any selects it; none: all
  std::vector<console::FileSpec> typed;      ///< the same as typed, for names CP437 lacks
  std::vector<std::string> words;            ///< --text: each a case-blind substring somewhere
  std::optional<uint64_t> minsize, maxsize;  ///< --size MIN[-MAX], bytes, both inclusive
  std::optional<Day> after, before;          ///< dated on or after, on or before
  std::optional<std::string> disk;           ///< --disk: a label or image path pattern
  std::optional<std::string> hash;           ///< --hash: 8 to 40 lower-case hex digits

  bool any() const {
    return !patterns.empty() || !words.empty() || minsize || maxsize || after || before || disk ||
           hash;
  }
};

enum class Took { no, yes, bad };

/// Reads the option at args[i], "--NAME VALUE" or "--NAME=VALUE": when it is
/// the named one, stores its value, moves i past it and answers true. A
/// missing value sets message.
bool optionvalue(const std::vector<std::string>& args, size_t& i, std::string_view name,
                 std::string& value, std::string& message);

/// Reads the filter option at args[i] into f, moving i past its value: no when
/// args[i] is not a filter, bad (with message) when its value is wrong.
Took takefilter(const std::vector<std::string>& args, size_t& i, Filters& f, std::string& message);

/// A typed wildcard (UTF-8) as dosmatch() compares it: in code page 437, so
/// that "?" is one character and the 8.3 parts count characters, in capitals.
console::FileSpec dospattern(std::string_view typed);
/// A stored name (UTF-8) in the same form; none when code page 437 lacks one
/// of its characters.
std::optional<std::string> dosform(std::string_view name);

/// Reads the arguments of a selecting command: filters, patterns and the
/// command's own options, which own() takes as takefilter does. "--" ends
/// the options. False with message on anything else starting with "-".
template <class Own>
bool readselection(const std::vector<std::string>& args, Filters& f, std::string& message,
                   Own own) {
  bool options = true;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
      continue;
    }
    if (options && a.size() > 1 && a[0] == '-') {
      Took t = own(args, i);
      if (t == Took::no) t = takefilter(args, i, f, message);
      if (t == Took::bad) return false;
      if (t == Took::yes) continue;
      message = "unknown option " + a;
      return false;
    }
    f.patterns.push_back(dospattern(a));
    f.typed.push_back(console::splitspec(a));
  }
  return true;
}

/// The parsers behind the filters, for the tests and the other commands.
std::optional<Day> readday(std::string_view s);
std::optional<uint64_t> readcount(std::string_view s);
/// Lower-case hex of 8 to 40 digits, or none.
std::optional<std::string> readhash(std::string_view s);

/// Whether a disk matches a --disk pattern: its label, its image path or the
/// path's last component, with "*" any run of characters and "?" any one,
/// letters compared without regard to case. (Not wildmatch: there "*" ends
/// the pattern, so "*.IMA" would take every label.)
bool diskmatch(std::string_view pattern, std::string_view label, std::string_view image);

}  // namespace shelf
