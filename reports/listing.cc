#include "reports/listing.h"

#include <string>

#include "dos/dosname.h"

namespace platform {

namespace {

// DOS text mode over a file or the printer, buffered the way a C runtime's
// stream was: a failed write shows at the flush that meets it.
class TextOut : public OutStream {
 public:
  explicit TextOut(std::unique_ptr<OutStream> inner) : inner_(std::move(inner)) {}
  bool write(const void* p, size_t n) override {
    if (failed_) return false;
    const char* c = static_cast<const char*>(p);
    for (size_t i = 0; i < n; i++) {
      if (c[i] == '\n') buf_ += '\r';
      buf_ += c[i];
    }
    return buf_.size() < kBuffer || flush();
  }
  bool close() override {
    bool ok = flush();
    // A stream that failed is dropped unclosed: a replacement leaves no trace.
    if (!ok) {
      why_ = inner_->failure();
      inner_.reset();
      return false;
    }
    return inner_->close();
  }
  std::string failure() override { return inner_ ? inner_->failure() : why_; }
  void watch(std::function<bool()> stop) override {
    if (inner_) inner_->watch(std::move(stop));
  }

 private:
  static constexpr size_t kBuffer = 4096;
  bool flush() {
    if (failed_) return false;
    if (!buf_.empty() && !inner_->write(buf_.data(), buf_.size())) failed_ = true;
    buf_.clear();
    return !failed_;
  }
  std::unique_ptr<OutStream> inner_;
  std::string buf_;
  std::string why_;  // the failure of the stream dropped
  bool failed_ = false;
};

// The screen. A listing carries names and comments from disks and database
// files: no control character but the line end and the form feed reaches the
// terminal as one.
class ScreenOut : public OutStream {
 public:
  explicit ScreenOut(Console& con) : con_(con) {}
  bool write(const void* p, size_t n) override {
    const char* c = static_cast<const char*>(p);
    for (size_t i = 0; i < n; i++) {
      unsigned char u = static_cast<unsigned char>(c[i]);
      line_ += (u < 0x20 && u != '\n' && u != '\f') || u == 0x7F ? '.' : c[i];
      if (u == '\n') {
        con_.put(line_);
        line_.clear();
      }
    }
    return true;
  }
  bool close() override {
    if (!line_.empty()) con_.put(line_);
    line_.clear();
    return true;
  }

 private:
  Console& con_;
  std::string line_;
};

}  // namespace

std::unique_ptr<OutStream> openlisting(Dos& dos, std::string_view name) {
  if (samedosname(name, "CON:")) return std::make_unique<ScreenOut>(dos.con);
  auto inner = samedosname(name, "PRN:") ? dos.files.printer() : dos.files.listing(name);
  if (!inner) return nullptr;
  return std::make_unique<TextOut>(std::move(inner));
}

}  // namespace platform
