// A disk image file or block device as a Disk: a FAT Volume over the file,
// mounted again whenever the medium may have changed.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/hostio.h"
#include "media/fat.h"
#include "media/sectorimage.h"

namespace platform {

namespace {

std::string why(int err) {
  return std::strerror(err);
}

// An image file is read a window at a time: the FAT code asks for a sector at
// a time, mostly near the last one (a FAT, a directory, an archive's headers).
constexpr size_t kWindow = 32 << 10;

class FileSource : public Source {
 public:
  FileSource(std::string path, int fd, uint64_t size, bool device)
      : path_(std::move(path)), fd_(fd), size_(size), device_(device) {}
  ~FileSource() override {
    ::close(fd_);
    if (wfd_ >= 0) ::close(wfd_);
  }
  size_t readat(void* buf, size_t n, uint64_t off) override {
    if (device_ || n > kWindow) return preadall(fd_, buf, n, off);
    if (off < winat_ || off - winat_ + n > winlen_) {
      uint64_t start = off - off % kWindow;
      winat_ = off + n <= start + kWindow ? start : off;
      window_.resize(kWindow);
      winlen_ = preadall(fd_, window_.data(), kWindow, winat_);
    }
    uint64_t at = off - winat_;
    if (at >= winlen_) return 0;  // past the end of the file
    size_t k = std::min<size_t>(n, size_t(winlen_ - at));
    std::memcpy(buf, window_.data() + at, k);
    return k;
  }
  uint64_t size() const override { return device_ ? 0 : size_; }
  Status beginwrite() override {
    // Judged by the image's mode and the device's read-only flag, not by
    // whether open succeeds: root could otherwise write an image marked read-only.
    struct stat st;
    int ro = 0;
    if (::fstat(fd_, &st) == 0 &&
        (device_ ? ::ioctl(fd_, BLKROGET, &ro) == 0 && ro : (st.st_mode & 0222) == 0))
      return Status::fail("is read-only");
    if (wfd_ < 0) wfd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (wfd_ < 0)
      return Status::fail(errno == EACCES || errno == EROFS || errno == EPERM
                              ? "is read-only"
                              : "cannot be opened for writing: " + why(errno));
    return {};
  }
  bool writeat(const void* buf, size_t n, uint64_t off) override {
    winlen_ = 0;  // read afresh after a write
    size_t done = 0;
    while (done < n) {
      ssize_t k = ::pwrite(wfd_, static_cast<const char*>(buf) + done, n - done, off_t(off + done));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      done += size_t(k);
    }
    return true;
  }
  Status endwrite() override {
    int err = ::fsync(wfd_) == 0 ? 0 : errno;
    ::close(wfd_);
    wfd_ = -1;
    if (err) return Status::fail("could not be written: " + why(err));
    return {};
  }

 private:
  std::string path_;
  int fd_, wfd_ = -1;
  uint64_t size_;
  bool device_;
  std::vector<uint8_t> window_;      // the bytes of the image from winat_ on
  uint64_t winat_ = 0, winlen_ = 0;  // winlen_ bytes held (0: none)
};

class FatDisk : public Disk {
 public:
  FatDisk(std::string path, const struct stat* seen) : path_(std::move(path)) {
    if (seen) {
      seen_ = *seen;
      fresh_ = true;
    }
  }

  Status ready() override {
    struct stat st = seen_;
    bool fresh = fresh_;
    fresh_ = false;
    if (!fresh && ::stat(path_.c_str(), &st) != 0) {
      vol_.reset();
      return Status::fail(errno == ENOENT ? "does not exist" : "cannot be read: " + why(errno));
    }
    bool device = S_ISBLK(st.st_mode), folder = S_ISDIR(st.st_mode);
    if (!device && !folder && !S_ISREG(st.st_mode)) {
      vol_.reset();
      return Status::fail("is neither a disk image nor a device");
    }
    auto now = std::chrono::steady_clock::now();
    if (vol_ && !changed(st, device, now)) {
      last_ = now;
      return {};
    }
    vol_.reset();
    Status s;
    std::vector<std::string> notes;
    std::shared_ptr<Source> src, file;
    if (folder) {
      // A folder of KryoFlux streams: one disk decoded from all of them.
      if (!(src = streamcapture(path_, s, notes))) return s;
    } else {
      int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        int e = errno;
        return Status::fail(e == ENOMEDIUM || e == ENXIO ? "holds no disk"
                                                         : "cannot be opened: " + why(e));
      }
      src = file = std::make_shared<FileSource>(path_, fd, uint64_t(st.st_size), device);
      // Preservation images and captures are read through their own sources.
      if (!device && !(src = preservedimage(src, path_, s, notes, hostjobs))) return s;
    }
    vol_ = Volume::mount(src, s, [this](const std::string& p) {
      if (warn) warn(p);
    });
    // Unmounted, the notes still tell why: a boot sector the image lacks, say.
    for (const std::string& n : notes)
      if (vol_)
        vol_->report(n);
      else if (warn)
        warn(n);
    // A device or preservation image that reads nothing at its start is not an empty file.
    if (!s.ok && (device || src != file) && s.problem == "is empty")
      return Status::fail("holds no readable disk");
    if (!s.ok) return s;
    auto* image = dynamic_cast<SectorImage*>(src.get());
    format_ = device ? "device" : image ? image->format() : "raw";
    st_ = st;
    last_ = now;
    return {};
  }
  DiskFree diskfree() override { return vol_ ? vol_->diskfree() : DiskFree{}; }
  std::optional<std::vector<Entry>> list(const std::vector<std::string>& dirs) override {
    if (!vol_) return std::nullopt;
    return vol_->list(dirs);
  }
  std::optional<Entry> label() override { return vol_ ? vol_->label() : std::nullopt; }
  Status writelabel(const std::optional<std::string>& old11, const std::string& new11,
                    const DateTime& when) override {
    if (!vol_) return Status::fail("cannot be read");
    Status s = vol_->writelabel(old11, new11, when);
    vol_.reset();  // read everything afresh after a write
    return s;
  }
  std::unique_ptr<InStream> open(const std::vector<std::string>& dirs,
                                 const std::string& name) override {
    return vol_ ? vol_->open(dirs, name) : nullptr;
  }
  std::string format() const override { return format_; }

 private:
  // An image changed when its file did. A floppy in a device may have been
  // swapped unseen: after two idle seconds (DOS's own rule) it is read afresh.
  bool changed(const struct stat& st, bool device, std::chrono::steady_clock::time_point now) {
    if (st.st_ino != st_.st_ino || st.st_dev != st_.st_dev || st.st_rdev != st_.st_rdev)
      return true;
    if (!device) return !samefile(st, st_);
    return now - last_ >= std::chrono::seconds(2);
  }

  std::string path_;
  struct stat seen_ {};  // the status the drive just looked up, for the first ready()
  bool fresh_ = false;
  std::shared_ptr<Volume> vol_;
  std::string format_;
  struct stat st_ {};
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

std::unique_ptr<Disk> fatdisk(const std::string& path, const struct stat* seen) {
  return std::make_unique<FatDisk>(path, seen);
}

}  // namespace platform
