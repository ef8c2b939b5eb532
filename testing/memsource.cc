#include "testing/memsource.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

class MemSource : public Source {
 public:
  MemSource(std::string bytes, std::string* written) : bytes_(std::move(bytes)), out_(written) {}
  size_t readat(void* buf, size_t n, uint64_t off) override {
    if (off >= bytes_.size()) return 0;
    size_t k = std::min<uint64_t>(n, bytes_.size() - off);
    std::memcpy(buf, bytes_.data() + off, k);
    return k;
  }
  uint64_t size() const override { return bytes_.size(); }
  Status beginwrite() override { return {}; }
  bool writeat(const void* buf, size_t n, uint64_t off) override {
    if (off > bytes_.size() || bytes_.size() - off < n) return false;
    std::memcpy(bytes_.data() + off, buf, n);
    return true;
  }
  Status endwrite() override {
    if (out_) *out_ = bytes_;
    return {};
  }

 private:
  std::string bytes_;
  std::string* out_;
};

}  // namespace

std::shared_ptr<Source> memsource(std::string bytes, std::string* written) {
  return std::make_shared<MemSource>(std::move(bytes), written);
}

}  // namespace platform
