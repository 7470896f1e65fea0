#pragma once
// The root of the toolkit's class hierarchy: objects that carry class
// information, and persistent objects that can be read from a component stream.
#include "classes/classinfo.hpp"

class tfiler;

class tobject {
 public:
  tobject() = default;
  tobject(const tobject&) = delete;
  tobject& operator=(const tobject&) = delete;
  // Destruction may fail (a transaction's rollback does) and the failure must
  // reach whoever destroys the object.
  virtual ~tobject() noexcept(false);

  static const classinfo classinfo_;
  virtual const classinfo& classtype() const { return classinfo_; }
  std::string_view classname() const { return classtype().name; }
  bool inheritsfrom(const classinfo& ancestor) const {
    return classtype().inheritsfrom(ancestor);
  }
};

class tpersistent : public tobject {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // Offers the object's defined properties to a filer (see treader::defineproperty).
  virtual void defineproperties(tfiler& filer);
};
