#include "platform/drive.h"

namespace platform {

namespace {

// No drive exists yet.
class NoDrives : public Drives {
 public:
  DiskFree diskfree(int) override { return {}; }
  DiskFree diskfreetoadd(int) override { return {}; }
  std::unique_ptr<Search> findfirst(std::string_view, uint16_t, FindData&) override {
    return nullptr;
  }
  std::optional<std::string> getlabel(int) override { return std::nullopt; }
  bool createlabel(int, std::string_view) override { return false; }
  bool renamelabel(int, std::string_view, std::string_view) override { return false; }
  std::unique_ptr<InStream> open(std::string_view) override { return nullptr; }
};

}  // namespace

std::unique_ptr<Drives> hostdrives() {
  return std::make_unique<NoDrives>();
}

}  // namespace platform
