// One medium behind a drive letter: a FAT image or device, a host directory,
// or (for tests) a disk in memory. DosDrives turns any Disk's answers into the
// DOS services of drive.h, so the search and label rules are written once,
// above all media.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dosname.h"
#include "dos/drive.h"
#include "dos/system.h"

namespace platform {

/// One directory entry as DOS listed it.
struct Entry {
  Name11 name{};         ///< the 11 bytes as stored
  uint8_t attr = 0;      ///< attribute byte
  uint16_t time = 0;     ///< packed time
  uint16_t date = 0;     ///< packed date
  uint32_t size = 0;     ///< size in bytes
  uint32_t cluster = 0;  ///< first cluster (FAT only)
  uint64_t offset = 0;   ///< byte offset of the entry in the medium (FAT only)
};

/// A result with the reason when it failed.
struct Status {
  bool ok = true;       ///< it worked
  std::string problem;  ///< why not, in words for the user
  static Status fail(std::string why) { return {false, std::move(why)}; }
};

class Disk {
 public:
  virtual ~Disk() = default;
  /// Makes sure the medium can be read (mounting it again when it changed).
  virtual Status ready() = 0;
  /// Function 36h; call after ready().
  virtual DiskFree diskfree() = 0;
  /// The entries of a directory (dirs from the root) in DOS order, the label and
  /// "." / ".." entries included, deleted and long-name entries left out. None
  /// when the directory does not exist.
  virtual std::optional<std::vector<Entry>> list(const std::vector<std::string>& dirs) = 0;
  /// The root's label entry, none when there is none.
  virtual std::optional<Entry> label() = 0;
  /// Writes the label: a new one when old11 is none, else a rename of old11.
  virtual Status writelabel(const std::optional<std::string>& old11, const std::string& new11,
                            const DateTime& when) = 0;
  /// Opens a file for reading; nullptr when there is none.
  virtual std::unique_ptr<InStream> open(const std::vector<std::string>& dirs,
                                         const std::string& name) = 0;
  /// The host directory behind the disk, empty for an image or device.
  virtual std::string hostroot() const { return {}; }
  /// How the medium is stored, once ready: "raw" (a sector image), "device",
  /// "folder", or the preservation format ("ImageDisk", "TeleDisk", "CopyQM", "CFI").
  virtual std::string format() const { return {}; }

  /// Where damage found while reading is reported (HostDrives adds the drive).
  std::function<void(const std::string&)> warn;
};

/// What a FAT directory allows of a label write, given the label there now: a
/// rename needs the label it names (matched as DOS matched names, with E5h as
/// stored), a new label needs none. ok, or why not.
Status labelwrite(const std::optional<Entry>& current, const std::optional<std::string>& old11);

/// The label of a ready disk as DOS showed it, exactly 11 bytes; none without one.
std::optional<std::string> shownlabel(Disk& d);

/// The DOS services over whatever Disk is in each drive: find first with DOS's
/// attribute and wildcard rules, the label as DOS showed it, label writes
/// stamped with the clock, files by DOS path. A subclass says which disk is in
/// a drive and how the A option changes disks.
class DosDrives : public Drives {
 public:
  DiskFree diskfree(int drive) override;
  std::unique_ptr<Search> findfirst(std::string_view pattern, uint16_t attr,
                                    FindData& first) override;
  std::optional<std::string> getlabel(int drive) override;
  bool createlabel(int drive, std::string_view name11) override;
  bool renamelabel(int drive, std::string_view old11, std::string_view new11) override;
  std::unique_ptr<InStream> open(std::string_view dospath) override;

 protected:
  /// The disk in drive 1 (A) .. 26 (Z), ready to be read; nullptr fails the
  /// service as DOS's Fail did.
  virtual Disk* ready(int drive) = 0;
  /// How a refused label write names the drive: "Drive A: /path/to/disk.img".
  virtual std::string where(int drive) = 0;
  /// Told after a label write, whatever its outcome: the medium may have changed.
  virtual void written(int /*drive*/) {}

 private:
  bool write(int drive, const std::optional<std::string>& old11, std::string_view new11);
};

}  // namespace platform
