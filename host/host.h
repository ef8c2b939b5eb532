// What only the host provides: the drives TAVO_A .. TAVO_Z map, typed file
// names on the host's file system, the printer and the host's character set.
// The programs' entry points build these and hand them down as a Dos.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/drive.h"
#include "dos/files.h"
#include "media/disk.h"
#include "media/fat.h"

struct stat;

namespace platform {

/// The drives as the TAVO_A .. TAVO_Z environment variables map them.
std::unique_ptr<Drives> hostdrives();

/// Drives mapped by a function from letter to TAVO_X value (tests use it
/// instead of the environment).
std::unique_ptr<Drives> mappeddrives(
    const std::function<std::optional<std::string>(char letter)>& mapping);

/// A disk image or block device at path; mounted on the first ready(), which
/// takes seen (the path's status just looked up), when given, as its own.
std::unique_ptr<Disk> fatdisk(const std::string& path, const struct stat* seen = nullptr);
/// A host directory acting as a disk.
std::unique_ptr<Disk> hostdirdisk(const std::string& path);
/// Jobs spread over a few threads: the tracks of a capture being decoded.
void hostjobs(size_t n, const std::function<void(size_t)>& job);
/// True when the folder at path holds KryoFlux streams (trackNN.H.raw): fatdisk
/// reads such a folder as the one disk they capture.
bool streamfolder(const std::string& path);
/// The disk the streams in the folder at path capture; fails, with st saying
/// why, when none can be read. notes gets what the sector image says.
std::shared_ptr<Source> streamcapture(const std::string& path, Status& st,
                                      std::vector<std::string>& notes);

/// Files in the host's file system, relative to the current directory; a name
/// with a drive prefix X: is looked up inside drive X of drives.
std::unique_ptr<Files> hostfiles(Drives& drives);

/// The printer of a real run: the device or file TAVOPRN names (appended to, as
/// paper would be), else the print spooler `lp`, started directly at the
/// first byte with the listing on its standard input. close() fails when the
/// spooler does.
std::unique_ptr<OutStream> hostprinter();

/// True when standard error is a terminal (a progress line is worth drawing).
bool errorterminal();

/// True when the host speaks UTF-8 (the character set of its locale, or of
/// the locale's name when that locale is not installed): the terminal shows
/// and file names carry text in UTF-8, else as code page 437 bytes.
bool utf8host();

}  // namespace platform
