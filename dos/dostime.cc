#include "dos/dostime.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

DateTime clamped(const DateTime& t) {
  if (t.year < 1980) return DateTime{1980, 1, 1, 0, 0, 0};
  if (t.year > 2107) return DateTime{2107, 12, 31, 23, 59, 58};
  return t;
}

}  // namespace

uint16_t dosdate(const DateTime& when) {
  DateTime t = clamped(when);
  return uint16_t((t.year - 1980) << 9 | t.month << 5 | t.day);
}

uint16_t dostime(const DateTime& when) {
  DateTime t = clamped(when);
  return uint16_t(t.hour << 11 | t.minute << 5 | std::min(t.second, 59) / 2);
}

DateTime localdatetime(long long t) {
  std::time_t tt = std::time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour,        tm.tm_min,     std::min(tm.tm_sec, 59)};
}

void holdtimezone() {
  static const bool held = [] {
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
    tzset();
    return true;
  }();
  (void)held;
}

void packtime(long long t, uint16_t& date, uint16_t& time) {
  DateTime d = localdatetime(t);
  date = dosdate(d);
  time = dostime(d);
}

void packstamp(uint32_t stamp, bool unixtime, uint16_t& date, uint16_t& time) {
  if (unixtime) {
    packtime(stamp, date, time);
  } else {
    time = uint16_t(stamp & 0xFFFF);
    date = uint16_t(stamp >> 16);
  }
}

}  // namespace platform
