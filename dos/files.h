// Files named the way the user types them (DOS form: drive, "\" or "/", any case),
// resolved on the host. Replacing a file never leaves it half-written: the new
// bytes go to a temporary file beside it, flushed to disk, then renamed over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

/// A file open for reading, byte by byte or in blocks.
class InStream {
 public:
  virtual ~InStream() = default;
  /// One byte, or -1 at end of file or on a read error.
  virtual int getc() = 0;
  /// Up to n bytes into buf; returns how many were read.
  virtual size_t read(void* buf, size_t n) = 0;
  /// Moves n bytes forward; false when that would pass the end of the file.
  virtual bool skip(uint32_t n) = 0;
  /// Moves to byte pos from the start; false (and no move) past the end.
  virtual bool seek(uint64_t pos) = 0;
  /// The file's length in bytes.
  virtual uint64_t size() = 0;
};

/// A file open for writing.
class OutStream {
 public:
  virtual ~OutStream() = default;
  /// Writes n bytes; false when any could not be written.
  virtual bool write(const void* p, size_t n) = 0;
  bool write(std::string_view s) { return write(s.data(), s.size()); }
  /// Finishes the file: flushed to disk and, for a replacement, renamed over the
  /// target. False when any of that failed; the old file is then still there.
  /// A stream destroyed without close() leaves no trace of a replacement.
  virtual bool close() = 0;
  /// Why the stream failed when it was not a plain failed write: a print
  /// spooler's own message and exit status. Empty otherwise.
  virtual std::string failure() { return {}; }
  /// For a device that may stop taking bytes: while a write waits for it, stop
  /// is asked about ten times a second, and once it returns true the wait ends.
  /// In write() the bytes not yet taken are kept for the next write; in close()
  /// they are dropped.
  virtual void watch(std::function<bool()> stop) { (void)stop; }
};

class Files {
 public:
  virtual ~Files() = default;
  /// Opens an existing file; nullptr when it cannot be opened.
  virtual std::unique_ptr<InStream> openread(std::string_view typed) = 0;
  /// Creates (or empties) a file written in place: listings, the merge output.
  virtual std::unique_ptr<OutStream> create(std::string_view typed) = 0;
  /// Creates a file written in place that must not exist yet: a file already
  /// there under the name, readable or not, is never touched (nullptr).
  virtual std::unique_ptr<OutStream> createnew(std::string_view typed) = 0;
  /// Starts a replacement: the target changes only when close() succeeds.
  /// nullptr also when the name holds something that cannot be read.
  virtual std::unique_ptr<OutStream> replace(std::string_view typed) = 0;
  /// A listing file: as replace(), but a character device or a FIFO the name
  /// stands for is written to in place, as the printer's device is.
  virtual std::unique_ptr<OutStream> listing(std::string_view typed) { return replace(typed); }
  /// Why typed cannot be opened for reading, in the host's few words ("No
  /// such file or directory"); empty when it can or nothing is known.
  virtual std::string whynot(std::string_view typed) {
    (void)typed;
    return {};
  }
  /// The printer, "PRN:": bytes as they go to the paper; nullptr when it
  /// cannot be opened.
  virtual std::unique_ptr<OutStream> printer() = 0;
  /// True when the file exists and can be opened for reading.
  virtual bool exists(std::string_view typed) = 0;
  /// MS-DOS 41h; false on failure.
  virtual bool remove(std::string_view typed) = 0;
  /// MS-DOS 56h; false on failure (also when to exists).
  virtual bool rename(std::string_view from, std::string_view to) = 0;
};

}  // namespace platform
