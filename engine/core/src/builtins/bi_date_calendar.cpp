// Date and time builtins on YYMMDD / CCYYMMDD dates and HHMMSS times, with
// 64-bit calendar time (no 2038 limit).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "bi_args.h"
#include "bi_modules.h"
#include "engine/log.h"
#include "engine/text.h"
#include "settings/settings.h"

namespace {

// Date arguments go from text through parse_date into a Date and through to_time into seconds
// since the epoch, where the arithmetic is done; local and format_date turn the sum back into
// text. longForm travels with the date so that a result has as many digits as its argument had.
// noon_of serves the builtins that take a date alone, date_time those that take a date with a
// time; both report their own errors, so a caller just returns on false. Results depend on the
// local time zone and the daylight setting.
struct Date {
  int year = 0, month = 0, day = 0;
  bool longForm = false;   // given with its century
};

// Exact length and nothing but '0' to '9': num relies on this and does no checks of its own.
bool digits(std::u16string_view s, std::size_t n) {
  if (s.size() != n) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

int num(std::u16string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[at + i] - u'0');
  return v;
}

// Centuries are leap years only when 400 divides them: 2000 is one, 2100 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int month_days(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Six digits: 80 .. 99 are 1980 .. 1999, 00 .. 79 are 2000 .. 2079.
// Eight digits: any year from 1900 on.
bool parse_date(std::u16string_view s, Date* d) {
  if (digits(s, 6)) {
    int yy = num(s, 0, 2);
    d->year = yy >= 80 ? 1900 + yy : 2000 + yy;
    d->longForm = false;
  } else if (digits(s, 8)) {
    d->year = num(s, 0, 4);
    d->longForm = true;
    if (d->year < 1900) return false;
  } else {
    return false;
  }
  // Counted from the end, the positions fit both forms: 240229 and 20240229 both give month 2 and
  // day 29.
  d->month = num(s, s.size() - 4, 2);
  d->day = num(s, s.size() - 2, 2);
  // The month must be tested before month_days is called, as its table has entries for 1 to 12
  // only.
  return d->month >= 1 && d->month <= 12 && d->day >= 1 && d->day <= month_days(d->year, d->month);
}

bool parse_time(std::u16string_view s, int* h, int* m, int* sec) {
  if (!digits(s, 6)) return false;
  *h = num(s, 0, 2);
  *m = num(s, 2, 2);
  *sec = num(s, 4, 2);
  // A second of 60 is refused, so a leap second cannot be given.
  return *h < 24 && *m < 60 && *sec < 60;
}

// Local calendar time of a date and time, with the daylight flag of [DateTime] DST.
bool to_time(const Date& d, int h, int m, int s, std::int64_t* out) {
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  int dst = setting_int(setting_row::DateTime_DST);
  // Setting 1 reads the time as standard time and 2 as daylight time; other values let mktime
  // decide from the zone's rules. A forced flag that does not match the season can shift the
  // result by an hour.
  tm.tm_isdst = dst == 1 ? 0 : dst == 2 ? 1 : -1;
  std::time_t t = std::mktime(&tm);
  // mktime returns -1 on failure, but also for the last second before 1970 in UTC, so with a
  // tm_year of 69 (1969) the value is taken as a time.
  if (t == static_cast<std::time_t>(-1) && tm.tm_year != 69) return false;
  *out = static_cast<std::int64_t>(t);
  return true;
}

bool local(std::int64_t t, std::tm* out) {
  std::time_t tt = static_cast<std::time_t>(t);
  return localtime_r(&tt, out) != nullptr;
}

// The date as it was given: six digits need a year of 1980 .. 2079.
bool format_date(const std::tm& tm, bool longForm, char* buf, std::size_t n) {
  int year = tm.tm_year + 1900;
  if (longForm) {
    // The upper limit keeps the year at four digits, so the result stays eight digits long.
    if (year < 1900 || year > 9999) return false;
    std::snprintf(buf, n, "%04d%02d%02d", year, tm.tm_mon + 1, tm.tm_mday);
  } else {
    // 2080 would be written as 80, which parse_date reads as 1980, so years outside this window
    // are refused.
    if (year < 1980 || year > 2079) return false;
    std::snprintf(buf, n, "%02d%02d%02d", year % 100, tm.tm_mon + 1, tm.tm_mday);
  }
  return true;
}

void invalid_date() { bi_error("202 Invalid date"); }

std::tm now_local() {
  std::tm tm{};
  local(static_cast<std::int64_t>(std::time(nullptr)), &tm);
  return tm;
}

void bi_date() {
  if (g_call.argc > 1) return bi_error("266 Must have no more then 1 argument");
  std::tm tm = now_local();
  char buf[48];
  if (bi_int(0, 0) == 1) std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  else std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  bi_ret_utf8(buf);
}

void bi_time() {
  int form = bi_int(0, 0);
  if (form != 0 && form != 1) {
    bi_error("Value=%d is an invalid value for the argument.", form);
    return bi_ret_int(-1);
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (form == 1) gmtime_r(&now, &tm);
  else localtime_r(&now, &tm);
  bi_ret_printf("%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void bi_ticks() {
  using namespace std::chrono;
  // Seconds and milliseconds both come from this one reading, so they belong to the same moment.
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  long secs = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
  long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // Ticks since local midnight at 18.2 a second, worked in tenths of a tick to stay in integers:
  // 10.5 seconds after midnight give 1820 + 91 = 1911, so 191.
  bi_ret_int((secs * 182 + ms * 182 / 1000) / 10);
}

// The date argument at noon; false after "202 Invalid date".
bool noon_of(std::u16string_view s, Date* d, std::int64_t* t) {
  // Noon leaves room on both sides: when a daylight change moves the local time by an hour, the
  // date stays the same.
  if (s.size() > 8 || !parse_date(s, d) || !to_time(*d, 12, 0, 0, t)) {
    invalid_date();
    return false;
  }
  return true;
}

void bi_datecvt() {
  Date d;
  std::int64_t t = 0;
  std::tm tm{};
  if (!noon_of(bi_arg(0), &d, &t) || !local(t, &tm)) return;
  // Form 0 gives the weekday with Sunday as 0, form 1 the day of the year with 1 January as 0.
  // Without a second argument the default of -1 leads to error 172.
  switch (bi_int(1, -1)) {
    case 0: return bi_ret_int(tm.tm_wday);
    case 1: return bi_ret_int(tm.tm_yday);
    default: return bi_error("172 Invalid argument");
  }
}

void bi_dateadd() {
  Date d;
  std::int64_t t = 0;
  if (!noon_of(bi_arg(0), &d, &t)) return;
  std::tm tm{};
  char buf[48];
  // Days are added as 86400 seconds each, so 240228 plus 2 gives 240301. The product is taken in
  // 64 bits, since 30000 days are already 2592000000 seconds, more than a signed 32-bit number
  // holds.
  if (!local(t + std::int64_t(bi_int(1, 0)) * 86400, &tm) || !format_date(tm, d.longForm, buf, sizeof buf))
    return invalid_date();
  bi_ret_utf8(buf);
}

// Date and time arguments at 'at'; false after the error line.
bool date_time(int at, Date* d, std::int64_t* t) {
  std::u16string_view ds = bi_arg(at), ts = bi_arg(at + 1);
  int h = 0, m = 0, s = 0;
  // The time is tested before the date, so when both are bad the script sees error 201, not 202.
  if (ds.size() > 8 || !parse_time(ts, &h, &m, &s)) {
    bi_error("201 Invalid date or time");
    return false;
  }
  if (!parse_date(ds, d)) {
    invalid_date();
    return false;
  }
  if (!to_time(*d, h, m, s, t)) {
    bi_error("201 Invalid date or time");
    return false;
  }
  return true;
}

void bi_timeadd() {
  Date d;
  std::int64_t t = 0;
  if (!date_time(0, &d, &t)) return;
  std::tm tm{};
  char buf[48];
  // The addend is elapsed seconds, so across a daylight change the clock time shifts by the
  // difference. 241231 235959 plus 1 gives 250101000000. A sum outside the years of the date's
  // form ends in error 202.
  if (!local(t + bi_int(2, 0), &tm) || !format_date(tm, d.longForm, buf, sizeof buf)) return invalid_date();
  bi_ret_printf("%s%02d%02d%02d", buf, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void bi_timesub() {
  Date d1, d2;
  std::int64_t t1 = 0, t2 = 0;
  if (!date_time(0, &d1, &t1) || !date_time(2, &d2, &t2)) return;
  // Seconds from the second moment to the first, negative when the first is earlier. The two dates
  // may differ in form, as both are seconds by now.
  bi_ret_printf("%lld", static_cast<long long>(t1 - t2));
}

void bi_dos_settime() {
  Date d;
  if (bi_arg(0)[0] == 0 || !parse_date(bi_arg(0), &d)) return invalid_date();
  // The time comes as a number, so leading zeros do not matter: 93005 splits into 9, 30 and 5.
  long hms = bi_int(1, 0);
  std::int64_t t = 0;
  // Reported when to_time fails, as no system call has set errno for that case.
  int err = EINVAL;
  if (to_time(d, static_cast<int>(hms / 10000), static_cast<int>(hms / 100 % 100), static_cast<int>(hms % 100), &t)) {
    timespec ts{static_cast<std::time_t>(t), 0};
    // Setting the clock needs a system privilege; without it the call fails and the script gets
    // the errno value in the error line and -1 as the result.
    if (clock_settime(CLOCK_REALTIME, &ts) == 0) return;
    err = errno;
  }
  bi_error(" 282 Unable to set time/date. Error(%d)", err);
  bi_ret_int(-1);
}

}  // namespace

void register_date_builtins() {
  bi_register({
      {Builtin::date, bi_date}, {Builtin::time, bi_time}, {Builtin::ticks, bi_ticks},
      {Builtin::datecvt, bi_datecvt}, {Builtin::dateadd, bi_dateadd},
      {Builtin::timeadd, bi_timeadd}, {Builtin::timesub, bi_timesub},
      {Builtin::dos_settime, bi_dos_settime},
  });
}
