#include "reports/sort.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "console/conio.h"
#include "reports/select.h"

namespace reports {

SortSpec sortspec;

namespace {

using catalogue::cat;
using catalogue::FileRecord;

const char* textof(const platform::MaybeText& t) {
  return t ? t->c_str() : nullptr;
}

// Keys 7 and 8: a file without the text comes first.
int textcmp(const char* a, const char* b, int d) {
  if (!a && !b) return 0;
  if (!a) return -d;
  if (!b) return d;
  return sortcmp(a, b) * d;
}

// Keys 1 and 2 once keys 9 and 10 found the same .ARC file: the .ARC file
// itself goes before its members whatever the direction.
int containerfirst(uint16_t a, const FileRecord& fa, uint16_t b, const FileRecord& fb) {
  if (fb.member() && fb.subdir == a) return -1;
  if (fa.member() && fa.subdir == b) return 1;
  return 0;
}

}  // namespace

int sortcmp(const char* a, const char* b) {
  while (*a == *b && *a) a++, b++;
  signed char x = static_cast<signed char>(*a), y = static_cast<signed char>(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int filecmp(uint16_t a, uint16_t b) {
  const FileRecord& fa = *cat.files[a];
  const FileRecord& fb = *cat.files[b];
  const FileRecord& ca = fa.member() ? *cat.files[fa.subdir] : fa;
  const FileRecord& cb = fb.member() ? *cat.files[fb.subdir] : fb;
  int samearc = 0;
  for (int k = 0; k < sortspec.count && k < kMaxKeys; k++) {
    int d = sortspec.dirs[k];
    int r = 0;
    switch (sortspec.keys[k]) {
      case 1:
      case 2:
        if (samearc == 2) {
          samearc = 3;
          if (int first = containerfirst(a, fa, b, fb)) return first;
        }
        r = sortspec.keys[k] == 1 ? sortcmp(fa.name, fb.name) : sortcmp(fa.ext, fb.ext);
        if (r) return r * d;
        break;
      case 3:
        r = sortcmp(cat.volumes[ca.vol()]->name.c_str(), cat.volumes[cb.vol()]->name.c_str());
        if (r) return r * d;
        break;
      case 4:
        r = sortcmp(catalogue::dirof(ca).c_str(), catalogue::dirof(cb).c_str());
        if (r) return r * d;
        break;
      case 5:
        if (fa.size != fb.size) return fa.size > fb.size ? d : -d;
        break;
      case 6:
        if (fa.date != fb.date) return fa.date > fb.date ? d : -d;
        if (fa.time != fb.time) return fa.time > fb.time ? d : -d;
        break;
      case 7:
        r = textcmp(textof(fa.category), textof(fb.category), d);
        if (r) return r;
        break;
      case 8:
        r = textcmp(textof(fa.comment), textof(fb.comment), d);
        if (r) return r;
        break;
      case 9:
      case 10:
        r = sortspec.keys[k] == 9 ? sortcmp(ca.name, cb.name) : sortcmp(ca.ext, cb.ext);
        if (r) return r * d;
        samearc++;
        break;
      case kBackupKey: {
        bool ina = ca.vol() == sortspec.backupvol, inb = cb.vol() == sortspec.backupvol;
        if (ina && inb) return 0;
        if (ina) return -1;
        if (inb) return 1;
        break;
      }
      default:
        break;
    }
  }
  return 0;
}

void sortfiles(platform::Console& con) {
  uint16_t* order = cat.order.data();
  for (uint16_t n = 0; n < cat.nfiles; n++) order[n] = n;
  con.print("Sorting...");
  // A merge sort stays within the array whatever the comparison says; the
  // container-first rule and key 11 do not make a strict weak order.
  std::stable_sort(order, order + cat.nfiles,
                   [](uint16_t a, uint16_t b) { return filecmp(a, b) < 0; });
  con.print("\n");
}

console::Outcome getsort(platform::Console& con) {
  con.print("\nAvailable sorting options (change sign for decreasing order):\n");
  con.print("   1 - filename        6 - date and time\n");
  con.print("   2 - extension       7 - category\n");
  con.print("   3 - disk name       8 - comment\n");
  con.print("   4 - subdirectory    9 - .ARC file name\n");
  con.print("   5 - size           10 - .ARC file extension\n");
  con.print("Enter list of desired options separated by commas, 0 for unsorted:\n");
  auto reply = console::getname(con, 25, 1);
  if (!reply) return console::Outcome::abandoned;
  int values[kMaxKeys];
  int count = readlist(reply->str(), kMaxKeys, values);
  reply.reset();
  sortspec.count = uint16_t(count);
  if (count == 0) {
    console::what(con);
    return console::Outcome::abandoned;
  }
  for (int k = 0; k < count; k++) {
    long v = values[k];
    long key = v < 0 ? -v : v;
    if (key > kMaxKeys) {
      con.print("%cIllegal sort option %d\n", platform::kBel, values[k]);
      return console::Outcome::abandoned;
    }
    sortspec.keys[k] = uint16_t(key);
    sortspec.dirs[k] = int16_t(v < 0 ? -1 : 1);
  }
  if (sortspec.keys[0] == 0) return console::Outcome::done;
  sortfiles(con);
  return console::Outcome::done;
}

}  // namespace reports
