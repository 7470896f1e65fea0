#pragma once
// The component-stream reader: it creates children by class name, sets typed
// properties by name through the class information, hands defined properties
// to the object that announces them, binds events to the root's methods and
// defers references between components until the root's data is read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "classes/component.hpp"
#include "classes/filer.hpp"
#include "classes/objectreader.hpp"

class tcollection;
class tstream;

// A variant value as the stream can carry one.
struct nullvariant {
  bool operator==(const nullvariant&) const = default;
};
using tvariant = std::variant<nullvariant, int64_t, double, bool, std::string, widetext>;

// A deferred reference: instance's property prop is to refer to the component
// named name, found from root.
struct fixupty {
  tpersistent* instance;
  const propinfo* prop;
  tcomponent* root;
  std::string name;
};

class treader : public tfiler {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // Deeper nesting of components or collections than this is refused as an
  // invalid stream.
  static constexpr int maxnesting = 256;

  explicit treader(tstream& stream,
                   size_t buffersize = tbinaryobjectreader::defaultbuffersize);
  ~treader() noexcept(false) override;

  // For cf_inherited children the lookup root does not own: the component of
  // that name, or null.
  using ancestorlookup = std::function<tcomponent*(treader&, std::string_view name)>;
  void setonancestornotfound(ancestorlookup hook) { fonancestornotfound = std::move(hook); }

  // ---- structure --------------------------------------------------------
  tcomponent* readrootcomponent(tcomponent* root);
  void readdata(tcomponent* instance);
  // Reads one child header and the child; component is always null here.
  tcomponent* readcomponent(tcomponent* component);
  const classinfo* findcomponentclass(std::string_view classname);
  void readproperty(tpersistent* instance);
  void readpropvalue(tpersistent* instance, const propinfo& prop);
  // Consumes one property entry (name and value) without interpreting it.
  void skipproperty();
  void defineproperty(std::string_view name, const readerproc& readdata,
                      const writerproc& writedata = {}, bool hasdata = false) override;
  void definebinaryproperty(std::string_view name, const streamproc& readdata,
                            const streamproc& writedata = {}, bool hasdata = false) override;
  // The root's method of that name (the root's class first, then its
  // ancestors), or null.
  const methodinfo* findmethod(tcomponent* root, std::string_view methodname);
  // The items of a collection value whose code has been consumed.
  void readcollection(tcollection& collection);
  void dofixupreferences();

  // ---- values -----------------------------------------------------------
  int32_t readinteger();
  int64_t readint64();
  double readfloat();
  bool readboolean();
  char readchar();
  char16_t readwidechar();
  std::string readident();
  std::string readstring();          // 8-bit text
  widetext readwidestring();
  widetext readunicodestring();
  tvariant readvariant();
  void readlistbegin();
  void readlistend();
  bool endoflist();
  valuety nextvalue();
  valuety readvalue();
  void skipvalue();

  // ---- state the components consult -------------------------------------
  tcomponent* owner() const { return fowner; }
  tcomponent* parent() const { return fparent; }
  tabstractobjectreader& driver() { return *fdriver; }
  // The components whose loaded step is due, in order.
  std::vector<tcomponent*>& loadedlist() { return *floaded; }
  bool isloaded(const tcomponent* component) const;
  // Appends component unless it is on the list already.
  void addloaded(tcomponent* component);
  const std::vector<fixupty>& fixups() const { return ffixups; }

 private:
  struct definedrequest;
  class nesting;

  void readproplist(tpersistent* instance);
  [[noreturn]] void skipandfail(std::string message);
  void dropfixupsof(const tcollection& collection);

  std::unique_ptr<tbinaryobjectreader> fdriver;
  tcomponent* fowner = nullptr;
  tcomponent* fparent = nullptr;
  std::vector<tcomponent*>* floaded = nullptr;
  std::unique_ptr<std::vector<tcomponent*>> fownloaded;
  std::vector<fixupty> ffixups;  // the newest last; worked from the back
  definedrequest* fdefined = nullptr;
  ancestorlookup fonancestornotfound;
  int fnesting = 0;
};

// When set, told of every deferred reference just before its property is set
// to target: a seam for diagnostics and tests, null in the program.
using fixupobserverty = void (*)(const fixupty& fixup, tcomponent* target);
extern fixupobserverty fixupobserver;

// Resolves a component path from root: parts separated by "." (or, without
// one, "->"), each an owned component's name, ASCII case ignored; a part
// "OWNER" that names no component stays where it is. Null when a part is not
// found, an empty path included.
tcomponent* findnestedcomponent(tcomponent* root, std::string_view path);

// "Invalid value for property", as an EReadError.
[[noreturn]] void invalidpropertyvalue();
