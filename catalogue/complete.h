// Name completion: a typed file name takes its drive, directory, base name and
// extension from a default where it lacks them (MYDISKS + DORNAVIK.DIR gives
// MYDISKS.DIR; .BAK + B:\DB\MYDISKS.DIR gives B:\DB\MYDISKS.BAK).
#pragma once

#include <string>
#include <string_view>

namespace catalogue {

/// The four parts of a DOS file name; each may be empty.
struct NameParts {
  std::string drive;  ///< "B:"
  std::string dir;    ///< up to and including the last "\" or "/"
  std::string base;   ///< at most 8 characters
  std::string ext;    ///< the dot and at most 3 characters
};

NameParts splitname(std::string_view name);
/// The completion of typed against def.
std::string complete(std::string_view typed, std::string_view def);

}  // namespace catalogue
