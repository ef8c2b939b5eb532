#include "shelf/query.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "dos/cp437.h"
#include "host/hostio.h"
#include "host/hostpaths.h"

namespace shelf {

std::unique_ptr<Store> openshelf(const Invocation& inv, Access access) {
  std::string problem;
  std::string path = shelfpath(inv.shelf, problem);
  if (path.empty()) {
    complain(problem);
    return nullptr;
  }
  auto store = Store::open(path, access, problem);
  if (!store) complain(problem);
  return store;
}

namespace {

std::string_view textarg(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), size_t(sqlite3_value_bytes(v)))
           : std::string_view();
}

// dosmatch(name): true when name matches any pattern of the Filters the
// function was registered with.
void dosmatchfn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* f = static_cast<const Filters*>(sqlite3_user_data(ctx));
  const std::vector<console::FileSpec>* patterns = &f->patterns;
  std::string_view name = textarg(argv[0]);
  std::optional<std::string> dos;
  if (std::any_of(name.begin(), name.end(), [](char c) { return c & 0x80; })) {
    // In code page 437, "?" takes one letter and case goes beyond ASCII;
    // a name with a character it lacks is matched as it is.
    if ((dos = dosform(name)))
      name = *dos;
    else
      patterns = &f->typed;
  }
  bool hit = false;
  for (const auto& p : *patterns)
    if ((hit = console::specmatch(p, name))) break;
  sqlite3_result_int(ctx, hit);
}

// diskmatch(pattern, label, image)
void diskmatchfn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_int(ctx, diskmatch(textarg(argv[0]), textarg(argv[1]), textarg(argv[2])));
}

// The bytes of an even number of hex digits.
std::string unhex(const std::string& digits) {
  std::string out;
  auto val = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out += char(val(digits[i]) * 16 + val(digits[i + 1]));
  return out;
}

// The range of blobs that begin with a hex prefix: lo <= blob < hi; hi is
// empty when the prefix is all "f" (nothing above it can share it).
void hashrange(const std::string& prefix, std::string& lo, std::string& hi) {
  std::string p = prefix;
  std::string up = prefix;
  int i = int(up.size()) - 1;
  for (; i >= 0; i--) {
    if (up[i] != 'f') {
      up[i] = up[i] == '9' ? 'a' : char(up[i] + 1);
      break;
    }
    up[i] = '0';
  }
  if (p.size() % 2) {
    p += '0';
    up += '0';
  }
  lo = unhex(p);
  hi = i < 0 ? std::string() : unhex(up);
}

// A word for LIKE with "\" as the escape: any substring holding it.
std::string likeword(std::string_view word) {
  std::string s = "%";
  for (char c : word) {
    if (c == '%' || c == '_' || c == '\\') s += '\\';
    s += c;
  }
  return s + "%";
}

size_t characters(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); n++) platform::nextutf8(s, i);
  return n;
}

// LIKE folds only ASCII letters: a word with letters beyond them is also
// tried with those in upper and in lower case (as code page 437 pairs them).
std::vector<std::string> casings(const std::string& word) {
  std::vector<std::string> out{word};
  bool lossy = false;
  std::string dos = platform::utf8tocp437(word, '_', &lossy);
  if (lossy || dos == word) return out;
  std::string up = dos, down = dos;
  for (char& c : up) c = char(platform::cp437upper(uint8_t(c)));
  for (char& c : down)
    for (int b = 0x80; b < 0x100; b++)
      if (b != uint8_t(c) && platform::cp437upper(uint8_t(b)) == uint8_t(c)) {
        c = char(b);
        break;
      }
  for (const std::string& v : {up, down})
    if (std::string u = platform::cp437toutf8(v); u != word) out.push_back(u);
  return out;
}

// An FTS5 query for the rows that hold every trigram of the longest run of
// word free of "%" and "_"; empty when that run is shorter than a trigram.
std::string trigrams(std::string_view word) {
  std::string_view run, rest = word;
  while (!rest.empty()) {
    size_t cut = std::min(rest.find_first_of("%_"), rest.size());
    if (characters(rest.substr(0, cut)) > characters(run)) run = rest.substr(0, cut);
    rest.remove_prefix(std::min(cut + 1, rest.size()));
  }
  std::vector<size_t> starts;  // where each character begins
  for (size_t i = 0; i < run.size();) {
    starts.push_back(i);
    platform::nextutf8(run, i);
  }
  starts.push_back(run.size());
  std::string q;
  for (size_t k = 0; k + 3 < starts.size(); k++) {
    std::string_view t = run.substr(starts[k], starts[k + 3] - starts[k]);
    q += q.empty() ? "\"" : " AND \"";
    for (char c : t) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    q += '"';
  }
  return q;
}

