#pragma once
// Field types and the definitions of a data set's fields: what a result column
// is (name, type, size, precision), independent of any row.
#include <cstdint>
#include <string>
#include <string_view>

#include "classes/collection.hpp"

// The members keep the component library's names and order: stored
// definitions name them as identifiers.
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
};
extern const enuminfo fieldtypeinfo;

enum TFieldAttribute : uint8_t { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
extern const enuminfo fieldattributeinfo;
using TFieldAttributes = uint32_t;  // bit n stands for TFieldAttribute n

class TFieldDefs;

class TFieldDef : public tcollectionitem {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit TFieldDef(tcollection& collection) : tcollectionitem(collection) {}

  std::string Name;
  TFieldType DataType = ftUnknown;
  int32_t Size = 0;
  // -1: no precision; only BCD definitions carry one.
  int32_t Precision = -1;
  TFieldAttributes Attributes = 0;
  bool Required = false;
  // 1-based over the definitions a cursor produced; 0 for stored ones.
  int32_t FieldNo = 0;
};

class TFieldDefs : public tcollection {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  TFieldDefs() : tcollection(&collectionitem<TFieldDef>) {}

  TFieldDef& items(int index) const { return static_cast<TFieldDef&>(tcollection::items(index)); }
  TFieldDef& add() { return static_cast<TFieldDef&>(tcollection::add()); }
  // A complete definition; its field number is its position (1-based).
  TFieldDef& add(std::string_view name, TFieldType type, int32_t size = 0, bool required = false);
  // The definition of that name, ASCII case ignored; null when there is none.
  TFieldDef* find(std::string_view name) const;
};
