#include "reports/select.h"

#include <climits>
#include <string>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "console/conio.h"

namespace reports {

using console::fnparse;
using console::wildmatch;

SelectionSpec sel;
Printable printable;

namespace {

using catalogue::cat;
using platform::kBel;

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// One "%d": blanks, a sign, digits. Numbers too large for an int stay at its
// limit, so a long run of digits is refused as a number out of range.
bool readint(std::string_view s, size_t& at, int& out) {
  size_t i = at;
  while (i < s.size() && blank(s[i])) i++;
  bool minus = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++)
    if (v <= INT_MAX) v = v * 10 + (s[i] - '0');
  if (minus) v = -v;
  out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
  at = i;
  return true;
}

// Reads "%d/%d/%d" into a packed date. Two-digit years 80-99 are 1980-1999
// and 00-79 are 2000-2079; a year of four digits is taken as typed. A year a
// DOS date cannot hold is refused rather than moved.
std::optional<uint16_t> readdate(std::string_view s) {
  int n[3];
  size_t at = 0;
  for (int k = 0; k < 3; k++) {
    if (k > 0) {
      if (at >= s.size() || s[at] != '/') return std::nullopt;
      at++;
    }
    if (!readint(s, at, n[k])) return std::nullopt;
  }
  int month = n[0], day = n[1], year = n[2];
  if (year >= 0 && year < 80)
    year += 2000;
  else if (year >= 80 && year < 100)
    year += 1900;
  if (year < 1980 || year > 2107) return std::nullopt;
  return uint16_t(unsigned(year - 1980) * 512 + unsigned(month) * 32 + unsigned(day & 31));
}

// Option 4 or 7: no pattern selects the files without one; otherwise the
// pattern must match, so a file without a text never matches a pattern.
bool textmatch(const std::optional<platform::CoreText>& pattern, const platform::MaybeText& text) {
  if (!pattern && !text) return true;
  return wildmatch(pattern ? pattern->c_str() : nullptr, text ? text->c_str() : nullptr);
}

const char* textof(const std::optional<platform::CoreText>& t) {
  return t ? t->c_str() : nullptr;
}

// Asks one option's questions; false when the dialog must end.
bool askoption(platform::Console& con, int option) {
  switch (option) {
    case 1:
      con.print("Enter file selection spec: ");
      return fnparse(con, sel.name, sel.ext) == console::Outcome::done;
    case 2:
      con.print("Enter subdirectory name (with leading \\): ");
      sel.subdir = console::getname(con, 60, 1);
      return true;
    case 3:
      // An empty reply leaves no pattern, which no disk matches.
      con.print("Enter disk name: ");
      sel.disk = console::getvolname(con);
      return true;
    case 4:
      con.print("Enter category (* matches any, return matches none): ");
      sel.category = console::getname(con, 20, 1);
      return true;
    case 5: {
      // A date that is not three numbers is refused rather than guessed.
      uint16_t* bounds[2] = {&sel.earliest, &sel.latest};
      const char* prompts[2] = {"Enter earliest date (MM/DD/YY): ",
                                "Enter latest date (MM/DD/YY): "};
      for (int k = 0; k < 2; k++) {
        con.print("%s", prompts[k]);
        auto reply = console::getname(con, 11, 0);  // 12/31/1999 fits
        auto date = reply ? readdate(reply->str()) : std::nullopt;
        if (!date) {
          console::what(con);
          return false;
        }
        *bounds[k] = *date;
      }
      return true;
    }
    case 6:
      con.print("Enter minimum size: ");
      sel.minsize = uint32_t(console::getnum(con, 0));
      con.print("Enter maximum file size: ");
      sel.maxsize = uint32_t(console::getnum(con, 1000000));
      return true;
    case 7:
      con.print("Enter comment (* matches any, return matches none): ");
      sel.comment = console::getname(con, 20, 1);
      return true;
    case 8:
      con.print("Configured exceptions will be excluded\n");
      return true;
    default:
      return true;  // 0: every file
  }
}

}  // namespace

int readlist(std::string_view text, int max, int* out) {
  int n = 0;
  size_t at = 0;
  while (n < max) {
    if (n > 0) {
      while (at < text.size() && blank(text[at])) at++;
      if (at >= text.size() || text[at] != ',') break;
      at++;
    }
    if (!readint(text, at, out[n])) break;
    n++;
  }
  return n;
}

console::Outcome getsel(platform::Console& con) {
  con.print("\nAvailable selection options (* and ? wildcards allowed in names):\n");
  con.print("   1 - file name and extension   5 - date range\n");
  con.print("   2 - subdirectory name         6 - size range\n");
  con.print("   3 - disk name                 7 - comment\n");
  con.print("   4 - category                  8 - exclude configured exceptions\n");
  con.print("Enter list of desired options, 0 for all files, ENTER to abort:\n");
  auto reply = console::getname(con, 20, 1);
  if (!reply) return console::Outcome::abandoned;
  int options[kMaxOptions];
  int count = readlist(reply->str(), kMaxOptions, options);
  reply.reset();
  sel.count = uint16_t(count);
  for (int k = 0; k < count; k++) sel.options[k] = options[k];
  if (count == 0) {
    console::what(con);
    return console::Outcome::abandoned;
  }
  for (uint16_t& f : sel.flags) f = 0;
  for (int k = 0; k < count; k++) {
    int option = options[k];
    if (option < 0 || option > kMaxOptions) {
      con.print("%cIllegal selection option %d\n", kBel, option);
      return console::Outcome::abandoned;
    }
    sel.flags[option] = 1;
    if (!askoption(con, option)) return console::Outcome::abandoned;
  }
  return console::Outcome::done;
}

void unpackdate(uint16_t date) {
  printable.day = date & 31;
  printable.month = (date >> 5) & 15;
  printable.year = ((date >> 9) + 80) % 100;
}

int selfile(uint16_t i) {
  const catalogue::FileRecord& f = *cat.files[i];
  unpackdate(f.date);
  printable.hour = f.time >> 11;
  printable.minute = (f.time >> 5) & 63;
  printable.second = 2 * (f.time & 31);
  if (sel.count == 0) return 0;
  const uint16_t* on = sel.flags;
  if (on[1] && !(wildmatch(sel.name.c_str(), f.name) && wildmatch(sel.ext.c_str(), f.ext)))
    return 1;
  if (on[2] && !wildmatch(textof(sel.subdir), catalogue::dirof(f).c_str())) return 1;
  if (on[3] && !wildmatch(textof(sel.disk), catalogue::volumeof(f).name.c_str())) return 1;
  if (on[4] && !textmatch(sel.category, f.category)) return 1;
  if (on[5] && !(sel.earliest <= f.date && f.date <= sel.latest)) return 1;
  if (on[6] && !(sel.minsize <= f.size && f.size <= sel.maxsize)) return 1;
  if (on[7] && !textmatch(sel.comment, f.comment)) return 1;
  if (on[8])
    for (const config::Exception& e : config::cfg.exceptions)
      if (wildmatch(e.name.c_str(), f.name) && wildmatch(e.ext.c_str(), f.ext)) return 1;
  return 0;
}

}  // namespace reports
