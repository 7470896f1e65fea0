#pragma once
// The toolkit's component base: reading a component is bracketed by the
// beginread and endread hooks, and endread reaches the subcomponents too. It
// also announces "moduleclassname", which is read and dropped.
#include "classes/component.hpp"

class tmsecomponent : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  using tcomponent::tcomponent;

  // beginread, the component's data, endread.
  void readstate(treader& reader) override;
  void defineproperties(tfiler& filer) override;

 protected:
  virtual void beginread(treader& reader);
  // doendread of this component, then of each of its subcomponents.
  void endread(treader& reader);
  virtual void doendread(treader& reader);
};
