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
  value = std::clamp(value, 0, maxcount);
  if (value == count()) return;
  while (count() > value) fitems.pop_back();
  while (count() < value) fitems.push_back(fcreateitem(*this));
  countchanged();
}

void tpersistentarrayprop::defineproperties(tfiler& filer) {
  tpersistent::defineproperties(filer);
  // The collection layout, read into the items that the count made; stored
  // items beyond the count are passed over.
  filer.defineproperty("items", [this](treader& reader) {
    reader.readvalue();
    for (int index = 0; !reader.endoflist(); ++index) {
      valuety code = reader.nextvalue();
      if (code == sv_int8 || code == sv_int16 || code == sv_int32) reader.readinteger();
      if (reader.readvalue() != sv_list) invalidpropertyvalue();
      if (index < count()) {
        while (!reader.endoflist()) reader.readproperty(&items(index));
      } else {
        while (!reader.endoflist()) reader.skipproperty();
      }
      reader.readlistend();
    }
    reader.readlistend();
  });
}
