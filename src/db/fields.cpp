/*
 * Reads typed values out of the data set's current record and converts them to text and numbers. A
 * field learns its place through bind; the value accessors then ask data() for the record and read
 * at the slot's offset, so values follow the cursor and are not cached here. The conversions
 * defined in TField itself raise EDatabaseError, and the value kinds supply working ones. Dates
 * and times are doubles counting days from 1899-12-30, built by encodedatetime and turned into
 * text through the calendar helpers. Two functions at the end choose the field class for a field
 * type.
 */
#include "db/fields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "db/dataset.hpp"
#include "db/dberrors.hpp"

namespace {
constexpr std::string_view providerflagnames[] = {"pfInUpdate", "pfInWhere",
                                                  "pfInKey",    "pfHidden",
                                                  "pfRefreshOnInsert", "pfRefreshOnUpdate"};
}  // namespace
const enuminfo providerflaginfo{"TProviderFlag", providerflagnames};

// ---- TField --------------------------------------------------------------------

TField::TField(tcomponent* owner) : TField(owner, ftUnknown) {}
TField::TField(tcomponent* owner, TFieldType type) : tcomponent(owner), fdatatype(type) {}

// Leaves through setdataset, so that removefield runs while the field still exists.
TField::~TField() noexcept(false) { setdataset(nullptr); }

void TField::setdataset(TDataSet* value) {
  if (value == fdataset) return;
  if (fdataset) fdataset->removefield(this);
  fdataset = value;
  // The old index belongs to the old data set's record layout. With -1 the field reads as null
  // until bind gives it a new place.
  findex = -1;
  if (fdataset) fdataset->addfield(this);
}

// The index serves the null test in data(), the slot's offset the reading of the value; both must
// come from the same record layout.
void TField::bind(int index, const tfieldslot& slot) {
  findex = index;
  fslot = slot;
}

// Null stands for four cases alike: the field is not bound, it has no data set, the window is
// empty, or the value is null. Otherwise the result is the start of the record, not of the value;
// callers add slot().offset.
const std::byte* TField::data() const {
  if (findex < 0 || !fdataset) return nullptr;
  const trecordbuffer* buffer = fdataset->activebuffer();
  if (!buffer || !buffer->data || trecordlayout::isnull(buffer->data, findex)) return nullptr;
  return buffer->data;
}

void TField::conversionerror(std::string_view to) const {
  // Passes no component, so the message has no name prefix: "Invalid type conversion to Integer in
  // field X".
  DatabaseErrorFmt("Invalid type conversion to %s in field %s", {to, ffieldname});
}

widetext TField::asmsestring() const { conversionerror("String"); }
std::string TField::asstring() const { return widetosys(asmsestring()); }
int32_t TField::asinteger() const { conversionerror("Integer"); }
int64_t TField::aslargeint() const { conversionerror("Largeint"); }
double TField::asfloat() const { conversionerror("Float"); }

TField* TFields::findfield(std::string_view name) const {
  for (TField* f : flist)
    if (sameiname(f->fieldname(), name)) return f;
  return nullptr;
}

int TFields::indexof(const TField* field) const {
  for (size_t i = 0; i < flist.size(); ++i)
    if (flist[i] == field) return static_cast<int>(i);
  return -1;
}

// ---- value kinds ---------------------------------------------------------------

namespace {

// Widens char by char, which is right for ASCII only; the callers pass digits, signs and
// punctuation.
widetext asciitowide(std::string_view text) { return widetext(text.begin(), text.end()); }

template <class T>
T parsenumber(const TField& field, const widetext& text, std::string_view kind) {
  const std::string s = widetosys(text);
  T value{};
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, value);
  // The whole text must be one number: "", " 12", "+5" and "12a" all raise, and so does
  // "3000000000" when T is a 32-bit integer.
  if (ec != std::errc() || p != end || s.empty())
    DatabaseErrorFmt("\"%s\" is not a valid %s value in field %s", {s, kind, field.fieldname()});
  return value;
}

