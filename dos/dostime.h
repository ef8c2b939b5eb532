// MS-DOS packed dates and times: (year - 1980) * 512 + month * 32 + day and
// hour * 2048 + minute * 32 + second / 2. A DOS date holds the years 1980 to
// 2107 only; a clock outside them is held at the nearest end so it never wraps.
#pragma once

#include <cstdint>

#include "dos/system.h"

namespace platform {

/// The packed date of t; before 1980 it is 1 January 1980, after 2107 it is
/// 31 December 2107.
uint16_t dosdate(const DateTime& t);
/// The packed time of t; before 1980 it is 00:00:00, after 2107 23:59:58.
uint16_t dostime(const DateTime& t);

/// A time_t as the local date and time (a leap second counts as 59).
DateTime localdatetime(long long t);

/// Keeps the local time zone as it is for the rest of the run. Without TZ the
/// C library looks at /etc/localtime again for every mktime, a system call
/// per archive member date.
void holdtimezone();

/// Packs a time_t as DOS date and time, clamped as above.
void packtime(long long t, uint16_t& date, uint16_t& time);

/// An archive member's 32-bit stamp as DOS date and time: a time_t where the
/// archive says so, else DOS's time in the low half and its date in the high.
void packstamp(uint32_t stamp, bool unixtime, uint16_t& date, uint16_t& time);

}  // namespace platform
