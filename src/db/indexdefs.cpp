/*
 * Publishes the option names and the Name, Fields and Options properties through the class
 * information of the index definition types, and fills in a new definition in one call.
 */
#include "db/indexdefs.hpp"

namespace {
// The names stand in the order of TIndexOption's values, so a new option must take the same place
// in both lists.
constexpr std::string_view indexoptionnames[] = {"ixPrimary",         "ixUnique",
                                                 "ixDescending",      "ixCaseInsensitive",
                                                 "ixExpression",      "ixNonMaintained"};
}  // namespace

const enuminfo indexoptioninfo{"TIndexOption", indexoptionnames};

namespace {
const propinfo indexdefprops[] = {
    string8prop<&TIndexDef::Name>("Name"),
    string8prop<&TIndexDef::Fields>("Fields"),
    setprop<&TIndexDef::Options>("Options", indexoptioninfo),
};
}  // namespace

const classinfo TIndexDef::classinfo_{"TIndexDef", &tcollectionitem::classinfo_, indexdefprops};
const classinfo TIndexDefs::classinfo_{"TIndexDefs", &tcollection::classinfo_};

TIndexDef& TIndexDefs::add(std::string_view name, std::string_view fields,
                           TIndexOptions options) {
  TIndexDef& def = add();
  def.Name = name;
  def.Fields = fields;
  def.Options = options;
  return def;
}
