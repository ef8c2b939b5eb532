// Text files line by line, `getln` and `putln`: the database, the merge, the
// configuration file and the viewer read and write through these. Through the
// Files streams a byte would cost a virtual call, so a block buffer sits between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dos/files.h"

namespace platform {

/// Reads an InStream through a buffer. End of file and a read error look alike.
class BufIn {
 public:
  explicit BufIn(InStream& in, size_t bufsize = 1 << 16);
  /// One byte, or -1 at end of file.
  int getc() {
    if (pos_ == len_ && !fill()) return -1;
    return buf_[pos_++];
  }
  /// Up to n bytes; returns how many were read.
  size_t read(void* p, size_t n);
  /// A little-endian word; -1 when the file ends inside it.
  long get16();
  /// `getln`: a line of at most n - 1 characters, each reduced to 7 bits, without
  /// its newline; false at end of file. The n-th byte of a longer line is lost.
  bool getln(std::string& line, int n);
  /// A database text line (a name, comment or category): as getln, but every
  /// byte is kept as it is and only 0Ah ends the line, so code page 437 letters
  /// (8Ah is è) come back as they were written.
  bool gettext(std::string& line, int n);

 private:
  bool fill();
  bool readline(std::string& line, int n, bool seven);
  InStream& in_;
  std::unique_ptr<unsigned char[]> buf_;
  size_t size_, pos_ = 0, len_ = 0;
  bool ended_ = false;
};

/// Writes an OutStream through a buffer. After the first failed write nothing
/// more is written and every call answers false.
class BufOut {
 public:
  explicit BufOut(OutStream& out, size_t bufsize = 1 << 16);
  bool write(const void* p, size_t n);
  bool write(std::string_view s) { return write(s.data(), s.size()); }
  /// `putln`: the text and one 0Ah.
  bool putln(std::string_view text);
  /// Hands the buffered bytes to the stream.
  bool flush();
  bool failed() const { return failed_; }

 private:
  OutStream& out_;
  std::string buf_;
  size_t size_;
  bool failed_ = false;
};

}  // namespace platform
