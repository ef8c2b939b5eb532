// Paths on the host as dornavik-shelf meets them: what a path names, the
// entries of a folder, whole files read in blocks, folders made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class PathKind {
  missing,     ///< nothing there
  folder,      ///< a directory
  file,        ///< a regular file
  device,      ///< a block device
  other,       ///< a pipe, socket, character device
  unreadable,  ///< its status cannot be had (problem says why)
};

struct PathInfo {
  PathKind kind = PathKind::missing;
  uint64_t size = 0;      ///< bytes of a file
  bool writable = false;  ///< some write bit of its mode is set
  bool link = false;      ///< the name is a symbolic link
  std::string problem;    ///< for unreadable
};

/// What path names, links followed (link tells whether it was one).
PathInfo pathinfo(const std::string& path);

/// path made absolute against the current folder, "." and ".." resolved by
/// name, no trailing "/".
std::string absolutepath(const std::string& path);

/// The names in folder, sorted; false with problem when it cannot be read.
bool folderentries(const std::string& folder, std::vector<std::string>& names,
                   std::string& problem);

/// Makes the folders of path's parent that are missing; false with problem.
bool makeparents(const std::string& path, std::string& problem);

/// Reads the whole file or device in blocks, each handed to take; false with
/// problem when it cannot be opened or read to its end.
bool readwhole(const std::string& path, const std::function<void(const void*, size_t)>& take,
               std::string& problem);

/// Up to n bytes from the start of a file; fewer (or none) when it has fewer
/// or cannot be read.
std::string readstart(const std::string& path, size_t n);

}  // namespace platform
