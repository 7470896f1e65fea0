// The component's part in reading a stream: its data, and the design-time
// position that every component stores.
#include "classes/component.hpp"
#include "classes/reader.hpp"

void tcomponent::readstate(treader& reader) { reader.readdata(this); }

void tcomponent::defineproperties(tfiler& filer) {
  tpersistent::defineproperties(filer);
  filer.defineproperty("left", [this](treader& reader) {
    uint32_t v = static_cast<uint32_t>(reader.readinteger()) & 0xFFFFu;
    fdesigninfo = (fdesigninfo & 0xFFFF0000u) | v;
  });
  filer.defineproperty("top", [this](treader& reader) {
    uint32_t v = static_cast<uint32_t>(reader.readinteger()) & 0xFFFFu;
    fdesigninfo = (fdesigninfo & 0x0000FFFFu) | (v << 16);
  });
}
