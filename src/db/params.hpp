#pragma once
// Parameters of a statement: named values that a detail query takes from its
// master's fields.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "classes/collection.hpp"
#include "db/fielddefs.hpp"
#include "rtl/widestring.hpp"

class TDataSet;
class TField;

enum TParamType : uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
extern const enuminfo paramtypeinfo;

class TParam : public tcollectionitem {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit TParam(tcollection& collection) : tcollectionitem(collection) {}

  std::string Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptUnknown;
  // Set by every assignment of a value; a bound parameter keeps its value
  // instead of taking one from a master.
  bool Bound = false;

  using valuety = std::variant<std::monostate, int64_t, double, widetext, std::string>;
  const valuety& value() const { return fvalue; }
  bool isnull() const { return std::holds_alternative<std::monostate>(fvalue); }
  void clear() { fvalue = {}; }
  void setvalue(valuety value) { fvalue = std::move(value); Bound = true; }
  // Takes the field's type and its value in the current record.
  void assignfield(const TField& field);

 private:
  valuety fvalue;
};

class TParams : public tcollection {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  TParams() : tcollection(&collectionitem<TParam>) {}

  TParam& items(int index) const { return static_cast<TParam&>(tcollection::items(index)); }
  TParam& add() { return static_cast<TParam&>(tcollection::add()); }
  TParam& createparam(TFieldType type, std::string_view name, TParamType paramtype);
  // The first parameter of that name, ASCII case ignored; null when there is none.
  TParam* findparam(std::string_view name) const;
  // Each parameter takes the value of the data set's field of its name in the
  // current record; bound ones only with copybound.
  void copyparamvaluesfromdataset(const TDataSet& dataset, bool copybound);
};
