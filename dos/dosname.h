// DOS 8.3 names: upper-casing and comparing them as DOS did, the 05h/E5h rule
// of the first byte, the 11-byte directory form, the NAME.EXT form find first
// returns, DOS wildcard matching, splitting DOS paths, and the unique short
// names a host directory's long names get.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// ASCII letters in upper case, as DOS upper-cased names; every other byte stays.
inline char dosupper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
}

/// Two names (or paths) DOS takes for the same: ASCII letters compare without
/// regard to case, and "/" and "\" are one separator.
bool samedosname(std::string_view a, std::string_view b);

/// A directory entry whose first byte is E5h is a deleted one, so a name
/// beginning with E5h is stored with 05h: the stored first byte of a name, and
/// the name's own first byte from a stored one.
inline char storedfirst(char c) {
  return c == '\xE5' ? '\x05' : c;
}
inline char shownfirst(char c) {
  return c == '\x05' ? '\xE5' : c;
}

/// "NAME.EXT" split at its first dot: the name, and what follows the dot
/// (empty without one).
inline std::pair<std::string_view, std::string_view> splitext(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

/// A name in its 11-byte directory form: 8 bytes of name, 3 of extension, blank-filled.
using Name11 = std::array<char, 11>;

/// "NAME.EXT" from the stored 11 bytes ("NAME" without an extension; a first
/// byte 05h stands for E5h, as DOS kept it).
std::string dotname(const Name11& raw);

/// "NAME.EXT" in the 11 bytes of a directory entry as they stand: blank-filled,
/// cut to 8 and 3, "." and ".." as themselves; no case change and no checks.
Name11 rawname11(std::string_view name);

/// A typed name ("*.*", "GAMES", "read.me") in the 11-byte form, upper-cased,
/// with "*" filling its field with "?" and overlong parts cut as DOS cut them.
/// None for an empty name or one with characters DOS never allowed in names.
std::optional<Name11> fcbform(std::string_view name);

/// fcbform of a name that must stand for one entry: none for a pattern too.
std::optional<Name11> exactname(std::string_view name);

/// DOS's match: "?" in the pattern matches any byte, anything else itself (ASCII case ignored).
bool match11(const Name11& pattern, const Name11& name);

/// "A:\GAMES\*.*" taken apart: drive 1 (A) .. 26 (Z), the directories, the last part.
struct DosPath {
  int drive = 0;                  ///< 1 = A
  std::vector<std::string> dirs;  ///< the directories from the root, in order
  std::string last;               ///< the final component (a file name or a pattern)
};

/// The components of a path without its drive ("\GAMES\X.COM", "db/my.dir"):
/// "\" and "/" both separate and empty components are dropped. None when no
/// final component follows the last separator.
std::optional<std::vector<std::string>> dosparts(std::string_view path);

/// Splits a DOS path with a drive letter; "\" and "/" both separate. None
/// without a drive letter or with an empty final component.
std::optional<DosPath> splitdospath(std::string_view path);

/// Unique 8.3 names for the entries of one host directory, given in the order
/// they are listed: a name that fits 8.3 keeps it (upper-cased), every other
/// one gets NAME~N.EXT as DOS programs saw long names.
std::vector<Name11> shortnames(const std::vector<std::string>& hostnames);

}  // namespace platform