struct Param {
  enum { text, blob, integer } kind;
  std::string s;
  int64_t n = 0;
};

}  // namespace

void addfunctions(Store& store) {
  sqlite3_create_function(store.db(), "diskmatch", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          diskmatchfn, nullptr, nullptr);
}

std::unique_ptr<Statement> selection(Store& store, const Filters& f, const std::string& head,
                                     const std::string& tail, std::string& message) {
  addfunctions(store);
  sqlite3_create_function(store.db(), "dosmatch", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                          const_cast<Filters*>(&f), dosmatchfn, nullptr, nullptr);
  std::string sql = head +
                    " FROM file f JOIN dir r ON r.id = f.dir JOIN disk d ON d.id = r.disk "
                    "LEFT JOIN file a ON a.id = f.archive WHERE 1";
  std::vector<Param> params;
  auto text = [&](std::string s) {
    params.push_back({Param::text, std::move(s)});
    return "?" + std::to_string(params.size());
  };
  auto blob = [&](std::string s) {
    params.push_back({Param::blob, std::move(s)});
    return "?" + std::to_string(params.size());
  };
  auto integer = [&](int64_t n) {
    params.push_back({Param::integer, {}, n});
    return "?" + std::to_string(params.size());
  };
  if (!f.patterns.empty()) sql += " AND dosmatch(f.name)";
  // A size past what SQLite's integers hold is past every file.
  auto size = [](uint64_t n) { return int64_t(std::min<uint64_t>(n, INT64_MAX)); };
  if (f.minsize) sql += " AND f.size >= " + integer(size(*f.minsize));
  if (f.maxsize) sql += " AND f.size <= " + integer(size(*f.maxsize));
  if (f.after) sql += " AND f.stamp >= " + integer(int64_t(f.after->packed()) << 16);
  if (f.before) sql += " AND f.stamp < " + integer(int64_t(f.before->packed() + 1) << 16);
  if (f.disk)
    sql += " AND r.disk IN (SELECT id FROM disk WHERE diskmatch(" + text(*f.disk) +
           ", coalesce(label, ''), image))";
  for (const std::string& w : f.words) {
    // Every word is matched exactly by LIKE with ESCAPE over the columns;
    // the trigram indexes first narrow the rows down to those holding every
    // trigram of the word's longest run free of "%" and "_" (in any column:
    // they keep no column detail), when that run is long enough to have one.
    std::string any;
    std::vector<std::string> likes;
    for (const std::string& c : casings(w)) likes.push_back(text(likeword(c)));
    for (const char* col : {"f.name", "f.member", "f.comment", "f.category", "f.description",
                            "r.path", "d.label", "d.description"})
      for (const std::string& l : likes)
        any += (any.empty() ? "" : " OR ") + std::string(col) + " LIKE " + l + " ESCAPE '\\'";
    if (std::string m = trigrams(w); !m.empty()) {
      std::string q = text(m);
      sql += " AND f.id IN (SELECT rowid FROM file_text WHERE file_text MATCH " + q +
             " UNION SELECT id FROM file WHERE dir IN (SELECT rowid FROM dir_text WHERE "
             "dir_text MATCH " +
             q +
             ") UNION SELECT file.id FROM file JOIN dir ON dir.id = file.dir WHERE dir.disk IN "
             "(SELECT rowid FROM disk_text WHERE disk_text MATCH " +
             q + "))";
    }
    sql += " AND (" + any + ")";
  }
  if (f.hash) {
    std::string lo, hi;
    hashrange(*f.hash, lo, hi);
    std::vector<std::string> parts;
    if (f.hash->size() == 8)
      parts.push_back("SELECT id FROM file WHERE crc32 = " +
                      integer(int64_t(std::stoul(*f.hash, nullptr, 16))));
    std::string l = blob(lo), h = hi.empty() ? std::string() : blob(hi);
    for (const char* col : {"md5", "sha1"}) {
      if (std::string(col) == "md5" && f.hash->size() > 32) continue;
      std::string part = std::string("SELECT id FROM file WHERE ") + col + " >= " + l;
      if (!h.empty()) part += std::string(" AND ") + col + " < " + h;
      parts.push_back(part);
    }
    sql += " AND f.id IN (";
    for (size_t i = 0; i < parts.size(); i++) sql += (i ? " UNION ALL " : "") + parts[i];
    sql += ")";
  }
  sql += " " + tail;

  auto st = std::make_unique<Statement>(store, sql.c_str());
  if (!st->ok()) {
    message = "the query failed: " + store.error();
    return nullptr;
  }
  for (size_t i = 0; i < params.size(); i++) {
    const Param& p = params[i];
    int at = int(i + 1);
    if (p.kind == Param::text)
      st->bind(at, std::string_view(p.s));
    else if (p.kind == Param::blob)
      st->bindblob(at, p.s.data(), p.s.size());
    else
      st->bind(at, p.n);
  }
  return st;
}

