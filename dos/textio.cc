#include "dos/textio.h"

#include <cstring>

#include "dos/coding.h"

namespace platform {

BufIn::BufIn(InStream& in, size_t bufsize)
    : in_(in), buf_(new unsigned char[bufsize ? bufsize : 1]), size_(bufsize ? bufsize : 1) {}

bool BufIn::fill() {
  if (ended_) return false;
  pos_ = 0;
  len_ = in_.read(buf_.get(), size_);
  if (len_ == 0) ended_ = true;
  return len_ > 0;
}

size_t BufIn::read(void* p, size_t n) {
  auto* dst = static_cast<unsigned char*>(p);
  size_t done = 0;
  while (done < n) {
    if (pos_ == len_ && !fill()) break;
    size_t k = std::min(n - done, len_ - pos_);
    std::memcpy(dst + done, buf_.get() + pos_, k);
    pos_ += k;
    done += k;
  }
  return done;
}

long BufIn::get16() {
  unsigned char w[2];
  for (unsigned char& b : w) {
    int c = getc();
    if (c < 0) return -1;
    b = uint8_t(c);
  }
  return platform::get16(w);
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;

// Where the first byte of p[0, n) whose low seven bits are a newline lies, or
// n: the masked byte decides, so 8Ah ends a line too. Eight bytes at a time.
size_t findnewline7(const unsigned char* p, size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t w;
    std::memcpy(&w, p + k, 8);
    uint64_t x = (w & 0x7F * kOnes) ^ 0x0A * kOnes;  // a zero byte where a newline is
    if ((x - kOnes) & ~x & 0x80 * kOnes) break;
  }
  while (k < n && (p[k] & 0x7F) != '\n') k++;
  return k;
}

// Copies n bytes with the top bit of each cleared.
void copy7(char* d, const unsigned char* p, size_t n) {
  size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    uint64_t w;
    std::memcpy(&w, p + j, 8);
    w &= 0x7F * kOnes;
    std::memcpy(d + j, &w, 8);
  }
  for (; j < n; j++) d[j] = char(p[j] & 0x7F);
}

}  // namespace

bool BufIn::getln(std::string& line, int n) {
  return readline(line, n, true);
}

bool BufIn::gettext(std::string& line, int n) {
  return readline(line, n, false);
}

bool BufIn::readline(std::string& line, int n, bool seven) {
  line.clear();
  for (int i = 0; i < n;) {
    if (pos_ == len_ && !fill()) return false;
    const unsigned char* p = buf_.get() + pos_;
    size_t avail = std::min(len_ - pos_, size_t(n - i));
    size_t k = avail;
    if (seven) {
      k = findnewline7(p, avail);
    } else if (const void* nl = std::memchr(p, '\n', avail)) {
      k = size_t(static_cast<const unsigned char*>(nl) - p);
    }
    size_t keep = std::min(k, size_t(std::max(0, n - 1 - i)));  // the n-th byte is lost
    if (seven) {
      size_t from = line.size();
      line.resize(from + keep);
      copy7(line.data() + from, p, keep);
    } else {
      line.append(reinterpret_cast<const char*>(p), keep);  // no zero fill first
    }
    if (k < avail) {
      pos_ += k + 1;
      return true;
    }
    pos_ += avail;
    i += int(avail);
  }
  return true;
}

BufOut::BufOut(OutStream& out, size_t bufsize) : out_(out), size_(bufsize ? bufsize : 1) {
  buf_.reserve(size_);
}

bool BufOut::write(const void* p, size_t n) {
  if (failed_) return false;
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    size_t k = std::min(n, size_ - buf_.size());
    buf_.append(c, k);
    c += k;
    n -= k;
    if (buf_.size() == size_ && !flush()) return false;
  }
  return true;
}

bool BufOut::putln(std::string_view text) {
  return write(text) && write("\n", 1);
}

bool BufOut::flush() {
  if (failed_) return false;
  if (buf_.empty()) return true;
  if (!out_.write(buf_.data(), buf_.size())) failed_ = true;
  buf_.clear();
  return !failed_;
}

}  // namespace platform
