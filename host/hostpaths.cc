#include "host/hostpaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

PathInfo pathinfo(const std::string& path) {
  PathInfo info;
  std::error_code ec;
  auto link = fs::symlink_status(path, ec);
  info.link = !ec && fs::is_symlink(link);
  auto st = fs::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    info.kind = PathKind::unreadable;
    info.problem = ec.message();
    return info;
  }
  if (!fs::exists(st)) return info;
  info.kind = fs::is_directory(st)      ? PathKind::folder
              : fs::is_regular_file(st) ? PathKind::file
              : fs::is_block_file(st)   ? PathKind::device
                                        : PathKind::other;
  if (info.kind == PathKind::file) info.size = fs::file_size(path, ec);
  info.writable = (st.permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                       fs::perms::others_write)) != fs::perms::none;
  return info;
}

std::string absolutepath(const std::string& path) {
  std::error_code ec;
  std::string abs = fs::absolute(path, ec).lexically_normal().string();
  if (ec) abs = path;
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
  return abs;
}

bool folderentries(const std::string& folder, std::vector<std::string>& names,
                   std::string& problem) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
  if (ec) {
    problem = ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

bool makeparents(const std::string& path, std::string& problem) {
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (parent.empty() || fs::exists(parent, ec)) return true;
  if (fs::create_directories(parent, ec)) return true;
  problem = ec.message();
  return false;
}

bool readwhole(const std::string& path, const std::function<void(const void*, size_t)>& take,
               std::string& problem) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    problem = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  std::vector<char> buf(256 * 1024);
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;) take(buf.data(), n);
  bool bad = std::ferror(f);
  int err = errno;
  std::fclose(f);
  if (bad) {
    problem = std::string("cannot be read to its end: ") + std::strerror(err);
    return false;
  }
  return true;
}

std::string readstart(const std::string& path, size_t n) {
  std::string out(n, '\0');
  size_t got = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    got = std::fread(out.data(), 1, n, f);
    std::fclose(f);
  }
  out.resize(got);
  return out;
}

}  // namespace platform
