#include "testing/faultyfiles.h"

namespace platform {

namespace {

class FaultyOut : public OutStream {
 public:
  FaultyOut(FaultyFiles& owner, std::unique_ptr<OutStream> inner, bool replacement)
      : owner_(owner), inner_(std::move(inner)), replacement_(replacement) {}
  bool write(const void* p, size_t n) override {
    ++owner_.writes;
    if (owner_.failwrite > 0 && owner_.writes >= owner_.failwrite) {
      writefailed_ = true;
      return false;
    }
    return inner_->write(p, n);
  }
  bool close() override {
    ++owner_.closes;
    if (failed_) {
      ++owner_.retries;
      return false;
    }
    // A failed write, flush or rename drops the inner stream unclosed, as the
    // host layer does: a replacement leaves no trace, a plain file keeps what
    // was written before.
    if (writefailed_ || owner_.failflush || (replacement_ && owner_.failcommit)) {
      failed_ = true;
      inner_.reset();
      return false;
    }
    bool ok = inner_->close();
    if (ok && replacement_) ++owner_.committed;
    failed_ = !ok;
    return ok;
  }

 private:
  FaultyFiles& owner_;
  std::unique_ptr<OutStream> inner_;
  bool replacement_;
  bool failed_ = false;
  bool writefailed_ = false;  // the host layer fails the close of such a stream too
};

}  // namespace

std::unique_ptr<OutStream> FaultyFiles::wrap(std::unique_ptr<OutStream> s, bool replacement) {
  if (!s) return nullptr;
  return std::make_unique<FaultyOut>(*this, std::move(s), replacement);
}

std::unique_ptr<OutStream> FaultyFiles::create(std::string_view typed) {
  if (failcreate) return nullptr;
  return wrap(inner_.create(typed), false);
}

std::unique_ptr<OutStream> FaultyFiles::createnew(std::string_view typed) {
  if (failcreate) return nullptr;
  return wrap(inner_.createnew(typed), false);
}

std::unique_ptr<OutStream> FaultyFiles::printer() {
  if (failcreate) return nullptr;
  return wrap(inner_.printer(), false);
}

std::unique_ptr<OutStream> FaultyFiles::replace(std::string_view typed) {
  if (failcreate) return nullptr;
  return wrap(inner_.replace(typed), true);
}

}  // namespace platform
