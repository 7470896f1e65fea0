// The buffered data set's storage: the blob cache and its key reuse, the
// record layout, and what the fields read back from a record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/blobcache.hpp"
#include "db/bufdatasetrecords.hpp"
#include "testquery.hpp"

namespace {

// Keys are handed out from 0 upwards, and an empty value takes a key like any other.
TEST(blobcache, freedkeysarereusedbeforethecachegrows) {
  tblobcache cache;
  const int64_t a = cache.add("alpha");
  const int64_t b = cache.add(std::string(300000, 'x'));  // a block of its own
  const int64_t c = cache.add("");
  EXPECT_EQ((std::vector<int64_t>{a, b, c}), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(cache.value(b).size(), 300000u);
  EXPECT_EQ(cache.value(c), "");

  cache.release(a);
  cache.release(a);  // a second release changes nothing
  EXPECT_EQ(cache.count(), 2u);
  // The freed key comes back, with room for a longer value than it held.
  const int64_t d = cache.add("a longer value than alpha");
  EXPECT_EQ(d, a);
  EXPECT_EQ(cache.value(d), "a longer value than alpha");
  EXPECT_EQ(cache.value(b).substr(0, 3), "xxx");
  // The only freed key is in use again, so the cache grows and gives 3, the next unused number.
  EXPECT_EQ(cache.add("next"), 3);

  cache.release(c);
  // A released key and one that was never given out both raise, instead of reading as an empty
  // value.
  EXPECT_THROW(cache.value(c), Exception);
  EXPECT_THROW(cache.value(99), Exception);

  cache.clear();
  EXPECT_EQ(cache.count(), 0u);
  // After clear the numbering starts again at 0; freed keys from before do not matter.
  EXPECT_EQ(cache.add("again"), 0);
}

TEST(recordlayout, nullflagsthenalignedslots) {
  trecordlayout layout;
  const tslotkind kinds[] = {tslotkind::int32, tslotkind::blob, tslotkind::wstring,
                             tslotkind::none, tslotkind::float64};
  layout.build(kinds);
  ASSERT_EQ(layout.fieldcount(), 5);
  // Five flag bytes, then each slot on its own alignment.
  EXPECT_EQ(layout.slot(0).offset, 8u);
  // The int32 at 8 ends at 12, so the 8-byte blob key moves up to 16. The string slot follows at
  // 24. The slot of kind none takes no room, which is why it shares offset 32 with the double that
  // ends the record at 40.
  EXPECT_EQ(layout.slot(1).offset, 16u);
  EXPECT_EQ(layout.slot(2).offset, 24u);
  EXPECT_EQ(layout.slot(3).offset, 32u);
  EXPECT_EQ(layout.slot(4).offset, 32u);
  EXPECT_EQ(layout.fixedsize(), 40u);

  tblobcache blobs;
  trecordstore store;
  trecordbuilder builder(layout, blobs);
  builder.reset();
  builder.setint32(0, -7);
  builder.setblob(1, "memo");
  builder.setwstring(2, u"wide text");
  builder.setnull(3);
  builder.setfloat(4, 2.5);
  const std::byte* rec = builder.commit(store);

  EXPECT_FALSE(trecordlayout::isnull(rec, 0));
  EXPECT_TRUE(trecordlayout::isnull(rec, 3));
  // The read functions take byte offsets, not field numbers, so these have to match the slots
  // checked above.
  EXPECT_EQ(trecordlayout::read<int32_t>(rec, 8), -7);
  EXPECT_EQ(blobs.value(trecordlayout::read<int64_t>(rec, 16)), "memo");
  EXPECT_EQ(trecordlayout::readwstring(rec, 24), u"wide text");
  EXPECT_EQ(trecordlayout::read<double>(rec, 32), 2.5);

  // A row abandoned half-way gives its blob entries back.
  builder.reset();
  builder.setblob(1, "lost");
  builder.reset();
  // The one entry left is "memo", whose row was committed. A reset after commit must not release
  // it.
  EXPECT_EQ(blobs.count(), 1u);
}

// Reads one value back through a field of each class.
class valuedataset : public tmsebufdataset {
 public:
  using tmsebufdataset::tmsebufdataset;
  // Closes while this class still exists: from the base destructor, virtual calls would no longer
  // reach its overrides. The destructor may throw because close may.
  ~valuedataset() noexcept(false) override { close(); }
  TFieldType type = ftInteger;
  std::function<void(trecordbuilder&, int)> load;

 protected:
  // The old definitions go first, or a second open would add another "v". The fields are created
  // from the new definitions, and clearing fdone makes the single row available again.
  void internalopencursor() override {
    fielddefs().clear();
    fielddefs().add("v", type);
    createfields();
    fdone = false;
  }
  // exchange returns the old flag and sets it: the first call gives true for the one row, the next
  // gives false for the end.
  bool fetch() override { return !std::exchange(fdone, true); }
  // The field's record index is passed on as the slot number, so each load function writes to the
  // slot its field reads.
  void loadfield(TField& field, trecordbuilder& record) override {
    load(record, field.recordindex());
  }

 private:
  bool fdone = false;
};

// text is what asmsestring must return and number what asfloat must return. A NaN in number means
// the numeric check is left out.
struct valuecase {
  TFieldType type;
  std::function<void(trecordbuilder&, int)> load;
  std::u16string text;
  double number;
};

TEST(fields, valuesreadbackbykind) {
  // BCD values are stored as integers scaled by 10000: 12345678 reads as 1234.5678, and 30000 as
  // "3" without trailing zeros. Dates count days from 1899-12-30, so the day before is -1 and six
  // o'clock on day zero is 0.25. The long negative time is 838*3600 + 59*60 + 59 = 3020399 seconds
  // below zero.
  const valuecase cases[] = {
      {ftInteger, [](auto& r, int i) { r.setint32(i, -42); }, u"-42", -42},
      {ftLargeint, [](auto& r, int i) { r.setint64(i, 1LL << 40); }, u"1099511627776", 0x1p40},
      {ftFloat, [](auto& r, int i) { r.setfloat(i, 0.1); }, u"0.1", 0.1},
      {ftBCD, [](auto& r, int i) { r.setbcd(i, 12345678); }, u"1234.5678", 1234.5678},
      {ftBCD, [](auto& r, int i) { r.setbcd(i, -5000); }, u"-0.5", -0.5},
      {ftBCD, [](auto& r, int i) { r.setbcd(i, 30000); }, u"3", 3},
      {ftDateTime,
       [](auto& r, int i) { r.setdatetime(i, encodedatetime(2024, 2, 29, 13, 5, 9, 0)); },
       u"2024-02-29 13:05:09", std::nan("")},
      {ftDate, [](auto& r, int i) { r.setdatetime(i, encodedatetime(1899, 12, 29, 0, 0, 0, 0)); },
       u"1899-12-29", -1},
      {ftTime, [](auto& r, int i) { r.setdatetime(i, encodedatetime(1899, 12, 30, 6, 0, 0, 0)); },
       u"06:00:00", 0.25},
      // A time is a span, beyond a day and below zero.
      {ftTime, [](auto& r, int i) { r.setdatetime(i, 25.0 / 24); }, u"25:00:00", 25.0 / 24},
      {ftTime, [](auto& r, int i) { r.setdatetime(i, -3020399 / 86400.0); }, u"-838:59:59",
       -3020399 / 86400.0},
      // Seconds are cut, and the last moment of the calendar stays in its day.
      {ftDateTime,
       [](auto& r, int i) { r.setdatetime(i, encodedatetime(2038, 1, 19, 3, 14, 7, 999999)); },
       u"2038-01-19 03:14:07", std::nan("")},
      {ftDateTime,
       [](auto& r, int i) { r.setdatetime(i, encodedatetime(9999, 12, 31, 23, 59, 59, 999999)); },
       u"9999-12-31 23:59:59", std::nan("")},
      // Far from the epoch an exact time is shown as it is.
      {ftDateTime,
       [](auto& r, int i) { r.setdatetime(i, encodedatetime(9999, 12, 31, 10, 0, 0, 0)); },
       u"9999-12-31 10:00:00", std::nan("")},
      {ftDateTime,
       [](auto& r, int i) { r.setdatetime(i, encodedatetime(1000, 1, 1, 12, 0, 0, 0)); },
       u"1000-01-01 12:00:00", std::nan("")},
      {ftString, [](auto& r, int i) { r.setwstring(i, u"\u00e4x"); }, u"\u00e4x", std::nan("")},
      {ftMemo, [](auto& r, int i) { r.setblob(i, "memo text"); }, u"memo text", std::nan("")},
  };
  // Each case gets its own data set, so no row or definition carries over. type and load must be
  // set before setactive, because opening already creates the field and loads the row.
  for (const valuecase& c : cases) {
    valuedataset d(nullptr);
    d.type = c.type;
    d.load = c.load;
    d.setactive(true);
    ASSERT_EQ(d.fields().count(), 1);
    const TField& f = *d.fields()[0];
    EXPECT_FALSE(f.isnull());
    EXPECT_EQ(f.asmsestring(), c.text) << "type " << int(c.type);
    // NaN is unequal even to itself, so it can only be detected with isnan and never be an
    // expected result here.
    if (!std::isnan(c.number)) {
      EXPECT_DOUBLE_EQ(f.asfloat(), c.number) << "type " << int(c.type);
    }
  }
}

TEST(fields, conversionsthatcannotworkfailwiththefieldname) {
  valuedataset d(nullptr);
  d.type = ftString;
  d.load = [](trecordbuilder& r, int i) { r.setwstring(i, u"12x"); };
  d.setactive(true);
  TField& f = *d.fields()[0];
  try {
    // The whole text has to be a number; the leading "12" is not accepted on its own. The message
    // carries both the text and the field name.
    f.asinteger();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.message(), "\"12x\" is not a valid integer value in field v");
  }

  valuedataset n(nullptr);
  n.type = ftInteger;
  n.load = [](trecordbuilder& r, int i) { r.setnull(i); };
  n.setactive(true);
  // A null integer reads as 0 and as empty text without raising, so isnull is what tells it from a
  // stored 0.
  EXPECT_TRUE(n.fields()[0]->isnull());
  EXPECT_EQ(n.fields()[0]->asinteger(), 0);
  EXPECT_EQ(n.fields()[0]->asmsestring(), u"");
}

}  // namespace
