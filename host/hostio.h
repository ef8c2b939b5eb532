// Host file system helpers shared by the host-directory drive, the typed file
// names, the printer and the terminal: resolving links, opening a host file,
// writing a descriptor whole, and finding the entry a DOS name stands for.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/files.h"

namespace platform {

/// The hidden file in a host directory's root that holds its volume label.
constexpr const char* kLabelFile = ".dornavik-label";

/// Writes all n bytes to fd, going on after a signal or a short write; false
/// when a write fails or writes nothing.
bool writeall(int fd, const void* p, size_t n);
/// Reads up to n bytes at off from fd, going on after a signal or a short
/// read; returns how many (fewer at the end or on an error).
size_t preadall(int fd, void* p, size_t n, uint64_t off);

/// A file the user may not write to is read-only, as a DOS read-only file:
/// never replaced, erased or written over. False when there is no such file.
bool readonly(const std::string& path);

/// The path with every symbolic link resolved; empty when it leads nowhere.
std::string realof(const std::string& path);

/// Whether path lies below dir (both with links resolved); dir itself is not.
bool within(const std::string& path, const std::string& dir);

/// Opens path with flags and O_NONBLOCK, so that a FIFO is never waited for at
/// the open, and keeps the descriptor only when kind accepts the file's type
/// (st gets its status). O_NONBLOCK stays set. -1 for anything else.
int opennowait(const std::string& path, int flags, bool (*kind)(mode_t), struct stat& st,
               mode_t perms = 0666);
/// Whether two looks at a plain file saw the same file, unchanged: the same
/// entry, size and modification time.
inline bool samefile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

/// Kinds for opennowait: a plain file; a FIFO or a character device.
inline bool plainfile(mode_t m) {
  return S_ISREG(m);
}
inline bool devicefile(mode_t m) {
  return S_ISFIFO(m) || S_ISCHR(m);
}

/// Opens a character device or a FIFO for writing, in place, as the printer's
/// device is: never waiting at the open (a FIFO without a reader is refused)
/// nor in a write the stream's watcher ends. nullptr for anything else.
std::unique_ptr<OutStream> opendevice(const std::string& path);

/// Starts replacing the host file path as a save does: written under a
/// temporary name beside it, flushed to disk and renamed over it by close(),
/// with the old file's owner and permission bits (a new one: 0666 less the
/// umask); a link's target is replaced. nullptr for a name that holds
/// something unreadable (a folder, a dangling link) or a read-only file.
std::unique_ptr<OutStream> replacehost(const std::string& path);

/// Opens a regular host file for reading; nullptr otherwise.
std::unique_ptr<InStream> openhostfile(const std::string& path);

/// A name typed or read in DOS form (code page 437) as the host spells it:
/// in UTF-8 on a UTF-8 host, else byte for byte.
std::string hostname(std::string_view dosname);

/// The name of the entry in host directory dir that the typed component names:
/// the same name, the same name in another case, or the entry's 8.3 name. A
/// directory drive's root (root true) hides its label file. With realroot (a
/// drive's folder, links resolved), links are matched only where a folder
/// drive's walk follows them. None when nothing matches.
std::optional<std::string> hostmatch(const std::string& dir, std::string_view component,
                                     bool root = false, const std::string* realroot = nullptr);

}  // namespace platform
