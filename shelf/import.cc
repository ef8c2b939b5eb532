// import: database files of dornavik and dornavik-merge onto the shelf. The
// file is read whole through catalogue/dbformat.h (the checks getqel makes),
// then written in one transaction: comments and categories onto the files
// of disks already on the shelf, the other disks as new ones.
#include "shelf/import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "catalogue/dbformat.h"
#include "dos/cp437.h"
#include "dos/dosname.h"
#include "dos/files.h"
#include "host/hostio.h"
#include "host/hostpaths.h"
#include "shelf/query.h"

namespace shelf {

namespace {

std::string dotname(const catalogue::FileFields& f) {
  std::string name(f.name, strnlen(f.name, 8));
  std::string ext(f.ext, strnlen(f.ext, 3));
  return platform::cp437toutf8(ext.empty() ? name : name + "." + ext);
}

std::string upper(std::string s) {
  for (char& c : s) c = platform::dosupper(c);
  return s;
}

}  // namespace

bool readdb(platform::InStream& file, const std::string& name, Database& db, std::string& message) {
  platform::BufIn in(file);
  bool release1 = false;
  catalogue::Header h = catalogue::readmagic(in, release1);
  if (h == catalogue::Header::notdatabase) {
    message = name + " is not a dornavik database";
    return false;
  }
  catalogue::Counts c;
  std::string cut = name + " is cut short or damaged";
  if (h == catalogue::Header::readerror || !catalogue::readcounts(in, c) || c.subdirs == 0) {
    message = cut;
    return false;
  }
  unsigned char rec[catalogue::kVolumeBytes];
  for (uint16_t i = 0; i < c.disks; i++) {
    if (in.read(rec, catalogue::kVolumeBytes) != catalogue::kVolumeBytes) {
      message = cut + " (in disk " + std::to_string(i + 1) + ")";
      return false;
    }
    db.volumes.push_back(catalogue::decodevolume(rec));
  }
  std::string line;
  for (uint16_t i = 0; i < c.subdirs; i++) {
    uint16_t vol;
    if (!catalogue::readsubdir(in, vol, line) || !catalogue::subdirok(i, vol, c.disks)) {
      message = cut + " (in subdirectory " + std::to_string(i + 1) + ")";
      return false;
    }
    db.subdirs.emplace_back(vol, i == 0 ? std::string() : platform::cp437toutf8(line));
  }
  for (uint16_t i = 0; i < c.files; i++) {
    DbFile file;
    std::string where = cut + " (in file " + std::to_string(i + 1) + ")";
    if (in.read(rec, catalogue::kFixedBytes) != catalogue::kFixedBytes) {
      message = where;
      return false;
    }
    file.fields = catalogue::decodefile(rec);
    if (!catalogue::fileok(file.fields.volume, file.fields.subdir, c)) {
      message = where;
      return false;
    }
    for (int k = 0; k < (release1 ? 1 : 2); k++) {
      catalogue::Marked m = catalogue::readmarked(in, line);
      if (m == catalogue::Marked::readerror) {
        message = where;
        return false;
      }
      if (m == catalogue::Marked::text)
        (k ? file.category : file.comment) = platform::cp437toutf8(line);
    }
    db.files.push_back(std::move(file));
  }
  return true;
}

namespace {

// The key of a file within its disk, compared case-blind: its DOS path, and
// for a member its archive's path and its name.
std::string filekey(const Database& db, size_t i, int depth = 0) {
  const DbFile& f = db.files[i];
  if (f.member() && depth < 8)
    return filekey(db, f.fields.subdir, depth + 1) + ">" + upper(dotname(f.fields));
  const std::string& dir = f.member() ? std::string() : db.subdirs[f.fields.subdir].second;
  return upper(dir + "\\" + dotname(f.fields));
}

class Importer {
 public:
  Importer(Store& store, const std::string& source) : store_(store), source_(source) {}
  bool run(const Database& db, Tally& t, std::string& message);

