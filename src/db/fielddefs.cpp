/*
 * Gives field types and attributes their textual names, describes a field definition's properties
 * to the class information, and adds and finds definitions in their collection. The name tables
 * feed the two enuminfo objects, which the property table refers to in turn.
 */
#include "db/fielddefs.hpp"

#include "rtl/widestring.hpp"

namespace {

constexpr std::string_view fieldtypenames[] = {
    "ftUnknown",    "ftString",     "ftSmallint",  "ftInteger",       "ftWord",
    "ftBoolean",    "ftFloat",      "ftCurrency",  "ftBCD",           "ftDate",
    "ftTime",       "ftDateTime",   "ftBytes",     "ftVarBytes",      "ftAutoInc",
    "ftBlob",       "ftMemo",       "ftGraphic",   "ftFmtMemo",       "ftParadoxOle",
    "ftDBaseOle",   "ftTypedBinary", "ftCursor",   "ftFixedChar",     "ftWideString",
    "ftLargeint",   "ftADT",        "ftArray",     "ftReference",     "ftDataSet",
    "ftOraBlob",    "ftOraClob",    "ftVariant",   "ftInterface",     "ftIDispatch",
    "ftGuid",       "ftTimeStamp",  "ftFMTBcd",    "ftFixedWideChar", "ftWideMemo",
};
// Catches a missing or surplus name but not two swapped ones: a name's position must equal the
// value of its enumerator.
static_assert(std::size(fieldtypenames) == ftWideMemo + 1);

constexpr std::string_view fieldattributenames[] = {"faHiddenCol", "faReadonly", "faRequired",
                                                    "faLink",      "faUnNamed",  "faFixed"};

}  // namespace

const enuminfo fieldtypeinfo{"TFieldType", fieldtypenames};
const enuminfo fieldattributeinfo{"TFieldAttribute", fieldattributenames};

namespace {
// Required and FieldNo have no entry here, so setting a definition through these properties leaves
// both at their defaults.
const propinfo fielddefprops[] = {
    string8prop<&TFieldDef::Name>("Name"),
    ordprop<&TFieldDef::DataType>("DataType", &fieldtypeinfo),
    ordprop<&TFieldDef::Precision>("Precision"),
    ordprop<&TFieldDef::Size>("Size"),
    setprop<&TFieldDef::Attributes>("Attributes", fieldattributeinfo),
};
}  // namespace

const classinfo TFieldDef::classinfo_{"TFieldDef", &tcollectionitem::classinfo_, fielddefprops};
const classinfo TFieldDefs::classinfo_{"TFieldDefs", &tcollection::classinfo_};

TFieldDef& TFieldDefs::add(std::string_view name, TFieldType type, int32_t size, bool required) {
  TFieldDef& def = add();
  def.Name = name;
  def.DataType = type;
  def.Size = size;
  // Sets the separate flag only; the faRequired bit in Attributes stays clear.
  def.Required = required;
  // The new item is already counted, so the first definition gets 1.
  def.FieldNo = count();
  return def;
}

TFieldDef* TFieldDefs::find(std::string_view name) const {
  // With duplicate names the lowest index wins.
  for (int i = 0; i < count(); ++i)
    if (sameiname(items(i).Name, name)) return &items(i);
  return nullptr;
}
