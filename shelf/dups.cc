// dups: groups of identical files, the most space wasted first; with
// --disks, images with identical bytes and disks with identical file sets.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "dos/cp437.h"
#include "host/host.h"
#include "shelf/hashes.h"
#include "shelf/query.h"

namespace shelf {

namespace {

struct Copy {
  std::string image, path;
  std::optional<std::string> member;
};

struct Group {
  std::string key;  ///< hex SHA-1, or the CRC-32's 8 digits
  bool crc = false;
  uint64_t size = 0;
  std::vector<Copy> copies;
  uint64_t wasted() const { return size * (copies.size() - 1); }
};

const char kCopy[] =
    "SELECT d.image, r.path, coalesce(a.name, f.name), f.member, f.name FROM file f "
    "JOIN dir r ON r.id = f.dir JOIN disk d ON d.id = r.disk LEFT JOIN file a ON a.id = f.archive ";

// The groups of one kind: by SHA-1, or members without one by CRC-32 and size.
// A file cut short is left out: its hash covers only the bytes that were read,
// so it says nothing about the whole file being the same as another.
bool groups(Store& store, bool crc, uint64_t minsize, std::vector<Group>& out) {
  std::string sql =
      crc ? std::string(kCopy) +
                "WHERE f.sha1 IS NULL AND f.crc32 IS NOT NULL AND f.complete AND f.size >= ?1 AND "
                "(f.crc32, f.size) IN (SELECT crc32, size FROM file WHERE sha1 IS NULL AND crc32 "
                "IS NOT NULL AND complete AND size >= ?1 GROUP BY crc32, size HAVING count(*) > "
                "1) ORDER BY f.crc32, f.size, f.id"
          : std::string(kCopy) +
                "WHERE f.complete AND f.sha1 IN (SELECT sha1 FROM file WHERE sha1 IS NOT NULL AND "
                "complete AND size >= ?1 GROUP BY sha1 HAVING count(*) > 1) ORDER BY f.sha1, f.id";
  std::string cols = crc ? ", f.crc32, f.size" : ", f.sha1, f.size";
  sql.insert(sql.find(" FROM file f"), cols);
  Statement st(store, sql.c_str());
  st.bind(1, int64_t(std::min<uint64_t>(minsize, INT64_MAX)));
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    std::string key = crc ? crchex(uint32_t(st.integer(5))) : hex(st.blob(5));
    uint64_t size = uint64_t(st.integer(6));
    // One SHA-1, one group (its bytes, its size); a CRC only with its size.
    if (out.empty() || out.back().crc != crc || out.back().key != key ||
        (crc && out.back().size != size))
      out.push_back({key, crc, size, {}});
    Copy c{st.text(0), platform::asutf8(st.text(1)) + "\\" + platform::asutf8(st.text(2)),
           std::nullopt};
    if (!st.null(3)) c.member = platform::asutf8(st.text(3));
    out.back().copies.push_back(std::move(c));
  }
  return rc == SQLITE_DONE;
}

void copyjson(std::string& out, const std::string& image, const std::string& path,
              const std::optional<std::string>& member) {
  out += "{\"image\":";
  jsonstring(out, image);
  out += ",\"path\":";
  jsonstring(out, path);
  out += ",\"member\":";
  if (member)
    jsonstring(out, *member);
  else
    out += "null";
  out += "}";
}

int filedups(Store& store, bool json, uint64_t minsize) {
  std::vector<Group> all;
  if (!groups(store, false, minsize, all) || !groups(store, true, minsize, all)) {
    complain("reading the shelf failed: " + store.error());
    return kNothingDone;
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Group& a, const Group& b) { return a.wasted() > b.wasted(); });
  std::string out;
  bool utf8 = platform::utf8host();
  for (const Group& g : all) {
    if (json) {
      out += g.crc ? "{\"crc32\":" : "{\"sha1\":";
      jsonstring(out, g.key);
      out += ",\"size\":" + std::to_string(g.size) + ",\"copies\":[";
      for (size_t i = 0; i < g.copies.size(); i++) {
        if (i) out += ',';
        copyjson(out, g.copies[i].image, g.copies[i].path, g.copies[i].member);
      }
      out += "]}\n";
    } else {
      out += std::to_string(g.copies.size()) + " copies of " + std::to_string(g.size) + " bytes, " +
             std::to_string(g.wasted()) + " wasted, " + (g.crc ? "crc32 " : "sha1 ") + g.key +
             (g.crc ? " (by CRC and size only)" : "") + "\n";
      for (const Copy& c : g.copies)
        out += "  " + terminaltext(c.image, utf8) + "  " + terminaltext(c.path, utf8) +
               (c.member ? " > " + terminaltext(*c.member, utf8) : std::string()) + "\n";
    }
    if (out.size() > (1 << 16)) {
      std::fputs(out.c_str(), stdout);
      out.clear();
    }
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kAllDone : kNothingDone;
}

// Images with the same bytes, then disks whose files (paths, sizes and
// hashes) are the same though their images differ.
int diskdups(Store& store, bool json) {
  std::string out;
  auto list = [&](const char* kind, const std::string& key, const std::vector<std::string>& imgs) {
    if (json) {
      out += std::string("{\"") + kind + "\":";
      jsonstring(out, key);
      out += ",\"disks\":[";
      for (size_t i = 0; i < imgs.size(); i++) {
        if (i) out += ',';
        jsonstring(out, imgs[i]);
      }
      out += "]}\n";
    } else {
      out += std::to_string(imgs.size()) + " disks with " +
             (std::string(kind) == "image_sha1" ? "the same bytes, sha1 " + key
                                                : "the same " + key + " files") +
             "\n";
      for (const std::string& i : imgs) out += "  " + terminaltext(i, platform::utf8host()) + "\n";
    }
  };
  Statement same(store,
                 "SELECT image_sha1, image FROM disk WHERE image_sha1 IN (SELECT image_sha1 FROM "
                 "disk WHERE image_sha1 IS NOT NULL GROUP BY image_sha1 HAVING count(*) > 1) "
                 "ORDER BY image_sha1, id");
  std::string key;
  std::vector<std::string> imgs;
  while (same.step() == SQLITE_ROW) {
    std::string k = hex(same.blob(0));
    if (k != key && !imgs.empty()) {
      list("image_sha1", key, imgs);
      imgs.clear();
    }
    key = k;
    imgs.push_back(same.text(1));
  }
  if (!imgs.empty()) list("image_sha1", key, imgs);

  // Each disk's files in one text in a fixed order, kept as its SHA-1 and
  // its file count: equal digests, equal sets.
  Statement files(store,
                  "SELECT r.disk, r.path, coalesce(a.name, ''), f.name, f.size, "
                  "coalesce(hex(f.sha1), printf('%08x', f.crc32), '') FROM file f "
                  "JOIN dir r ON r.id = f.dir LEFT JOIN file a ON a.id = f.archive "
                  "ORDER BY r.disk, r.path, 3, f.name, f.size, 6");
  std::map<std::pair<std::string, size_t>, std::vector<int64_t>> bytext;
  std::optional<int64_t> current;
  Sha1 sum;
  size_t count = 0;
  std::string line;
  auto finish = [&] {
    if (current) bytext[{sum.digest(), count}].push_back(*current);
    sum = Sha1();
    count = 0;
  };
  while (files.step() == SQLITE_ROW) {
    if (current != files.integer(0)) {
      finish();
      current = files.integer(0);
    }
    line = files.text(1) + "\\" + files.text(2) + ">" + files.text(3) + "\t" +
           std::to_string(files.integer(4)) + "\t" + files.text(5) + "\n";
    sum.update(line.data(), line.size());
    count++;
  }
  finish();
  Statement disk(store, "SELECT image, image_sha1 FROM disk WHERE id = ?1");
  for (auto& [key, disks] : bytext) {
    if (disks.size() < 2) continue;
    std::vector<std::string> names;
    std::vector<std::string> sums;
    for (int64_t d : disks) {
      disk.reset();
      disk.bind(1, d);
      if (disk.step() != SQLITE_ROW) continue;
      names.push_back(disk.text(0));
      sums.push_back(disk.null(1) ? std::string() : disk.blob(1));
    }
    // Identical images were listed already.
    if (std::all_of(sums.begin(), sums.end(),
                    [&](const std::string& s) { return !s.empty() && s == sums[0]; }))
      continue;
    list("files", std::to_string(key.second), names);
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kAllDone : kNothingDone;
}

}  // namespace

int rundups(const Invocation& inv) {
  bool json = false, disks = false;
  uint64_t minsize = 1;
  for (size_t i = 0; i < inv.args.size(); i++) {
    const std::string& a = inv.args[i];
    std::string v, message;
    if (a == "--json") {
      json = true;
    } else if (a == "--disks") {
      disks = true;
    } else if (optionvalue(inv.args, i, "--min-size", v, message)) {
      auto n = message.empty() ? readcount(v) : std::nullopt;
      if (!n) {
        complain(message.empty() ? "--min-size wants a number of bytes, not \"" + v + "\""
                                 : message);
        return kNothingDone;
      }
      minsize = *n;
    } else {
      complain("unknown argument " + a + " (dornavik-shelf help dups)");
      return kNothingDone;
    }
  }
  auto store = openshelf(inv, Access::read);
  if (!store) return kNothingDone;
  return disks ? diskdups(*store, json) : filedups(*store, json, minsize);
}

}  // namespace shelf
