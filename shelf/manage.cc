// remove and info: taking disks off the shelf, and what the shelf holds.
#include <cstdio>
#include <ctime>

#include "host/hostio.h"
#include "host/hostpaths.h"
#include "shelf/query.h"

namespace shelf {

namespace {

// The forms a typed image path may have been stored under: as add stores
// it (absolute, made normal, no trailing "/"), as typed, links resolved.
std::vector<std::string> pathforms(const std::string& typed) {
  std::vector<std::string> forms{platform::absolutepath(typed), typed};
  if (std::string real = platform::realof(typed); !real.empty()) forms.push_back(real);
  return forms;
}

// Deletes disk id (its directories and files go with it); false on failure.
bool removedisk(Store& store, int64_t id) {
  Statement del(store, "DELETE FROM disk WHERE id = ?1");
  del.bind(1, id);
  return del.run();
}

std::string when(int64_t t) {
  std::time_t tt = std::time_t(t);
  char b[32];
  const std::tm* tm = std::localtime(&tt);
  if (!tm || !std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", tm)) return "?";
  return b;
}

}  // namespace

int runremove(const Invocation& inv) {
  bool missing = false;
  std::vector<std::string> paths;
  bool options = true;
  for (const std::string& a : inv.args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--missing") {
      missing = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      complain("unknown option " + a + " (dornavik-shelf help remove)");
      return kNothingDone;
    } else {
      paths.push_back(a);
    }
  }
  if (missing == !paths.empty()) {
    complain("remove takes image paths or --missing (dornavik-shelf help remove)");
    return kNothingDone;
  }
  // Nothing is removed from a shelf that is not there, and none is made for it.
  if (!openshelf(inv, Access::read)) return kNothingDone;
  auto store = openshelf(inv, Access::write);
  if (!store) return kNothingDone;
  int done = 0, failed = 0;
  if (missing) {
    // Imported disks have no image; their names are not paths.
    Statement all(*store, "SELECT id, image FROM disk WHERE format NOT IN ('import')");
    std::vector<std::pair<int64_t, std::string>> gone;
    while (all.step() == SQLITE_ROW) {
      std::string image = all.text(1);
      if (platform::pathinfo(image).kind == platform::PathKind::missing)
        gone.emplace_back(all.integer(0), image);
    }
    Transaction tx(*store);
    for (const auto& [id, image] : gone) {
      if (!tx.ok() || !removedisk(*store, id)) {
        complain("cannot write the shelf: " + store->error());
        return kNothingDone;
      }
      std::printf("removed %s\n", image.c_str());
    }
    if (!tx.commit()) {
      complain("cannot write the shelf: " + store->error());
      return kNothingDone;
    }
    std::printf("%zu disks removed\n", gone.size());
    return kAllDone;
  }
  Statement find(*store, "SELECT id, image FROM disk WHERE image = ?1");
  for (const std::string& typed : paths) {
    std::optional<std::pair<int64_t, std::string>> hit;
    for (const std::string& form : pathforms(typed)) {
      find.reset();
      find.bind(1, std::string_view(form));
      if (find.step() == SQLITE_ROW) {
        hit.emplace(find.integer(0), find.text(1));
        break;
      }
    }
    if (!hit) {
      complain(typed + " is not on the shelf");
      failed++;
      continue;
    }
    find.reset();
    if (!removedisk(*store, hit->first)) {
      complain("cannot write the shelf: " + store->error());
      failed++;
      continue;
    }
    std::printf("removed %s\n", hit->second.c_str());
    done++;
  }
  return failed == 0 ? kAllDone : done ? kSomeFailed : kNothingDone;
}

int runinfo(const Invocation& inv) {
  bool json = false;
  for (const std::string& a : inv.args) {
    if (a != "--json") {
      complain("info takes only --json (dornavik-shelf help info)");
      return kNothingDone;
    }
    json = true;
  }
  auto store = openshelf(inv, Access::read);
  if (!store) return kNothingDone;
  Statement counts(*store,
                   "SELECT (SELECT count(*) FROM disk), count(*) FILTER (WHERE archive IS NULL), "
                   "count(*) FILTER (WHERE archive IS NOT NULL), "
                   "coalesce(sum(size) FILTER (WHERE archive IS NULL), 0) FROM file");
  Statement formats(*store, "SELECT format, count(*) FROM disk GROUP BY format ORDER BY 2 DESC, 1");
  Statement last(*store,
                 "SELECT started, finished, disks, skipped, failed, files, bytes FROM adds "
                 "ORDER BY id DESC LIMIT 1");
  if (counts.step() != SQLITE_ROW) {
    complain("reading the shelf failed: " + store->error());
    return kNothingDone;
  }
  std::string out;
  std::vector<std::pair<std::string, int64_t>> fmts;
  while (formats.step() == SQLITE_ROW) fmts.emplace_back(formats.text(0), formats.integer(1));
  bool haslast = last.step() == SQLITE_ROW;
  auto num = [](int64_t n) { return std::to_string(n); };
  if (json) {
    out += "{\"shelf\":";
    jsonstring(out, store->path());
    out += ",\"disks\":" + num(counts.integer(0)) + ",\"files\":" + num(counts.integer(1)) +
           ",\"members\":" + num(counts.integer(2)) + ",\"bytes\":" + num(counts.integer(3)) +
           ",\"formats\":{";
    for (size_t i = 0; i < fmts.size(); i++) {
      if (i) out += ',';
      jsonstring(out, fmts[i].first);
      out += ":" + num(fmts[i].second);
    }
    out += "},\"last_add\":";
    if (!haslast) {
      out += "null";
    } else {
      out += "{\"started\":";
      jsonstring(out, when(last.integer(0)));
      out += ",\"finished\":";
      if (last.null(1))
        out += "null";
      else
        jsonstring(out, when(last.integer(1)));
      out += ",\"disks\":" + num(last.integer(2)) + ",\"skipped\":" + num(last.integer(3)) +
             ",\"failed\":" + num(last.integer(4)) + ",\"files\":" + num(last.integer(5)) +
             ",\"bytes\":" + num(last.integer(6)) + "}";
    }
    out += "}\n";
  } else {
    out += "shelf:    " + store->path() + "\n";
    out += "disks:    " + num(counts.integer(0)) + "\n";
    out += "files:    " + num(counts.integer(1)) + "\n";
    out += "members:  " + num(counts.integer(2)) + "\n";
    out += "bytes:    " + num(counts.integer(3)) + "\n";
    out += "formats: ";
    if (fmts.empty()) out += " none";
    for (size_t i = 0; i < fmts.size(); i++)
      out += (i ? ", " : " ") + fmts[i].first + " " + num(fmts[i].second);
    out += "\nlast add: ";
    if (!haslast) {
      out += "none\n";
    } else {
      out +=
          when(last.integer(0)) +
          (last.null(1) ? std::string(", not finished") : ", finished " + when(last.integer(1))) +
          ": " + num(last.integer(2)) + " disks, " + num(last.integer(3)) + " skipped, " +
          num(last.integer(4)) + " failed, " + num(last.integer(5)) + " files, " +
          num(last.integer(6)) + " bytes\n";
    }
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kAllDone : kNothingDone;
}

}  // namespace shelf
