// A folder of KryoFlux streams, one file per track and side: each file is
// handed down as a Source read when the capture is decoded, never kept open.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/hostio.h"
#include "media/captures.h"

namespace platform {

namespace {

// One stream file, opened for each read.
class StreamSource : public Source {
 public:
  StreamSource(std::string path, uint64_t size) : path_(std::move(path)), size_(size) {}
  size_t readat(void* buf, size_t n, uint64_t off) override {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t done = preadall(fd, buf, n, off);
    ::close(fd);
    return done;
  }
  uint64_t size() const override { return size_; }

 private:
  std::string path_;
  uint64_t size_;
};

// The streams in the folder; when stop, the first found is enough.
std::vector<StreamFile> streams(const std::string& folder, bool stop, int& err) {
  std::vector<StreamFile> out;
  err = 0;
  DIR* d = ::opendir(folder.c_str());
  if (!d) {
    err = errno;
    return out;
  }
  while (dirent* e = ::readdir(d)) {
    StreamFile f;
    if (!streamname(e->d_name, f.cyl, f.head)) continue;
    std::string path = folder + "/" + e->d_name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    f.name = e->d_name;
    f.bytes = std::make_shared<StreamSource>(path, uint64_t(st.st_size));
    out.push_back(std::move(f));
    if (stop) break;
  }
  ::closedir(d);
  return out;
}

}  // namespace

bool streamfolder(const std::string& path) {
  int err;
  return !streams(path, true, err).empty();
}

std::shared_ptr<Source> streamcapture(const std::string& path, Status& st,
                                      std::vector<std::string>& notes) {
  int err;
  std::vector<StreamFile> files = streams(path, false, err);
  if (err) {
    st = Status::fail("cannot be read: " + std::string(std::strerror(err)));
    return nullptr;
  }
  if (files.empty()) {
    st = Status::fail("holds no KryoFlux streams");
    return nullptr;
  }
  return streamdisk(files, st, notes, hostjobs);
}

}  // namespace platform