std::string formatfloat(double v) {
  char buf[32];
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3". Large values turn to
  // exponent form, 1e15 to "1e+15". The longest result stays well below 32 characters.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

widetext TStringField::asmsestring() const {
  const std::byte* rec = data();
  // Null and an empty string both give an empty text; only isnull tells them apart.
  return rec ? widetext(trecordlayout::readwstring(rec, slot().offset)) : widetext();
}
int32_t TStringField::asinteger() const {
  // Null must be caught before parsing, since its empty text would raise instead of giving 0.
  return isnull() ? 0 : parsenumber<int32_t>(*this, asmsestring(), "integer");
}
int64_t TStringField::aslargeint() const {
  return isnull() ? 0 : parsenumber<int64_t>(*this, asmsestring(), "integer");
}
double TStringField::asfloat() const {
  return isnull() ? 0 : parsenumber<double>(*this, asmsestring(), "floating point");
}

int32_t TLongintField::asinteger() const {
  const std::byte* rec = data();
  return rec ? trecordlayout::read<int32_t>(rec, slot().offset) : 0;
}
widetext TLongintField::asmsestring() const {
  return isnull() ? widetext() : asciitowide(std::to_string(asinteger()));
}

int64_t TLargeintField::aslargeint() const {
  const std::byte* rec = data();
  return rec ? trecordlayout::read<int64_t>(rec, slot().offset) : 0;
}
int32_t TLargeintField::asinteger() const {
  const int64_t v = aslargeint();
  // Raises rather than cutting off high bits: 3000000000 is an error here but readable through
  // aslargeint.
  if (v < INT32_MIN || v > INT32_MAX) conversionerror("Integer");
  return static_cast<int32_t>(v);
}
widetext TLargeintField::asmsestring() const {
  return isnull() ? widetext() : asciitowide(std::to_string(aslargeint()));
}

double TFloatField::asfloat() const {
  const std::byte* rec = data();
  return rec ? trecordlayout::read<double>(rec, slot().offset) : 0;
}
widetext TFloatField::asmsestring() const {
  return isnull() ? widetext() : asciitowide(formatfloat(asfloat()));
}

// The stored integer counts ten-thousandths: 12500 stands for 1.25.
int64_t TBCDField::ascurrency() const {
  const std::byte* rec = data();
  return rec ? trecordlayout::read<int64_t>(rec, slot().offset) : 0;
}
widetext TBCDField::asmsestring() const {
  if (isnull()) return {};
  const int64_t v = ascurrency();
  // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it as
  // signed would overflow.
  const uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // The sign comes from v, as the whole part loses it: -5000 has the whole part 0 and must give
  // "-0.5".
  std::string text = (v < 0 ? "-" : "") + std::to_string(mag / 10000);
  if (uint64_t frac = mag % 10000) {
    // Adding 10000 and dropping the leading 1 keeps the zeros in front. For v = 50, 10050 becomes
    // "0050", then "005" without its trailing zero, and the text is "0.005".
    std::string digits = std::to_string(frac + 10000).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return asciitowide(text);
}

// ---- date and time -------------------------------------------------------------

namespace {
// Days from 1970-01-01 for a civil date (proleptic Gregorian).
int64_t daysfromcivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  y -= m <= 2;
  // Rounds down for negative years too: -1 falls in era -1, where plain division would give 0 and
  // make yoe negative.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 is the count for 1970-01-01. That date gives
  // era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void civilfromdays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters on an era's final day
  // only: for doe 146096 it makes the year 399 instead of 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year that daysfromcivil took them from.
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}
constexpr int64_t epochoffset = 25569;  // 1970-01-01 counted from 1899-12-30
}  // namespace

// The whole part is the day and the fraction the time, also below zero: 1899-12-29 06:00 is day -1
// with 0.25, giving -1.25.
double encodedatetime(int year, int month, int day, int hour, int minute, int second,
                      int microsecond) {
  const double date = static_cast<double>(
      daysfromcivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + epochoffset);
  const double time =
      ((hour * 60.0 + minute) * 60.0 + second + microsecond / 1e6) / 86400.0;
  // Before the epoch day the time still counts forward from midnight.
  const double v = date < 0 ? date - time : date + time;
  // Far from the epoch a moment just before midnight rounds to the next
  // day's start; it stays the last value of its own day.
  const double nextday = date < 0 ? date - 1 : date + 1;
  // From 131072 days on, neighbouring doubles lie about 2.5 microseconds apart, so 23:59:59.999999
  // rounds to a whole number. One step back towards date lets truncation find the right day again.
  return v == nextday ? std::nextafter(nextday, date) : v;
}

double TDateTimeField::asdatetime() const {
  const std::byte* rec = data();
  // Null gives 0, which is also midnight of 1899-12-30, so a caller that must tell them apart asks
  // isnull.
  return rec ? trecordlayout::read<double>(rec, slot().offset) : 0;
}

namespace {
constexpr int64_t secondsperday = 86400;

// The whole seconds of a non-negative number of days (below one for a time
// of day, any for a span), cut like the server cuts fractions. The value
// holds its microseconds at best; where it holds less, far from the epoch, a
// second it comes within its own precision of counts as reached.
int64_t wholeseconds(double days, double value) {
  // Rounding to microseconds first removes binary noise; a second stored a hair too low would
  // otherwise be cut to the one before.
  const double microseconds = std::round(days * 86400e6);
  // The gap between neighbouring doubles at value, in microseconds. It needs the full value,
  // because a fraction split off from a large number is no more exact than that number was.
  const double precision =
      (std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value)) * 86400e6;
  return static_cast<int64_t>(std::floor((microseconds + precision) / 1e6));
}

// Hours, minutes and seconds; hours beyond a day go on counting.
std::string clocktext(int64_t seconds) {
  char text[32];
  // Only minutes and seconds wrap: 93784 gives "26:03:04".
  std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}
}  // namespace

