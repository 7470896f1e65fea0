// Column values that a plain reading of the fetch buffer would change: time
// spans, decimal text and texts cut to their size in characters.
#include "mysql/mysqlcolumnvalues.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

MYSQL_TIME span(bool neg, unsigned long day, unsigned int hour, unsigned int minute,
                unsigned int second, unsigned long microsecond = 0) {
  MYSQL_TIME t{};
  t.neg = neg;
  t.day = static_cast<unsigned int>(day);
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.second_part = microsecond;
  t.time_type = MYSQL_TIMESTAMP_TIME;
  return t;
}

TEST(timespan, keepsItsSignAndItsDaysWhereverTheLibraryPutsThem) {
  const double hours25 = 25.0 / 24;
  // Connector/C counts the days in day and in hour; others only in hour, or
  // only in day.
  EXPECT_EQ(timespanvalue(span(false, 1, 25, 0, 0)), hours25);
  EXPECT_EQ(timespanvalue(span(true, 1, 25, 0, 0)), -hours25);
  EXPECT_EQ(timespanvalue(span(false, 0, 25, 0, 0)), hours25);
  EXPECT_EQ(timespanvalue(span(false, 1, 1, 0, 0)), hours25);
  EXPECT_EQ(timespanvalue(span(false, 34, 838, 59, 59)), 3020399 / 86400.0);
  EXPECT_EQ(timespanvalue(span(true, 34, 838, 59, 59)), -3020399 / 86400.0);
  EXPECT_EQ(timespanvalue(span(true, 0, 12, 34, 56, 500000)), -45296.5 / 86400);
  EXPECT_EQ(timespanvalue(span(false, 0, 0, 0, 0)), 0.0);
}

struct decimalcase {
  const char* text;
  std::optional<int64_t> value;
};

TEST(decimal, isExactToTheTenThousandthUpToTheEndsOf64Bits) {
  const decimalcase cases[] = {
      {"0", 0},
      {"12.34", 123400},
      {"-12.34", -123400},
      {"+1", 10000},
      {".5", 5000},
      {"7.", 70000},
      {"0.00005", 1},     // half away from zero
      {"-0.00005", -1},
      {"0.000049999", 0},
      {"-0.00004", 0},
      {"12345.67895", 123456790},
      {"000000000000000000000000000001.000000000000000000000000000000", 10000},
      {"922337203685477.5807", INT64_MAX},
      {"922337203685477.58074999999999999999999999", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
      {"922337203685477.5808", std::nullopt},
      {"922337203685477.58075", std::nullopt},  // rounds beyond the end
      {"-922337203685477.58085", std::nullopt},
      {"922337203685478", std::nullopt},
      {"99999999999999999999999999999999999.999999999999999999999999999999", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e5", std::nullopt},
      {"1.2.3", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const decimalcase& c : cases) EXPECT_EQ(decimalcurrency(c.text), c.value) << '"' << c.text << '"';
}

TEST(cuttocharacters, countsASurrogatePairAsOneAndNeverSplitsIt) {
  const std::u16string e = u"\U0001F600";  // two code units
  struct cutcase {
    std::u16string text;
    int32_t size;
    std::u16string kept;
  };
  const cutcase cases[] = {
      {e + e + e + e + e + e + e + e + e + e, 10, e + e + e + e + e + e + e + e + e + e},
      {e + e + e + e + e + u"abcde", 10, e + e + e + e + e + u"abcde"},
      {e + e + e + e + e + u"abcdef", 10, e + e + e + e + e + u"abcde"},
      {u"abc" + e, 3, u"abc"},
      {u"ab" + e + u"c", 3, u"ab" + e},
      {u"abcdef", 4, u"abcd"},
      {u"abcdef", 0, u"abcdef"},  // no size: kept whole
      {u"ab\xD83D", 2, u"ab"},    // a lone high surrogate is one character
      {u"\xD83D" u"abc", 2, u"\xD83D" u"a"},
  };
  for (const cutcase& c : cases) {
    std::u16string text = c.text;
    cuttocharacters(text, c.size);
    EXPECT_EQ(text, c.kept) << "size " << c.size;
  }
}

}  // namespace
