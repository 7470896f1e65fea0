#include "classes/persistent.hpp"

#include "rtl/widestring.hpp"

const classinfo tobject::classinfo_{"TObject"};
const classinfo tpersistent::classinfo_{"TPersistent", &tobject::classinfo_};

tobject::~tobject() noexcept(false) = default;

void tpersistent::defineproperties(tfiler&) {}

bool classinfo::inheritsfrom(const classinfo& ancestor) const {
  for (const classinfo* c = this; c; c = c->parent)
    if (c == &ancestor) return true;
  return false;
}

const propinfo* classinfo::findprop(std::string_view propname) const {
  for (const classinfo* c = this; c; c = c->parent)
    for (const propinfo& p : c->props)
      if (sameiname(p.name, propname)) return &p;
  return nullptr;
}

const fieldinfo* classinfo::findfield(std::string_view fieldname,
                                      const classinfo** declaring) const {
  for (const classinfo* c = this; c; c = c->parent)
    for (const fieldinfo& f : c->fields)
      if (sameiname(f.name, fieldname)) {
        if (declaring) *declaring = c;
        return &f;
      }
  return nullptr;
}

const methodinfo* classinfo::findmethod(std::string_view methodname) const {
  for (const classinfo* c = this; c; c = c->parent)
    for (const methodinfo& m : c->methods)
      if (sameiname(m.name, methodname)) return &m;
  return nullptr;
}

// The nearest class that sets the rule decides: its descendants need a
// definition, the class itself does not (a form class and its main-form
// descendant may both set it).
bool classinfo::hasresource() const {
  for (const classinfo* c = this; c; c = c->parent)
    if (c->descendantsneedresource) return c != this;
  return false;
}
