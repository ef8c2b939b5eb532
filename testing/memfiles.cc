#include "testing/memfiles.h"

#include "dos/dosname.h"

namespace platform {

namespace {

class StringIn : public InStream {
 public:
  explicit StringIn(std::string b) : bytes_(std::move(b)) {}
  int getc() override {
    return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1;
  }
  size_t read(void* buf, size_t n) override {
    size_t k = std::min(n, bytes_.size() - pos_);
    bytes_.copy(static_cast<char*>(buf), k, pos_);
    pos_ += k;
    return k;
  }
  bool skip(uint32_t n) override {
    if (bytes_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  bool seek(uint64_t pos) override {
    if (pos > bytes_.size()) return false;
    pos_ = pos;
    return true;
  }
  uint64_t size() override { return bytes_.size(); }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// A plain create: the entry is emptied at once and written as the bytes come.
class MemOut : public OutStream {
 public:
  explicit MemOut(std::string& target) : target_(target) { target_.clear(); }
  bool write(const void* p, size_t n) override {
    target_.append(static_cast<const char*>(p), n);
    return true;
  }
  bool close() override { return true; }

 private:
  std::string& target_;
};

}  // namespace

std::unique_ptr<InStream> readstring(std::string bytes) {
  return std::make_unique<StringIn>(std::move(bytes));
}

std::string MemFiles::key(std::string_view typed) {
  std::string k(typed);
  for (char& c : k) {
    c = dosupper(c);
    if (c == '/') c = '\\';
  }
  return k;
}

std::unique_ptr<InStream> MemFiles::openread(std::string_view typed) {
  auto it = files.find(key(typed));
  if (it == files.end()) return nullptr;
  return readstring(it->second);
}

std::string MemFiles::whynot(std::string_view typed) {
  return files.count(key(typed)) ? "" : "No such file or directory";
}

std::unique_ptr<OutStream> MemFiles::create(std::string_view typed) {
  return std::make_unique<MemOut>(files[key(typed)]);
}

std::unique_ptr<OutStream> MemFiles::createnew(std::string_view typed) {
  if (files.count(key(typed))) return nullptr;
  return create(typed);
}

std::unique_ptr<OutStream> MemFiles::replace(std::string_view typed) {
  // The entry appears only when the replacement is closed.
  struct Replace : OutStream {
    MemFiles& m;
    std::string k, pending;
    Replace(MemFiles& mf, std::string key) : m(mf), k(std::move(key)) {}
    bool write(const void* p, size_t n) override {
      pending.append(static_cast<const char*>(p), n);
      return true;
    }
    bool close() override {
      m.files[k] = pending;
      return true;
    }
  };
  return std::make_unique<Replace>(*this, key(typed));
}

std::unique_ptr<OutStream> MemFiles::printer() {
  struct Paper : OutStream {
    std::string& sheet;
    explicit Paper(std::string& s) : sheet(s) {}
    bool write(const void* p, size_t n) override {
      sheet.append(static_cast<const char*>(p), n);
      return true;
    }
    bool close() override { return true; }
  };
  return std::make_unique<Paper>(files["PRN:"]);
}

bool MemFiles::exists(std::string_view typed) {
  return files.count(key(typed)) > 0;
}

bool MemFiles::remove(std::string_view typed) {
  return files.erase(key(typed)) > 0;
}

bool MemFiles::rename(std::string_view from, std::string_view to) {
  auto it = files.find(key(from));
  if (it == files.end() || files.count(key(to))) return false;
  files[key(to)] = std::move(it->second);
  files.erase(key(from));
  return true;
}

}  // namespace platform
