/*
 * Fills statement parameters from the current record of a data set. The copy loop matches
 * parameters to fields by name and leaves the conversion to assignfield, which picks a variant
 * alternative by the field's slot kind and marks the parameter bound. That mark decides whether a
 * later copy may replace the value.
 */
#include "db/params.hpp"

#include "db/dataset.hpp"
#include "db/fields.hpp"

namespace {
constexpr std::string_view paramtypenames[] = {"ptUnknown", "ptInput", "ptOutput",
                                               "ptInputOutput", "ptResult"};
}  // namespace
const enuminfo paramtypeinfo{"TParamType", paramtypenames};

namespace {
const propinfo paramprops[] = {
    string8prop<&TParam::Name>("Name"),
    ordprop<&TParam::DataType>("DataType", &fieldtypeinfo),
    ordprop<&TParam::ParamType>("ParamType", &paramtypeinfo),
};
}  // namespace

const classinfo TParam::classinfo_{"TParam", &tcollectionitem::classinfo_, paramprops};
const classinfo TParams::classinfo_{"TParams", &tcollection::classinfo_};

void TParam::assignfield(const TField& field) {
  // The type is taken before the null test, so a null parameter still carries its field's type.
  DataType = field.datatype();
  if (field.isnull()) {
    fvalue = {};
  } else {
    switch (field.slotkind()) {
      case tslotkind::int32:
      case tslotkind::int64: fvalue = field.aslargeint(); break;
      case tslotkind::float64:
      case tslotkind::bcd:
      // These kinds share the double alternative: a bcd count of 12345 arrives as 1.2345.
      case tslotkind::datetime: fvalue = field.asfloat(); break;
      case tslotkind::blob: fvalue = field.asstring(); break;
      default: fvalue = field.asmsestring(); break;
    }
  }
  // Null counts as an assigned value too, so a later copy without copybound skips this parameter.
  Bound = true;
}

TParam& TParams::createparam(TFieldType type, std::string_view name, TParamType paramtype) {
  TParam& p = add();
  p.Name = name;
  p.DataType = type;
  p.ParamType = paramtype;
  return p;
}

TParam* TParams::findparam(std::string_view name) const {
  for (int i = 0; i < count(); ++i)
    if (sameiname(items(i).Name, name)) return &items(i);
  return nullptr;
}

void TParams::copyparamvaluesfromdataset(const TDataSet& dataset, bool copybound) {
  for (int i = 0; i < count(); ++i) {
    TParam& p = items(i);
    if (p.Bound && !copybound) continue;
    // A parameter without a field of its name keeps its value and its Bound state.
    if (const TField* f = dataset.findfield(p.Name)) p.assignfield(*f);
  }
}
