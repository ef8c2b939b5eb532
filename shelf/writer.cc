#include "shelf/writer.h"

#include <ctime>
#include <map>
#include <vector>

namespace shelf {

Writer::Writer(Store& store)
    : store_(store),
      old_(store,
           "SELECT r.path, f.name, coalesce(f.member, ''), coalesce(a.name, ''), f.comment, "
           "f.category FROM disk d JOIN dir r ON r.disk = d.id JOIN file f ON f.dir = r.id "
           "LEFT JOIN file a ON a.id = f.archive WHERE d.image = ?1 AND "
           "(f.comment IS NOT NULL OR f.category IS NOT NULL)"),
      drop_(store, "DELETE FROM disk WHERE image = ?1"),
      disk_(store,
            "INSERT INTO disk (image, image_sha1, format, label, total, free, damage, "
            "description, added) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
      dir_(store, "INSERT INTO dir (disk, path) VALUES (?1, ?2)"),
      file_(store,
            "INSERT INTO file (dir, archive, name, member, size, stamp, attr, crc32, crc16, md5, "
            "sha1, complete, description, comment, category) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)"),
      known_(store, "SELECT image_sha1 FROM disk WHERE image = ?1") {}

std::optional<std::string> Writer::known(const std::string& image) {
  known_.reset();
  known_.bind(1, image);
  std::optional<std::string> out;
  if (known_.step() == SQLITE_ROW && !known_.null(0)) out = known_.blob(0);
  known_.reset();
  return out;
}

bool Writer::put(const DiskRow& row, std::string& problem) {
  Transaction t(store_);
  auto failed = [&] {
    problem = "cannot be written to the shelf: " + store_.error();
    return false;
  };
  if (!t.ok()) return failed();
  // The old reading's comments and categories, by directory, name, member and archive.
  std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> kept;
  auto key = [](const std::string& dir, const std::string& name, const std::string& member,
                const std::string& archive) {
    return dir + '\0' + name + '\0' + member + '\0' + archive;
  };
  old_.reset();
  old_.bind(1, row.image);
  for (int r; (r = old_.step()) == SQLITE_ROW;) {
    auto text = [&](int col) {
      return old_.null(col) ? std::nullopt : std::optional<std::string>(old_.text(col));
    };
    kept[key(old_.text(0), old_.text(1), old_.text(2), old_.text(3))] = {text(4), text(5)};
  }
  old_.reset();
  drop_.reset();
  if (!drop_.bind(1, row.image).run()) return failed();
  std::string damage;
  for (const std::string& d : row.damage) damage += (damage.empty() ? "" : "\n") + d;
  disk_.reset();
  disk_.bind(1, row.image);
  if (row.image_sha1.empty())
    disk_.bindnull(2);
  else
    disk_.bindblob(2, row.image_sha1.data(), row.image_sha1.size());
  disk_.bind(3, row.format).bind(4, row.label).bind(5, int64_t(row.total));
  disk_.bind(6, int64_t(row.free));
  disk_.bind(7, damage.empty() ? std::nullopt : std::optional<std::string>(damage));
  disk_.bind(8, row.description).bind(9, int64_t(std::time(nullptr)));
  if (!disk_.run()) return failed();
  int64_t disk = sqlite3_last_insert_rowid(store_.db());
  std::vector<int64_t> dirs;
  dirs.reserve(row.dirs.size());
  for (const std::string& d : row.dirs) {
    dir_.reset();
    if (!dir_.bind(1, disk).bind(2, d).run()) return failed();
    dirs.push_back(sqlite3_last_insert_rowid(store_.db()));
  }
  std::vector<int64_t> ids;
  ids.reserve(row.files.size());
  for (const FileRow& f : row.files) {
    file_.reset();
    file_.bind(1, dirs[f.dir]);
    if (f.archive >= 0)
      file_.bind(2, ids[size_t(f.archive)]);
    else
      file_.bindnull(2);
    file_.bind(3, f.name).bind(4, f.member).bind(5, int64_t(f.size)).bind(6, int64_t(f.stamp));
    file_.bind(7, int64_t(f.attr));
    file_.bind(8, f.crc32 ? std::optional<int64_t>(*f.crc32) : std::nullopt);
    file_.bind(9, f.crc16 ? std::optional<int64_t>(*f.crc16) : std::nullopt);
    if (f.md5.empty())
      file_.bindnull(10);
    else
      file_.bindblob(10, f.md5.data(), f.md5.size());
    if (f.sha1.empty())
      file_.bindnull(11);
    else
      file_.bindblob(11, f.sha1.data(), f.sha1.size());
    file_.bind(12, int64_t(f.complete)).bind(13, f.description);
    if (!kept.empty()) {
      const std::string& archive = f.archive >= 0 ? row.files[size_t(f.archive)].name : "";
      auto it = kept.find(key(row.dirs[f.dir], f.name, f.member.value_or(""), archive));
      if (it != kept.end()) file_.bind(14, it->second.first).bind(15, it->second.second);
    }
    if (!file_.run()) return failed();
    ids.push_back(sqlite3_last_insert_rowid(store_.db()));
  }
  if (!t.commit()) return failed();
  return true;
}

}  // namespace shelf
