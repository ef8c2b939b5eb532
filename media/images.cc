// Telling a preservation image from a raw one, and opening it as a Source.
#include <algorithm>
#include <cstring>

#include "dos/dosname.h"
#include "media/captures.h"
#include "media/containers.h"
#include "media/sectorimage.h"

namespace platform {

namespace {

bool endsincfi(const std::string& name) {
  return name.size() >= 4 && samedosname(std::string_view(name).substr(name.size() - 4), ".CFI");
}

// A file already in memory, for readimage().
class Bytes : public Source {
 public:
  explicit Bytes(std::vector<uint8_t> b) : b_(std::move(b)) {}
  size_t readat(void* buf, size_t n, uint64_t off) override {
    if (off >= b_.size()) return 0;
    n = std::min<uint64_t>(n, b_.size() - off);
    std::memcpy(buf, b_.data() + off, n);
    return n;
  }
  uint64_t size() const override { return b_.size(); }

 private:
  std::vector<uint8_t> b_;
};

// "an ImageDisk", "a TeleDisk", "an MSA": a name spelt out letter by letter
// takes "an" where its first letter sounds as a vowel does.
std::string aformat(const std::string& format) {
  bool spelt = format.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
  bool an =
      std::string_view(spelt ? "AEFHILMNORSX8" : "AEIOU").find(format[0]) != std::string_view::npos;
  return (an ? "an " : "a ") + format;
}

// Flux captures are larger than the sectors they hold by far.
bool capture(const std::string& format) {
  return format == "SCP";
}

// The Source over what was read, with what to tell the user about it.
std::shared_ptr<Source> opened(ImageContents c, const std::string& format, Status& st,
                               std::vector<std::string>& notes) {
  std::string why = c.damage.empty() ? "" : ": it " + c.damage[0];
  auto image = std::make_shared<SectorImage>(std::move(c), format);
  notes = image->notes();
  if (image->size() == 0) {
    st = Status::fail("is " + aformat(format) + " image that holds no sectors" + why);
    return nullptr;
  }
  return image;
}

}  // namespace

std::optional<std::string> imageformat(const uint8_t* head, size_t n, const std::string& name) {
  // First: a D88 may begin with any name, "IMD " or "TD" among them.
  if (d88file(head, n)) return "D88";
  if (n >= 4 && std::memcmp(head, "IMD ", 4) == 0) return "ImageDisk";
  if (n >= 2 && (std::memcmp(head, "TD", 2) == 0 || std::memcmp(head, "td", 2) == 0))
    return "TeleDisk";
  if (n >= 3 && std::memcmp(head, "CQ\x14", 3) == 0) return "CopyQM";
  if (dmkfile(head, n)) return "DMK";
  if (msafile(head, n)) return "MSA";
  if (n >= 8 && (std::memcmp(head, "HXCPICFE", 8) == 0 || std::memcmp(head, "HXCHFEV3", 8) == 0))
    return "HFE";
  if (n >= 3 && std::memcmp(head, "SCP", 3) == 0) return "SCP";
  if (n >= 4 && std::memcmp(head, "86BF", 4) == 0) return "86F";
  if (endsincfi(name)) return "CFI";  // known by its track chain only
  return std::nullopt;
}

ImageContents readimage(const std::string& format, std::vector<uint8_t> file, const Jobs& jobs) {
  return format == "ImageDisk"  ? readimd(std::make_shared<Bytes>(std::move(file)))
         : format == "TeleDisk" ? readteledisk(file)
         : format == "CopyQM"   ? readcopyqm(file)
         : format == "DMK"      ? readdmk(file)
         : format == "D88"      ? readd88(file)
         : format == "MSA"      ? readmsa(file)
         : format == "HFE"      ? readhfe(file, jobs)
         : format == "86F"      ? read86f(file, jobs)
         : format == "SCP"      ? readscp(std::make_shared<Bytes>(std::move(file)), jobs)
                                : readcfi(file);
}

std::shared_ptr<Source> streamdisk(const std::vector<StreamFile>& files, Status& st,
                                   std::vector<std::string>& notes, const Jobs& jobs) {
  st = {};
  return opened(readkryoflux(files, jobs), "KryoFlux", st, notes);
}

std::shared_ptr<Source> preservedimage(std::shared_ptr<Source> file, const std::string& path,
                                       Status& st, std::vector<std::string>& notes,
                                       const Jobs& jobs) {
  st = {};
  std::vector<uint8_t> head(kProbeBytes);
  size_t n = file->readat(head.data(), head.size(), 0);
  auto format = imageformat(head.data(), n, path);
  uint64_t size = file->size();
  if (!format || size == 0) return file;
  if (size > (capture(*format) ? kMaxCaptureBytes : kMaxImageBytes)) {
    if (*format == "CFI") return file;
    st = Status::fail("is too large for " + aformat(*format) + " image of a floppy");
    return nullptr;
  }
  if (*format == "ImageDisk") return opened(readimd(file), *format, st, notes);
  if (capture(*format)) return opened(readscp(file, jobs), *format, st, notes);
  std::vector<uint8_t> bytes(size);
  if (file->readat(bytes.data(), bytes.size(), 0) != bytes.size()) {
    st = Status::fail("cannot be read to its end");
    return nullptr;
  }
  if (*format == "CFI" && !cfichain(bytes)) return file;
  return opened(readimage(*format, std::move(bytes), jobs), *format, st, notes);
}

}  // namespace platform
