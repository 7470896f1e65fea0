/*
 * Puts overridable hooks around the reading of a component's data; the end hook also runs for its
 * subcomponents.
 */
#include "classes/msecomponent.hpp"

#include "classes/reader.hpp"

const classinfo tmsecomponent::classinfo_{"tmsecomponent", &tcomponent::classinfo_};

void tmsecomponent::readstate(treader& reader) {
  beginread(reader);
  reader.readdata(this);
  endread(reader);
}

void tmsecomponent::beginread(treader&) {}
void tmsecomponent::doendread(treader&) {}

void tmsecomponent::endread(treader& reader) {
  doendread(reader);
  // The owner's own doendread has run by now. Owned components without the subcomponent mark are
  // passed over.
  for (tcomponent* c : components())
    if (c->issubcomponent())
      if (auto* sub = dynamic_cast<tmsecomponent*>(c)) sub->endread(reader);
}

void tmsecomponent::defineproperties(tfiler& filer) {
  tcomponent::defineproperties(filer);
  // The designer's record of the base class; nothing here needs it.
  filer.defineproperty("moduleclassname", [](treader& reader) { reader.readstring(); });
}
