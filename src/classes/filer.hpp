#pragma once
// The common base of stream readers (and, one day, writers): the place where
// a component's defineproperties offers its defined properties, each a named
// value that the component reads itself through a hook.
#include <functional>
#include <string_view>

#include "classes/persistent.hpp"

class treader;
class tstream;
class tcomponent;

// Reads a defined property's value from the reader (exactly one value).
using readerproc = std::function<void(treader&)>;
// Writing streams is not part of this system; the writer hooks are accepted
// for the shape of the calls and never run.
using writerproc = std::function<void(tfiler&)>;
// Reads a defined byte-block property's bytes from a stream over them.
using streamproc = std::function<void(tstream&)>;

class tfiler : public tobject {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // Offers one defined property; the reader calls readdata when name matches
  // the entry it is reading (ASCII case ignored).
  virtual void defineproperty(std::string_view name, const readerproc& readdata,
                              const writerproc& writedata = {}, bool hasdata = false) = 0;
  // The same for a property stored as one sv_bytes value.
  virtual void definebinaryproperty(std::string_view name, const streamproc& readdata,
                                    const streamproc& writedata = {}, bool hasdata = false) = 0;

  tcomponent* root() const { return froot; }
  tcomponent* lookuproot() const { return flookuproot; }

 protected:
  tcomponent* froot = nullptr;
  tcomponent* flookuproot = nullptr;
};
