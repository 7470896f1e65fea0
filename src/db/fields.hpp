#pragma once
// Fields: one object per column of a data set that reads the column's value
// in the data set's current record. The component-library classes carry the
// value kinds; the tms... classes are the ones the toolkit's data sets create.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classes/component.hpp"
#include "db/bufdatasetrecords.hpp"
#include "db/fielddefs.hpp"
#include "rtl/widestring.hpp"

class TDataSet;

enum TProviderFlag : uint8_t {
  pfInUpdate, pfInWhere, pfInKey, pfHidden, pfRefreshOnInsert, pfRefreshOnUpdate,
};
extern const enuminfo providerflaginfo;
using TProviderFlags = uint32_t;  // bit n stands for TProviderFlag n
constexpr TProviderFlags providerflag(TProviderFlag flag) { return TProviderFlags(1) << flag; }

enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

class TField : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit TField(tcomponent* owner);
  ~TField() noexcept(false) override;

  TDataSet* dataset() const { return fdataset; }
  // Takes the field off its old data set's list and appends it to the new one's.
  void setdataset(TDataSet* value);

  const std::string& fieldname() const { return ffieldname; }
  void setfieldname(std::string_view value) { ffieldname = value; }
  TFieldType datatype() const { return fdatatype; }
  int32_t size() const { return fsize; }
  void setsize(int32_t value) { fsize = value; }
  int32_t fieldno() const { return ffieldno; }
  void setfieldno(int32_t value) { ffieldno = value; }
  TFieldKind fieldkind() const { return ffieldkind; }
  bool required() const { return frequired; }
  void setrequired(bool value) { frequired = value; }

  TProviderFlags providerflags() const { return fproviderflags; }
  void setproviderflags(TProviderFlags value) { fproviderflags = value; }
  bool hasproviderflag(TProviderFlag flag) const {
    return (fproviderflags & providerflag(flag)) != 0;
  }
  void includeproviderflag(TProviderFlag flag) { fproviderflags |= providerflag(flag); }

  // What the field keeps per record.
  virtual tslotkind slotkind() const { return tslotkind::none; }
  // Where the field's value lies in a record; index is its place among the
  // record's fields. A field that is not bound reads as null.
  void bind(int index, const tfieldslot& slot);
  void unbind() { findex = -1; }
  int recordindex() const { return findex; }
  const tfieldslot& slot() const { return fslot; }

  bool isnull() const { return data() == nullptr; }
  virtual widetext asmsestring() const;
  // The text in the system code page.
  virtual std::string asstring() const;
  virtual int32_t asinteger() const;
  virtual int64_t aslargeint() const;
  virtual double asfloat() const;

 protected:
  TField(tcomponent* owner, TFieldType type);
  // The current record when the field is bound and not null there.
  const std::byte* data() const;
  [[noreturn]] void conversionerror(std::string_view to) const;

 private:
  TDataSet* fdataset = nullptr;
  std::string ffieldname;
  TFieldType fdatatype;
  int32_t fsize = 0;
  int32_t ffieldno = 0;
  TFieldKind ffieldkind = fkData;
  bool frequired = false;
  TProviderFlags fproviderflags = providerflag(pfInUpdate) | providerflag(pfInWhere);
  int findex = -1;
  tfieldslot fslot;
};

// The fields of a data set in order; the data set does not own them (their
// owner component does).
class TFields {
 public:
  int count() const { return static_cast<int>(flist.size()); }
  TField* operator[](int index) const { return flist.at(static_cast<size_t>(index)); }
  auto begin() const { return flist.begin(); }
  auto end() const { return flist.end(); }
  TField* findfield(std::string_view name) const;
  int indexof(const TField* field) const;

 private:
  friend class TDataSet;
  std::vector<TField*> flist;
};


class TStringField : public TField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TStringField(tcomponent* owner) : TField(owner, ftString) {}
  tslotkind slotkind() const override { return tslotkind::wstring; }
  widetext asmsestring() const override;
  int32_t asinteger() const override;
  int64_t aslargeint() const override;
  double asfloat() const override;
};

class TNumericField : public TField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

 protected:
  using TField::TField;
};