 private:
  bool attach(const Database& db, uint16_t v, const std::vector<int64_t>& disks, Tally& t);
  bool add(const Database& db, uint16_t v, const std::string& key,
           const std::optional<std::string>& label);
  Store& store_;
  std::string source_;
};

bool Importer::run(const Database& db, Tally& t, std::string& message) {
  // Only disks that were there before this file: two disks of one database
  // with the same label are two disks, not one the other's texts go onto.
  Statement last(store_, "SELECT coalesce(max(id), 0) FROM disk");
  int64_t before = last.step() == SQLITE_ROW ? last.integer(0) : 0;
  Statement bylabel(store_, "SELECT id FROM disk WHERE label = ?1 COLLATE NOCASE AND id <= ?2");
  Statement bykey(store_, "SELECT id FROM disk WHERE image = ?1");
  for (uint16_t v = 0; v < db.volumes.size(); v++) {
    std::string name(db.volumes[v].name, 11);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::optional<std::string> label;
    if (!name.empty()) label = platform::cp437toutf8(name);
    // A disk only the database knows is named by the file and its place there.
    std::string key = source_ + "#" + std::to_string(v + 1);
    Statement& find = label ? bylabel : bykey;
    find.reset();
    if (label)
      find.bind(1, std::string_view(*label)).bind(2, before);
    else
      find.bind(1, std::string_view(key));
    std::vector<int64_t> disks;
    while (find.step() == SQLITE_ROW) disks.push_back(find.integer(0));
    bool ok = disks.empty() ? add(db, v, key, label) : attach(db, v, disks, t);
    if (!ok) {
      message = "cannot write the shelf: " + store_.error();
      return false;
    }
    (disks.empty() ? t.added : t.matched)++;
  }
  return true;
}

bool Importer::attach(const Database& db, uint16_t v, const std::vector<int64_t>& disks, Tally& t) {
  Statement files(store_,
                  "SELECT f.id, r.path, f.name, a.name FROM file f JOIN dir r ON r.id = f.dir "
                  "LEFT JOIN file a ON a.id = f.archive WHERE r.disk = ?1");
  Statement update(store_,
                   "UPDATE file SET comment = coalesce(?1, comment), "
                   "category = coalesce(?2, category) WHERE id = ?3");
  std::multimap<std::string, int64_t> onshelf;
  for (int64_t d : disks) {
    files.reset();
    files.bind(1, d);
    while (files.step() == SQLITE_ROW) {
      std::string path = platform::asutf8(files.text(1));
      std::string key = files.null(3) ? upper(path + "\\" + platform::asutf8(files.text(2)))
                                      : upper(path + "\\" + platform::asutf8(files.text(3))) + ">" +
                                            upper(platform::asutf8(files.text(2)));
      onshelf.emplace(key, files.integer(0));
    }
  }
  for (size_t i = 0; i < db.files.size(); i++) {
    const DbFile& f = db.files[i];
    if (f.volume() != v || (!f.comment && !f.category)) continue;
    auto [from, to] = onshelf.equal_range(filekey(db, i));
    for (auto it = from; it != to; ++it) {
      update.reset();
      update.bind(1, f.comment).bind(2, f.category).bind(3, it->second);
      if (!update.run()) return false;
      t.texts++;
    }
  }
  return true;
}

bool Importer::add(const Database& db, uint16_t v, const std::string& key,
                   const std::optional<std::string>& label) {
  const catalogue::VolumeFields& vf = db.volumes[v];
  Statement disk(store_,
                 "INSERT INTO disk (image, format, label, total, free, added) "
                 "VALUES (?1, 'import', ?2, ?3, ?4, ?5)");
  disk.bind(1, std::string_view(key)).bind(2, label).bind(3, int64_t(vf.total));
  disk.bind(4, int64_t(vf.free)).bind(5, int64_t(std::time(nullptr)));
  if (!disk.run()) return false;
  int64_t diskid = sqlite3_last_insert_rowid(store_.db());
  Statement dir(store_, "INSERT INTO dir (disk, path) VALUES (?1, ?2)");
  std::map<size_t, int64_t> dirs;  // subdirectory index -> dir id
  auto dirof = [&](size_t s) -> std::optional<int64_t> {
    if (auto it = dirs.find(s); it != dirs.end()) return it->second;
    dir.reset();
    dir.bind(1, diskid).bind(2, std::string_view(db.subdirs[s].second));
    if (!dir.run()) return std::nullopt;
    return dirs[s] = sqlite3_last_insert_rowid(store_.db());
  };
  if (!dirof(0)) return false;  // every disk has its root
  for (size_t s = 1; s < db.subdirs.size(); s++)
    if (db.subdirs[s].first == v && !dirof(s)) return false;
  Statement file(store_,
                 "INSERT INTO file (dir, archive, name, member, size, stamp, attr, complete, "
                 "comment, category) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 1, ?7, ?8)");
  // Archives first, so that every member finds its archive's row.
  std::map<size_t, std::pair<int64_t, int64_t>> rows;  // file index -> (id, dir id)
  for (int pass = 0; pass < 2; pass++) {
    for (size_t i = 0; i < db.files.size(); i++) {
      const DbFile& f = db.files[i];
      if (f.volume() != v || f.member() != (pass == 1)) continue;
      std::optional<int64_t> dirid, archive;
      std::optional<std::string> member;
      std::string name = dotname(f.fields);
      if (f.member()) {
        auto it = rows.find(f.fields.subdir);
        if (it == rows.end()) continue;  // its archive is on another disk or a member itself
        archive = it->second.first;
        dirid = it->second.second;
        member = name;
      } else {
        dirid = dirof(f.fields.subdir);
        if (!dirid) return false;
      }
      file.reset();
      file.bind(1, *dirid).bind(2, archive).bind(3, std::string_view(upper(name)));
      file.bind(4, member).bind(5, int64_t(f.fields.size));
      file.bind(6, int64_t(f.fields.date) << 16 | f.fields.time);
      file.bind(7, f.comment).bind(8, f.category);
      if (!file.run()) return false;
      rows[i] = {sqlite3_last_insert_rowid(store_.db()), *dirid};
    }
  }
  return true;
}

}  // namespace

bool importdb(Store& store, const Database& db, const std::string& source, Tally& t,
              std::string& message) {
  return Importer(store, source).run(db, t, message);
}

int runimport(const Invocation& inv) {
  if (inv.args.empty()) {
    complain("import needs database files (dornavik-shelf help import)");
    return kNothingDone;
  }
  for (const std::string& a : inv.args)
    if (a.size() > 1 && a[0] == '-' && a != "--") {
      complain("unknown option " + a + " (dornavik-shelf help import)");
      return kNothingDone;
    }
  auto store = openshelf(inv, Access::write);
  if (!store) return kNothingDone;
  int done = 0, failed = 0;
  for (const std::string& name : inv.args) {
    if (name == "--") continue;
    Database db;
    std::string message;
    errno = 0;
    auto file = platform::openhostfile(name);
    if (!file) {
      complain("cannot read " + name + (errno ? std::string(": ") + std::strerror(errno) : ""));
      failed++;
      continue;
    }
    if (!readdb(*file, name, db, message)) {
      complain(message);
      failed++;
      continue;
    }
    std::string source = platform::absolutepath(name);
    Transaction tx(*store);
    Tally t;
    if (!tx.ok() || !importdb(*store, db, source, t, message) || !tx.commit()) {
      complain(name + ": " +
               (message.empty() ? "cannot write the shelf: " + store->error() : message));
      failed++;
      continue;
    }
    std::printf(
        "%s: %d disks added, %d already on the shelf, %d comments and categories attached\n",
        name.c_str(), t.added, t.matched, t.texts);
    done++;
  }
  std::fflush(stdout);
  return failed == 0 ? kAllDone : done ? kSomeFailed : kNothingDone;
}

}  // namespace shelf
