#pragma once
// How the value that the fetch leaves in a result column's buffer becomes the
// value a record holds, for the kinds whose plain reading would change the
// value: time spans, decimal text, and texts cut to their field's size.
#include <mysql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/widestring.hpp"

// A TIME value as a signed number of days; it may span many days.
double timespanvalue(const MYSQL_TIME& t);
// A DATE, DATETIME or TIMESTAMP value as a date-time; a record without a date
// reads as its time of day.
double datetimevalue(const MYSQL_TIME& t);
// A date whose month or day is 0 while it is not all zero: no day of the
// calendar, which the server still accepts.
bool zeroindate(const MYSQL_TIME& t);
// The value as the server writes it ("2020-05-00 10:00:00.5"), for messages.
std::string datetimetext(const MYSQL_TIME& t);

// Decimal text as the server sends it ("-12.34567") in ten-thousandths,
// rounded half away from zero; none when the value is beyond 64 bits of
// ten-thousandths or the text is no decimal number.
std::optional<int64_t> decimalcurrency(std::string_view text);

// Cuts text to at most size characters, a character outside the Basic
// Multilingual Plane (a surrogate pair) counting as one; size 0 or less keeps
// it whole.
void cuttocharacters(widetext& text, int32_t size);
