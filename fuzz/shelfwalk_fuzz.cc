// Any bytes as an archive on a disk walked for the shelf, where every member
// that says it is stored or deflated is read and unpacked: no crash, no hang,
// hashes whole or none, every member pointing at its archive, and the file
// after the archive still read. The first byte picks the kind of archive.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shelf/disk.h"
#include "testing/memdrive.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* names[] = {"T.ZIP", "T.LZH", "T.ARJ",
                                "T.ARC"};  // by the first byte: Z, L, J, anything else
  const char* name = data[0] == 'Z'   ? names[0]
                     : data[0] == 'L' ? names[1]
                     : data[0] == 'J' ? names[2]
                                      : names[3];
  platform::MemDisk disk;
  disk.root = {
      platform::memfile(name, std::string(reinterpret_cast<const char*>(data + 1), size - 1)),
      platform::memfile("AFTER.TXT", "after")};
  platform::MemDrives drives;
  drives.disks['A'] = {disk};
  shelf::DiskRow row;
  shelf::readdrive(drives, row);
  // A bad .ARC header ends its directory, as it did on the PC; any other damage
  // ends only the archive.
  bool arc = name == names[3];
  check(row.files.front().name == name);
  check(arc || (row.files.size() >= 2 && row.files.back().name == "AFTER.TXT"));
  size_t members = row.files.size() - (row.files.back().name == "AFTER.TXT" ? 2 : 1);
  for (size_t i = 1; i <= members; i++) {
    const shelf::FileRow& f = row.files[i];
    check(f.archive == 0 && f.member);
    check(f.sha1.empty() == f.md5.empty());
    check(f.sha1.empty() || (f.sha1.size() == 20 && f.md5.size() == 16 && f.crc32));
  }
  return 0;
}