class TLongintField : public TNumericField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TLongintField(tcomponent* owner) : TNumericField(owner, ftInteger) {}
  tslotkind slotkind() const override { return tslotkind::int32; }
  widetext asmsestring() const override;
  int32_t asinteger() const override;
  int64_t aslargeint() const override { return asinteger(); }
  double asfloat() const override { return asinteger(); }
};

class TLargeintField : public TNumericField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TLargeintField(tcomponent* owner) : TNumericField(owner, ftLargeint) {}
  tslotkind slotkind() const override { return tslotkind::int64; }
  widetext asmsestring() const override;
  int32_t asinteger() const override;
  int64_t aslargeint() const override;
  double asfloat() const override { return static_cast<double>(aslargeint()); }
};

class TFloatField : public TNumericField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TFloatField(tcomponent* owner) : TNumericField(owner, ftFloat) {}
  tslotkind slotkind() const override { return tslotkind::float64; }
  widetext asmsestring() const override;
  double asfloat() const override;
};

// A decimal value kept as a 64-bit count of ten-thousandths.
class TBCDField : public TNumericField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TBCDField(tcomponent* owner) : TNumericField(owner, ftBCD) {}
  tslotkind slotkind() const override { return tslotkind::bcd; }
  int32_t precision() const { return fprecision; }
  void setprecision(int32_t value) { fprecision = value; }
  // The stored value: the decimal value times 10000.
  int64_t ascurrency() const;
  widetext asmsestring() const override;
  double asfloat() const override { return static_cast<double>(ascurrency()) / 10000.0; }

 private:
  int32_t fprecision = 18;
};

// Days since 1899-12-30, the time of day as the fraction.
class TDateTimeField : public TField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TDateTimeField(tcomponent* owner) : TField(owner, ftDateTime) {}
  tslotkind slotkind() const override { return tslotkind::datetime; }
  double asdatetime() const;
  widetext asmsestring() const override;
  double asfloat() const override { return asdatetime(); }

 protected:
  TDateTimeField(tcomponent* owner, TFieldType type) : TField(owner, type) {}
};

// The date-time value of a calendar date and time of day.
double encodedatetime(int year, int month, int day, int hour, int minute, int second,
                      int microsecond);

class TDateField : public TDateTimeField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TDateField(tcomponent* owner) : TDateTimeField(owner, ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TTimeField(tcomponent* owner) : TDateTimeField(owner, ftTime) {}
};

// A value of any length in the data set's blob cache.
class TBlobField : public TField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TBlobField(tcomponent* owner) : TField(owner, ftBlob) {}
  tslotkind slotkind() const override { return tslotkind::blob; }
  // The bytes; valid until the record is released.
  std::string_view asbytes() const;
  std::string asstring() const override { return std::string(asbytes()); }
  widetext asmsestring() const override { return systowide(asbytes()); }

 protected:
  TBlobField(tcomponent* owner, TFieldType type) : TField(owner, type) {}
};

class TMemoField : public TBlobField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit TMemoField(tcomponent* owner) : TBlobField(owner, ftMemo) {}
};

// The toolkit's field classes add nothing to the behaviour of their bases.
class tmsestringfield : public TStringField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TStringField::TStringField;
};

class tmselongintfield : public TLongintField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TLongintField::TLongintField;
};

class tmselargeintfield : public TLargeintField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TLargeintField::TLargeintField;
};

class tmsefloatfield : public TFloatField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TFloatField::TFloatField;
};

class tmsebcdfield : public TBCDField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TBCDField::TBCDField;
};

class tmsedatefield : public TDateField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TDateField::TDateField;
};

class tmsetimefield : public TTimeField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TTimeField::TTimeField;
};

class tmsedatetimefield : public TDateTimeField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TDateTimeField::TDateTimeField;
};

class tmseblobfield : public TBlobField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TBlobField::TBlobField;
};

class tmsememofield : public TMemoField {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TMemoField::TMemoField;
};

// The component-library field class for a field type (TField for a type no
// class holds).
const classinfo& defaultfieldclass(TFieldType type);
// The toolkit's field class for a field type, as its data sets create them.
const classinfo& toolkitfieldclass(TFieldType type);