bool select(Store& store, const Filters& f, const std::function<bool(const Record&)>& each,
            std::string& message) {
  auto stp = selection(store, f,
                       "SELECT d.image, d.image_sha1, d.label, r.path, a.name, f.name, f.member, "
                       "f.size, f.stamp, f.attr, f.crc32, f.md5, f.sha1, f.complete, f.comment, "
                       "f.category, f.description",
                       "ORDER BY f.id", message);
  if (!stp) return false;
  Statement& st = *stp;
  Record r;
  auto opt = [&](int col) -> std::optional<std::string> {
    if (st.null(col)) return std::nullopt;
    return platform::asutf8(st.text(col));
  };
  auto hexopt = [&](int col) -> std::optional<std::string> {
    if (st.null(col)) return std::nullopt;
    return hex(st.blob(col));
  };
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    r.image = st.text(0);
    r.imagesha1 = hexopt(1);
    r.label = st.null(2) ? std::string() : platform::asutf8(st.text(2));
    r.name = platform::asutf8(st.text(5));
    r.path =
        platform::asutf8(st.text(3)) + "\\" + (st.null(4) ? r.name : platform::asutf8(st.text(4)));
    r.member = opt(6);
    r.size = uint64_t(st.integer(7));
    int64_t stamp = st.integer(8);
    r.date = uint16_t(stamp >> 16);
    r.time = uint16_t(stamp & 0xFFFF);
    r.attributes = uint8_t(st.integer(9));
    r.crc32.reset();
    if (!st.null(10)) r.crc32 = uint32_t(st.integer(10));
    r.md5 = hexopt(11);
    r.sha1 = hexopt(12);
    r.complete = st.integer(13) != 0;
    r.comment = opt(14);
    r.category = opt(15);
    r.description = opt(16);
    if (!each(r)) return true;
  }
  if (rc != SQLITE_DONE) {
    message = "reading the shelf failed: " + store.error();
    return false;
  }
  return true;
}

bool Output::open(const std::string& name, std::string& message) {
  name_ = name;
  if (name.empty()) {
    file_ = stdout;
    return true;
  }
  platform::PathInfo there = platform::pathinfo(name);
  if (there.kind == platform::PathKind::folder) {
    message = name + " is a folder";
    return false;
  }
  if (there.kind != platform::PathKind::missing && !there.writable) {
    message = name + " is read-only";
    return false;
  }
  // As a save: beside it, flushed to disk, renamed over it, its bits kept.
  errno = 0;
  replacement_ = platform::replacehost(name);
  if (!replacement_) {
    message = "cannot write " + name + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  return true;
}

bool Output::write(std::string& buf, bool always) {
  if (!always && buf.size() < (1 << 16)) return !failed_;
  if (!failed_ && !buf.empty()) {
    if (replacement_)
      failed_ = !replacement_->write(buf.data(), buf.size());
    else
      failed_ = std::fwrite(buf.data(), 1, buf.size(), file_) != buf.size();
  }
  buf.clear();
  return !failed_;
}

bool Output::close(std::string& message) {
  if (file_ == stdout) {
    bool ok = !failed_ && std::fflush(file_) == 0;
    file_ = nullptr;
    if (!ok) message = "cannot write the output: " + std::string(std::strerror(errno));
    return ok;
  }
  errno = 0;
  bool ok = !failed_ && replacement_ && replacement_->close();
  replacement_.reset();  // on failure: no trace of it, the old file as it was
  if (!ok) {
    message = "cannot write " + name_ + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  return true;
}

Output::~Output() = default;

}  // namespace shelf