widetext TDateTimeField::asmsestring() const {
  if (isnull()) return {};
  const double v = asdatetime();
  // A time of -1.5 gives "-36:00:00"; the calendar code below would read it as a date.
  if (datatype() == ftTime) {
    // A time is a span: it keeps its sign and its days.
    return asciitowide((v < 0 ? "-" : "") + clocktext(wholeseconds(std::fabs(v), v)));
  }
  // Cuts towards zero, matching encodedatetime: -1.25 splits into day -1 and 0.25, hence
  // 1899-12-29 06:00:00. Rounding down would give the wrong day.
  const double whole = std::trunc(v);
  // The last moment of a day stays in that day.
  const int64_t seconds =
      std::min(wholeseconds(std::fabs(v - whole), v), secondsperday - 1);
  int64_t y;
  unsigned m, d;
  civilfromdays(static_cast<int64_t>(whole) - epochoffset, y, m, d);
  char date[32];
  std::snprintf(date, sizeof date, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  if (datatype() == ftDate) return asciitowide(date);
  return asciitowide(std::string(date) + " " + clocktext(seconds));
}

std::string_view TBlobField::asbytes() const {
  const std::byte* rec = data();
  if (!rec) return {};
  // The record holds only a key; the bytes come from the data set. A null value has returned an
  // empty view before this, and data() has made sure that there is a data set.
  return dataset()->blobdata(trecordlayout::read<int64_t>(rec, slot().offset));
}

// ---- class information ---------------------------------------------------------

namespace {
const propinfo fieldprops[] = {
    string8prop<&TField::fieldname, &TField::setfieldname>("FieldName"),
    setprop<&TField::providerflags, &TField::setproviderflags>("ProviderFlags", providerflaginfo),
    ordprop<&TField::required, &TField::setrequired>("Required"),
};
const propinfo stringfieldprops[] = {
    ordprop<&TField::size, &TField::setsize>("Size"),
};
}  // namespace

const classinfo TField::classinfo_{"TField", &tcomponent::classinfo_, fieldprops};
const classinfo TStringField::classinfo_{"TStringField", &TField::classinfo_, stringfieldprops,
                                         {}, {}, {}, &constructcomponent<TStringField>};
const classinfo TNumericField::classinfo_{"TNumericField", &TField::classinfo_};
const classinfo TLongintField::classinfo_{"TLongintField", &TNumericField::classinfo_, {}, {},
                                          {}, {}, &constructcomponent<TLongintField>};
const classinfo TLargeintField::classinfo_{"TLargeintField", &TNumericField::classinfo_, {}, {},
                                           {}, {}, &constructcomponent<TLargeintField>};
const classinfo TFloatField::classinfo_{"TFloatField", &TNumericField::classinfo_, {}, {}, {},
                                        {}, &constructcomponent<TFloatField>};
const classinfo TBCDField::classinfo_{"TBCDField", &TNumericField::classinfo_, {}, {}, {}, {},
                                      &constructcomponent<TBCDField>};
const classinfo TDateTimeField::classinfo_{"TDateTimeField", &TField::classinfo_, {}, {}, {}, {},
                                           &constructcomponent<TDateTimeField>};
const classinfo TDateField::classinfo_{"TDateField", &TDateTimeField::classinfo_, {}, {}, {}, {},
                                       &constructcomponent<TDateField>};
const classinfo TTimeField::classinfo_{"TTimeField", &TDateTimeField::classinfo_, {}, {}, {}, {},
                                       &constructcomponent<TTimeField>};
const classinfo TBlobField::classinfo_{"TBlobField", &TField::classinfo_, {}, {}, {}, {},
                                       &constructcomponent<TBlobField>};
const classinfo TMemoField::classinfo_{"TMemoField", &TBlobField::classinfo_, {}, {}, {}, {},
                                       &constructcomponent<TMemoField>};

const classinfo tmsestringfield::classinfo_{"tmsestringfield", &TStringField::classinfo_, {}, {},
                                            {}, {}, &constructcomponent<tmsestringfield>};
const classinfo tmselongintfield::classinfo_{"tmselongintfield", &TLongintField::classinfo_, {},
                                             {}, {}, {}, &constructcomponent<tmselongintfield>};
const classinfo tmselargeintfield::classinfo_{"tmselargeintfield", &TLargeintField::classinfo_,
                                              {}, {}, {}, {},
                                              &constructcomponent<tmselargeintfield>};
const classinfo tmsefloatfield::classinfo_{"tmsefloatfield", &TFloatField::classinfo_, {}, {}, {},
                                           {}, &constructcomponent<tmsefloatfield>};
const classinfo tmsebcdfield::classinfo_{"tmsebcdfield", &TBCDField::classinfo_, {}, {}, {}, {},
                                         &constructcomponent<tmsebcdfield>};
const classinfo tmsedatefield::classinfo_{"tmsedatefield", &TDateField::classinfo_, {}, {}, {},
                                          {}, &constructcomponent<tmsedatefield>};
const classinfo tmsetimefield::classinfo_{"tmsetimefield", &TTimeField::classinfo_, {}, {}, {},
                                          {}, &constructcomponent<tmsetimefield>};
const classinfo tmsedatetimefield::classinfo_{"tmsedatetimefield", &TDateTimeField::classinfo_,
                                              {}, {}, {}, {},
                                              &constructcomponent<tmsedatetimefield>};
const classinfo tmseblobfield::classinfo_{"tmseblobfield", &TBlobField::classinfo_, {}, {}, {},
                                          {}, &constructcomponent<tmseblobfield>};
const classinfo tmsememofield::classinfo_{"tmsememofield", &TMemoField::classinfo_, {}, {}, {},
                                          {}, &constructcomponent<tmsememofield>};

// Types without a case, such as ftSmallint, get the plain TField, whose own conversions raise.
const classinfo& defaultfieldclass(TFieldType type) {
  switch (type) {
    case ftString: return TStringField::classinfo_;
    case ftInteger: return TLongintField::classinfo_;
    case ftLargeint: return TLargeintField::classinfo_;
    case ftFloat: return TFloatField::classinfo_;
    case ftBCD: return TBCDField::classinfo_;
    case ftDate: return TDateField::classinfo_;
    case ftTime: return TTimeField::classinfo_;
    case ftDateTime: return TDateTimeField::classinfo_;
    case ftBlob: return TBlobField::classinfo_;
    case ftMemo: return TMemoField::classinfo_;
    default: return TField::classinfo_;
  }
}

// Covers the same types as defaultfieldclass, each with a descendant of the class chosen there. A
// type added to one switch needs a case in the other, or the two disagree and one still gives the
// plain TField.
const classinfo& toolkitfieldclass(TFieldType type) {
  switch (type) {
    case ftString: return tmsestringfield::classinfo_;
    case ftInteger: return tmselongintfield::classinfo_;
    case ftLargeint: return tmselargeintfield::classinfo_;
    case ftFloat: return tmsefloatfield::classinfo_;
    case ftBCD: return tmsebcdfield::classinfo_;
    case ftDate: return tmsedatefield::classinfo_;
    case ftTime: return tmsetimefield::classinfo_;
    case ftDateTime: return tmsedatetimefield::classinfo_;
    case ftBlob: return tmseblobfield::classinfo_;
    case ftMemo: return tmsememofield::classinfo_;
    default: return TField::classinfo_;
  }
}
