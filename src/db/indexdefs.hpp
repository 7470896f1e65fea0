/*
 * Holds index definitions as collection items, with the options of each packed into a bit mask.
 * The collection creates its items as TIndexDef, which its typed accessors rely on.
 */
#pragma once
// Index definitions of a data set, as a cursor reads them from the server.
#include <cstdint>
#include <string>
#include <string_view>

#include "classes/collection.hpp"

enum TIndexOption : uint8_t {
  ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained,
};
extern const enuminfo indexoptioninfo;
using TIndexOptions = uint32_t;  // bit n stands for TIndexOption n

// Turns an option's ordinal into its mask bit: ixUnique is 1 and gives 2, so a unique primary
// index has Options 3.
constexpr TIndexOptions indexoption(TIndexOption option) { return TIndexOptions(1) << option; }

class TIndexDef : public tcollectionitem {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit TIndexDef(tcollection& collection) : tcollectionitem(collection) {}

  std::string Name;
  // Field names joined with ";".
  std::string Fields;
  TIndexOptions Options = 0;

  bool hasoption(TIndexOption option) const { return (Options & indexoption(option)) != 0; }
};

class TIndexDefs : public tcollection {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  TIndexDefs() : tcollection(&collectionitem<TIndexDef>) {}

  // The cast is unchecked; it holds because the constructor hands the base class a creator for
  // TIndexDef items.
  TIndexDef& items(int index) const { return static_cast<TIndexDef&>(tcollection::items(index)); }
  TIndexDef& add() { return static_cast<TIndexDef&>(tcollection::add()); }
  TIndexDef& add(std::string_view name, std::string_view fields, TIndexOptions options);
};
