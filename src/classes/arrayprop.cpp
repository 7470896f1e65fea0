/*
 * Keeps an array property's item list in step with its count and loads stored items into it.
 * Setting the count creates or drops items at the end; loading then fills the existing ones by
 * position and adds none. The count must therefore be read before the items, or entries without an
 * item are skipped.
 */
#include "classes/arrayprop.hpp"

#include <algorithm>

#include "classes/reader.hpp"

namespace {
const propinfo arraypropprops[] = {
    ordprop<&tpersistentarrayprop::count, &tpersistentarrayprop::setcount>("count"),
};
}  // namespace

const classinfo tpersistentarrayprop::classinfo_{"tpersistentarrayprop", &tpersistent::classinfo_,
                                                 arraypropprops};

void tpersistentarrayprop::setcount(int value) {
  // 70000 becomes 65536 and -3 becomes 0; an unchanged count returns without calling countchanged.
  value = std::clamp(value, 0, maxcount);
  if (value == count()) return;
  while (count() > value) fitems.pop_back();
  while (count() < value) fitems.push_back(fcreateitem(*this));
  countchanged();
}

void tpersistentarrayprop::defineproperties(tfiler& filer) {
  tpersistent::defineproperties(filer);
  filer.defineproperty("items", [this](treader& reader) {
    readarrayitems(reader, count(), [this](int index) -> tpersistent& { return items(index); });
  });
}

void readarrayitems(treader& reader, int count, const std::function<tpersistent&(int)>& item) {
  reader.readvalue();  // taken as it is, whatever its code
  for (int index = 0; !reader.endoflist(); ++index) {
    valuety code = reader.nextvalue();
    // An integer ahead of an item's list is consumed and ignored; position alone picks the target.
    if (code == sv_int8 || code == sv_int16 || code == sv_int32) reader.readinteger();
    if (reader.readvalue() != sv_list) invalidpropertyvalue();
    if (index < count) {
      tpersistent& target = item(index);
      while (!reader.endoflist()) reader.readproperty(&target);
    } else {
      while (!reader.endoflist()) reader.skipproperty();
    }
    reader.readlistend();
  }
  reader.readlistend();
}
