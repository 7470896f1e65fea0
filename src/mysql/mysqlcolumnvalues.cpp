/*
 * Converts fetched MySQL values into what a record holds: times become doubles counted in days,
 * decimal text becomes a scaled 64-bit integer, and text is cut by characters. The functions keep
 * no state and do not depend on the order of calls. Only decimalcurrency reports input it cannot
 * convert, by returning nothing.
 */
#include "mysql/mysqlcolumnvalues.hpp"

#include <cstdio>

#include "db/fields.hpp"

namespace {
constexpr double secondsperday = 86400.0;

double secondsofday(unsigned int hour, unsigned int minute, unsigned int second,
                    unsigned long microsecond) {
  return (hour * 60.0 + minute) * 60.0 + second + microsecond / 1e6;
}
}  // namespace

double timespanvalue(const MYSQL_TIME& t) {
  // Connector/C gives the days of a span both in day and added into hour; a
  // library that keeps them apart leaves hour below a day.
  uint64_t hours = t.hour;
  // Two days and five hours may come as day 2, hour 5, which becomes 53, or as day 2, hour 53,
  // which is already at least 48 and stays.
  if (t.day != 0 && hours < uint64_t{t.day} * 24) hours += uint64_t{t.day} * 24;
  const double v = (static_cast<double>(hours) * 3600.0 +
                    secondsofday(0, t.minute, t.second, t.second_part)) /
                   secondsperday;
  return t.neg ? -v : v;
}

double datetimevalue(const MYSQL_TIME& t) {
  double v;
  // An all-zero date is no calendar day to encode, so only the fraction of the day is used: 06:00
  // gives 0.25.
  if (t.year == 0 && t.month == 0 && t.day == 0) {
    v = secondsofday(t.hour, t.minute, t.second, t.second_part) / secondsperday;
  } else {
    v = encodedatetime(static_cast<int>(t.year), static_cast<int>(t.month),
                       static_cast<int>(t.day), static_cast<int>(t.hour),
                       static_cast<int>(t.minute), static_cast<int>(t.second),
                       static_cast<int>(t.second_part));
  }
  return t.neg ? -v : v;
}

bool zeroindate(const MYSQL_TIME& t) {
  const bool allzero = t.year == 0 && t.month == 0 && t.day == 0;
  return !allzero && (t.month == 0 || t.day == 0);
}

std::string datetimetext(const MYSQL_TIME& t) {
  char text[128];
  int n = std::snprintf(text, sizeof text, "%s%04u-%02u-%02u", t.neg ? "-" : "", t.year, t.month,
                        t.day);
  if (t.time_type != MYSQL_TIMESTAMP_DATE) {
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %02u:%02u:%02u", t.hour,
                       t.minute, t.second);
    // Trailing zeros are dropped by shortening n: 500000 microseconds print as ".500000" and end
    // as ".5". The loop stops at a nonzero digit because second_part is not 0.
    if (t.second_part != 0) {
      n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".%06lu", t.second_part);
      while (text[n - 1] == '0') --n;
    }
  }
  return std::string(text, static_cast<size_t>(n));
}

std::optional<int64_t> decimalcurrency(std::string_view text) {
  constexpr uint64_t mostnegative = uint64_t{1} << 63;
  // This is 922337203685477. Testing whole after each digit keeps the next multiplication, and the
  // later scaling by 10000, within 64 unsigned bits.
  constexpr uint64_t wholelimit = mostnegative / 10000;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };

  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t wholestart = i;
  uint64_t whole = 0;
  for (; i < text.size() && digit(text[i]); ++i) {
    whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
    if (whole > wholelimit) return std::nullopt;
  }
  bool anydigit = i > wholestart;
  uint64_t fraction = 0;  // the first four decimals
  bool roundup = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    int n = 0;
    for (; i < text.size() && digit(text[i]); ++i, ++n) {
      // The fifth decimal alone settles the rounding. For "-12.34567" fraction is 3456 and the 7
      // sets roundup, so magnitude is 123457 and the result -123457.
      if (n < 4) fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
      else if (n == 4) roundup = text[i] >= '5';
      anydigit = true;
    }
    // Pads short fractions to four places: "1.5" has fraction 5, which becomes 5000.
    for (; n < 4; ++n) fraction *= 10;
  }
  // Digits on one side of the point are enough, so "5." and ".5" pass, while "-", "." and trailing
  // text do not.
  if (!anydigit || i != text.size()) return std::nullopt;

  const uint64_t magnitude = whole * 10000 + fraction + (roundup ? 1 : 0);
  if (magnitude > (negative ? mostnegative : mostnegative - 1)) return std::nullopt;
  if (!negative) return static_cast<int64_t>(magnitude);
  // 2^63 has no positive int64_t counterpart to negate, so it is returned as INT64_MIN directly.
  return magnitude == mostnegative ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

void cuttocharacters(widetext& text, int32_t size) {
  // Fewer code units than the size are fewer characters too.
  if (size <= 0 || text.size() <= static_cast<size_t>(size)) return;
  size_t end = 0;
  // end moves by whole code points, so a surrogate pair is never split. With size 2, a pair
  // followed by "ab" keeps three code units.
  for (int32_t n = 0; n < size && end < text.size(); ++n) nextcodepoint(text, end);
  text.resize(end);
}
