/*
 * Turns a component stream into live objects: the driver decodes the bytes, and this code decides
 * what each value sets, creates or refers to. readrootcomponent prepares the root, the owner, the
 * parent and the loaded list, which the later steps rely on, then calls the root's readstate.
 * readdata takes one instance's properties and then its children, and readcomponent finds or
 * constructs each child and calls its readstate. Owner, parent, lookup root and the current
 * defined-property request are shared fields, so scope guards put them back after nested reads.
 * References between components wait in ffixups until the root's own data has been read.
 */
#include "classes/reader.hpp"

#include <algorithm>

#include "classes/classregistry.hpp"
#include "classes/collection.hpp"
#include "classes/modules.hpp"
#include "classes/stream.hpp"
#include "rtl/exceptions.hpp"

const classinfo tfiler::classinfo_{"TFiler", &tobject::classinfo_};
const classinfo treader::classinfo_{"TReader", &tfiler::classinfo_};

fixupobserverty fixupobserver = nullptr;

void invalidpropertyvalue() { throw EReadError("Invalid value for property"); }

// The defined property that the entry being read asks for.
struct treader::definedrequest {
  // A view into the path held by readproperty, so a request must not outlive that call.
  std::string_view name;
  // Set before the matching read procedure runs, so a second announcement of the same name is
  // ignored.
  bool found = false;
};

// Counts nesting of components and collections; a stream cannot make the
// reader recurse without bound.
class treader::nesting {
 public:
  explicit nesting(treader& reader) : freader(reader) {
    // The count may reach 256; the 257th level throws. A constructor that throws gets no
    // destructor call, so the increment is undone by hand first.
    if (++freader.fnesting > maxnesting) {
      --freader.fnesting;
      throw EReadError("Invalid stream format");
    }
  }
  ~nesting() { --freader.fnesting; }
  nesting(const nesting&) = delete;
  nesting& operator=(const nesting&) = delete;

 private:
  treader& freader;
};

namespace {

// Runs a clean-up when the scope ends, normally or by an exception.
template <class F>
class finally {
 public:
  explicit finally(F f) : ff(std::move(f)) {}
  // Destructors are noexcept by default, and an exception from the clean-up would then end the
  // program. The clean-up still must not throw while another exception is unwinding.
  ~finally() noexcept(false) { ff(); }
  finally(const finally&) = delete;
  finally& operator=(const finally&) = delete;

 private:
  F ff;
};

// sv_int64 is left out because readinteger cannot take it; callers that can hold 64 bits test for
// it themselves.
bool isintegercode(valuety v) { return v == sv_int8 || v == sv_int16 || v == sv_int32; }
bool istextcode(valuety v) {
  return v == sv_string || v == sv_lstring || v == sv_wstring || v == sv_utf8string ||
         v == sv_ustring;
}
// Null, False and True have codes of their own but stand for names, which readident supplies.
// sv_nil is left out because method and object properties treat it as an empty reference.
bool isidentcode(valuety v) {
  return v == sv_ident || v == sv_null || v == sv_false || v == sv_true;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The members of a stored set or enumeration value, by name.
int findmember(const enuminfo* info, std::string_view name) {
  // The index of the match is used as the ordinal, so members must be listed in ordinal order. A
  // missing table and an unknown name both give -1.
  if (!info) return -1;
  for (size_t i = 0; i < info->members.size(); ++i)
    if (sameiname(info->members[i], name)) return static_cast<int>(i);
  return -1;
}

// Splits off the first part of a component path.
std::string_view nextpart(std::string_view& rest) {
  // A dot anywhere takes precedence over an arrow: "a->b.c" splits into "a->b" and then "c", while
  // "a->b" splits into "a" and "b". Without either separator the whole text is the part and rest
  // becomes empty, which ends the caller's loop.
  size_t cut = rest.find('.');
  size_t skip = 1;
  if (cut == std::string_view::npos) {
    cut = rest.find("->");
    skip = 2;
  }
  std::string_view part = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + skip);
  return part;
}

}  // namespace

tcomponent* findnestedcomponent(tcomponent* root, std::string_view path) {
  // A name has at least one part, so an empty one names no component (not
  // the root).
  if (!root) return nullptr;
  tcomponent* current = root;
  do {
    std::string_view part = nextpart(path);
    tcomponent* next = current->findcomponent(part);
    // A component really named "Owner" is found first; only when there is none does the word mean
    // the current component, so "Owner.Edit1" leads to the same place as "Edit1".
    if (!next && asciiuppercase(part) == "OWNER") next = current;
    current = next;
  } while (current && !path.empty());
  return current;
}

treader::treader(tstream& stream, size_t buffersize)
    : fdriver(std::make_unique<tbinaryobjectreader>(stream, buffersize)) {}

treader::~treader() noexcept(false) = default;

// ---- values ---------------------------------------------------------------

valuety treader::nextvalue() { return fdriver->nextvalue(); }
valuety treader::readvalue() { return fdriver->readvalue(); }
// Only peeks at the end marker. A loop that stops on it must still call readlistend, or the marker
// would be taken for the next value.
bool treader::endoflist() { return fdriver->nextvalue() == sv_null; }
void treader::skipvalue() { fdriver->skipvalue(); }

void treader::readlistbegin() {
  if (fdriver->readvalue() != sv_list) invalidpropertyvalue();
}

void treader::readlistend() {
  if (fdriver->readvalue() != sv_null) invalidpropertyvalue();
}

int32_t treader::readinteger() {
  // The code has to be consumed before the driver's payload reader is called, and it selects the
  // width; the narrower values are widened to 32 bits.
  switch (fdriver->readvalue()) {
    case sv_int8: return fdriver->readint8();
    case sv_int16: return fdriver->readint16();
    case sv_int32: return fdriver->readint32();
    default: invalidpropertyvalue();
  }
}

int64_t treader::readint64() {
  // Peeks first, because readinteger consumes the code itself when the value is one of the
  // narrower integers.
  if (fdriver->nextvalue() == sv_int64) {
    fdriver->readvalue();
    return fdriver->readint64();
  }
  return readinteger();
}

double treader::readfloat() {
  // Integers are accepted too, and every 32-bit integer fits a double exactly. Other codes,
  // sv_single among them, end in readinteger's error.
  if (fdriver->nextvalue() == sv_extended) {
    fdriver->readvalue();
    return fdriver->readextended();
  }
  return readinteger();
}

bool treader::readboolean() {
  switch (fdriver->readvalue()) {
    case sv_false: return false;
    case sv_true: return true;
    default: invalidpropertyvalue();
  }
}

std::string treader::readident() {
  // The reserved names carry no payload, so their text is made up here. That lets an enumeration
  // member called "False" be matched like any other.
  switch (fdriver->readvalue()) {
    case sv_ident: return fdriver->readstr();
    case sv_null: return "Null";
    case sv_false: return "False";
    case sv_true: return "True";
    case sv_nil: return "nil";
    default: invalidpropertyvalue();
  }
}

std::string treader::readstring() {
  switch (fdriver->readvalue()) {
    case sv_string: return fdriver->readstr();
    case sv_lstring: return fdriver->readlongbytes();
    // Unicode forms are converted to 8-bit text, while sv_string and sv_lstring are returned byte
    // for byte.
    case sv_utf8string: return widetosys(utf8towide(fdriver->readlongbytes()));
    case sv_wstring:
    case sv_ustring: return widetosys(fdriver->readwidepayload());
    default: invalidpropertyvalue();
  }
}

widetext treader::readwidestring() {
  switch (fdriver->readvalue()) {
    // The 8-bit forms are widened as Latin-1 here, although readstring would return the same bytes
    // unchanged.
    case sv_string: return latin1towide(fdriver->readstr());
    case sv_lstring: return latin1towide(fdriver->readlongbytes());
    case sv_utf8string: return utf8towide(fdriver->readlongbytes());
    case sv_wstring:
    case sv_ustring: return fdriver->readwidepayload();
    default: invalidpropertyvalue();
  }
}

widetext treader::readunicodestring() { return readwidestring(); }

char treader::readchar() {
  std::string s = readstring();
  // The length is tested after any conversion to 8-bit text; an empty string is refused as well as
  // a longer one.
  if (s.size() != 1) invalidpropertyvalue();
  return s[0];
}

char16_t treader::readwidechar() {
  widetext s = readwidestring();
  if (s.size() != 1) invalidpropertyvalue();
  return s[0];
}

tvariant treader::readvariant() {
  // The code is only peeked at: branches that go through a read method of this class leave it for
  // that method, and those that call the driver directly consume it first.
  valuety v = fdriver->nextvalue();
  switch (v) {
    case sv_null:
    case sv_nil: fdriver->readvalue(); return nullvariant{};
    case sv_int8:
    case sv_int16:
    case sv_int32: return int64_t{readinteger()};
    case sv_int64: return readint64();
    case sv_extended: return readfloat();
    case sv_single: fdriver->readvalue(); return double{fdriver->readsingle()};
    // The stored integer counts ten-thousandths, so 12345 becomes 1.2345.
    case sv_currency: fdriver->readvalue(); return static_cast<double>(fdriver->readcurrency()) / 10000.0;
    case sv_date: fdriver->readvalue(); return fdriver->readdate();
    case sv_false:
    case sv_true: return readboolean();
    case sv_string: return readstring();
    case sv_wstring:
    case sv_utf8string:
    case sv_ustring: return readwidestring();
    default:
      throw EReadError("Unsupported property variant type " + std::to_string(int{v}));
  }
}

// ---- structure ------------------------------------------------------------

bool treader::isloaded(const tcomponent* component) const {
  // Needs floaded, which is null until readrootcomponent sets it and again after a read that used
  // its own list.
  return std::find(floaded->begin(), floaded->end(), component) != floaded->end();
}

void treader::addloaded(tcomponent* component) {
  if (!isloaded(component)) floaded->push_back(component);
}

tcomponent* treader::readrootcomponent(tcomponent* root) {
  try {
    fdriver->beginrootcomponent();
    componentheader header = fdriver->begincomponent();
    // A root in design state keeps its name and gets no loading or reading flags here.
    if (!root->hasstate(cs_designing)) {
      root->includestate(cs_loading | cs_reading);
      std::string name = header.name;
      // Appends a number until no module has the name: if "Form1" and "Form1_1" are taken, the
      // root becomes "Form1_2". The suffix is added to the stream's name each time, not to the
      // previous attempt.
      for (int i = 1; findmodule(name); ++i) name = header.name + "_" + std::to_string(i);
      root->setname(name);
    }
    froot = root;
    flookuproot = root;
    // With a global list, components are only collected here and their loaded steps are left to
    // whoever holds that list. Otherwise this read owns a list and runs the steps below.
    if (std::vector<tcomponent*>* global = globalloadedlist()) {
      floaded = global;
    } else {
      fownloaded = std::make_unique<std::vector<tcomponent*>>();
      floaded = fownloaded.get();
    }
    // Added before any child is read, so in a list of this reader's own the root comes first.
    addloaded(root);
    fowner = root;
    fparent = root;
    root->readstate(*this);
    root->excludestate(cs_reading);
    if (fownloaded) {
      // A read outside a module load runs its loaded steps itself.
      std::vector<tcomponent*>& list = *fownloaded;
      // The count is taken before the first call, so components appended by a loaded step are not
      // called here. Indexing also stays valid if the vector grows.
      for (size_t i = 0, n = list.size(); i < n; ++i) list[i]->loaded();
      fownloaded.reset();
      floaded = nullptr;
    }
    globalfixupreferences();
  } catch (...) {
    removefixupreferences(root, {});
    throw;
  }
  return root;
}

void treader::readdata(tcomponent* instance) {
  // The stream holds two lists in a row, properties and then children, each with its own end
  // marker, so this order is fixed.
  readproplist(instance);
  {
    tcomponent* savedowner = fowner;
    tcomponent* savedparent = fparent;
    finally restore([&] {
      fowner = savedowner;
      fparent = savedparent;
    });
    tcomponent* childowner = instance->getchildowner();
    // An instance that names no owner for its children leaves them to the root.
    fowner = childowner ? childowner : froot;
    fparent = instance->getchildparent();
    while (!endoflist()) readcomponent(nullptr);
    readlistend();
  }
  // Nested instances leave their references queued, since a target may come later in the stream;
  // after the root's data all of its children exist.
  if (instance == froot) dofixupreferences();
}

void treader::readproplist(tpersistent* instance) {
  while (!endoflist()) readproperty(instance);
  readlistend();
}

const classinfo* treader::findcomponentclass(std::string_view classname) {
  // Walks from the object's own class up to, but not including, tcomponent, so a class listed by a
  // descendant hides one of the same name listed by an ancestor.
  auto fromfields = [&](const tcomponent* c) -> const classinfo* {
    for (const classinfo* cls = &c->classtype(); cls && cls != &tcomponent::classinfo_;
         cls = cls->parent)
      for (const classinfo* fc : cls->fieldclasses)
        if (fc && sameiname(fc->name, classname) && fc->iscomponentclass()) return fc;
    return nullptr;
  };
  // The classes listed by the root come first, then those of a different lookup root, and the
  // registry last.
  const classinfo* found = fromfields(froot);
  if (!found && flookuproot && flookuproot != froot) found = fromfields(flookuproot);
  if (!found) {
    found = getclass(classname);
    if (found && !found->iscomponentclass()) found = nullptr;
  }
  // A class without a construct function cannot be created, so it is reported just like an unknown
  // name.
  if (!found || !found->construct)
    throw EClassNotFound("Class " + quoted(classname) + " not found");
  return found;
}

tcomponent* treader::readcomponent(tcomponent* component) {
  nesting guard(*this);
  componentheader header = fdriver->begincomponent();
  tcomponent* savedparent = fparent;
  tcomponent* savedlookuproot = flookuproot;
  finally restore([&] {
    // An inherited child replaces fparent and an inline one replaces flookuproot; the next sibling
    // must find the values this child started with.
    fparent = savedparent;
    flookuproot = savedlookuproot;
  });
  const bool inherited = header.flags & cf_inherited;

  tcomponent* result = component;
  if (inherited) {
    // An inherited child already exists, so it is looked up rather than created: first in the
    // lookup root, then through the hook, and failing both the read stops.
    if (!result) result = flookuproot->findcomponent(header.name);
    if (!result && fonancestornotfound) result = fonancestornotfound(*this, header.name);
    if (!result) throw EReadError("Ancestor class for " + quoted(header.name) + " not found.");
    tcomponent* parent = result->getparentcomponent();
    // The component keeps the parent it has; fparent follows it so that the child position below
    // is applied to the right parent.
    fparent = parent ? parent : froot;
  } else {
    const classinfo* cls = findcomponentclass(header.classname);
    // Set ahead of the constructor call, so an inline child's states can be in place during
    // construction. The guard clears them even when the constructor throws, or the next component
    // would get them.
    tcomponent::setconstructionstates(header.flags & cf_inline ? cs_loading | cs_inline : 0);
    {
      finally reset([] { tcomponent::setconstructionstates(0); });
      result = cls->construct(fowner);
    }
    result->includestate(cs_loading);
  }

  // Collected before readstate, so components added while the child's data is read are not
  // included. They go through the loading and reading states together with the child.
  std::vector<tcomponent*> subcomponents;
  for (tcomponent* c : result->components())
    if (c->issubcomponent()) subcomponents.push_back(c);
  for (tcomponent* c : subcomponents) c->includestate(cs_loading);

  if (!inherited) {
    result->setparentcomponent(fparent);
    result->setname(header.name);
    // A component that findmodule returns for the stream's name is treated as inline even when the
    // header lacks cf_inline.
    if (findmodule(header.name) == result) result->includestate(cs_inline);
  }
  // Inherited children inside an inline component are looked up by name in that component, not in
  // the outer root.
  if (result->hasstate(cs_inline)) flookuproot = result;

  result->includestate(cs_reading);
  for (tcomponent* c : subcomponents) c->includestate(cs_reading);
  {
    finally clearreading([&] {
      result->excludestate(cs_reading);
      for (tcomponent* c : subcomponents) c->excludestate(cs_reading);
    });
    result->readstate(*this);
  }
  // fparent is this child's parent again here, because readdata restores it after reading nested
  // children.
  if (header.flags & cf_childpos) fparent->setchildorder(result, header.childpos);

  // Inherited and inline components may already be on the list from an earlier read, so they are
  // checked. Others were constructed just now and are appended without the linear search.
  const bool once = inherited || result->hasstate(cs_inline);
  for (tcomponent* c : subcomponents)
    if (!once || !isloaded(c)) floaded->push_back(c);
  if (!once || !isloaded(result)) floaded->push_back(result);
  return result;
}

// Call it only while the entry's value is still unread. Skipping the value first leaves the stream
// at the next entry, so a caller that catches the error can go on.
void treader::skipandfail(std::string message) {
  fdriver->skipvalue();
  throw EReadError(std::move(message));
}

void treader::skipproperty() {
  fdriver->beginproperty();
  fdriver->skipvalue();
}

void treader::readproperty(tpersistent* instance) {
  std::string path;
  try {
    // path is declared outside the try block so that the handler can name the property; it is
    // empty if reading the name itself failed.
    path = fdriver->beginproperty();
    std::string_view rest = path;
    tpersistent* object = instance;
    // For "Font.Size" the loop takes "Font", moves to the object that property holds, and leaves
    // "Size" in rest as the property to set.
    for (size_t dot; (dot = rest.find('.')) != std::string_view::npos;) {
      std::string_view element = rest.substr(0, dot);
      rest.remove_prefix(dot + 1);
      const propinfo* prop = object->classtype().findprop(element);
      if (!prop) skipandfail("Unknown property: " + quoted(element));
      tpersistent* sub = nullptr;
      // The object must already exist: a null one, one that is not persistent, or a property
      // without a getter makes the path invalid.
      if (prop->kind == propkind::object && prop->getobj)
        sub = dynamic_cast<tpersistent*>(prop->getobj(object));
      if (!sub) skipandfail("Invalid property path");
      object = sub;
    }
    if (const propinfo* prop = object->classtype().findprop(rest)) {
      readpropvalue(object, *prop);
    } else {
      definedrequest request{rest};
      // Reading a defined property can lead back into readproperty, so the outer request is kept
      // and put back afterwards.
      definedrequest* saved = fdefined;
      {
        finally restore([&] { fdefined = saved; });
        fdefined = &request;
        object->defineproperties(*this);
      }
      // No read procedure has run in this case, so the value is still unread, as skipandfail
      // requires.
      if (!request.found) skipandfail("Unknown property: " + quoted(rest));
    }
  } catch (const Exception& e) {
    // Each level adds its own prefix, so a bad value in a collection item reads like "Error
    // reading Grid1.Columns: Error reading TColumn.Width: Invalid value for property". Objects
    // without a component name are shown by class name.
    auto* component = dynamic_cast<tcomponent*>(instance);
    std::string who = component && !component->name().empty() ? component->name()
                                                               : std::string(instance->classname());
    throw EReadError("Error reading " + who + "." + path + ": " + e.message());
  }
}

void treader::defineproperty(std::string_view name, const readerproc& readdata,
                             const writerproc&, bool) {
  definedrequest* request = fdefined;
  // An object announces all its defined properties, and only the first with the requested name and
  // a read procedure is run. Outside a request nothing happens.
  if (!request || request->found || !readdata || !sameiname(name, request->name)) return;
  request->found = true;
  fdefined = nullptr;  // the hook's own entries ask for theirs
  finally restore([&] { fdefined = request; });
  readdata(*this);
}

void treader::definebinaryproperty(std::string_view name, const streamproc& readdata,
                                   const streamproc&, bool) {
  definedrequest* request = fdefined;
  if (!request || request->found || !readdata || !sameiname(name, request->name)) return;
  request->found = true;
  fdefined = nullptr;
  finally restore([&] { fdefined = request; });
  if (fdriver->readvalue() != sv_bytes) invalidpropertyvalue();
  tmemorystream bytes;
  // The whole block is copied out first, so the procedure cannot read past it, and bytes it leaves
  // unread do not disturb the entries that follow.
  std::string block = fdriver->readlongbytes();
  bytes.writebuffer(block.data(), block.size());
  bytes.setposition(0);
  readdata(bytes);
}

const methodinfo* treader::findmethod(tcomponent* root, std::string_view methodname) {
  return root ? root->classtype().findmethod(methodname) : nullptr;
}

void treader::readpropvalue(tpersistent* instance, const propinfo& prop) {
  // Peeked, not consumed: the read methods used below take the code themselves, and the branches
  // that call the driver directly consume it first.
  valuety code = fdriver->nextvalue();
  // A collection is read into the object the property holds; no setter needed.
  if (prop.readonly() && !(prop.kind == propkind::object && code == sv_collection))
    throw EReadError("Property is read-only");
  switch (prop.kind) {
    case propkind::integer:
      // code still holds sv_ident after this, so the next check refuses the value, but with its
      // name already consumed.
      if (code == sv_ident) readident();  // no identifier-to-integer table exists
      if (!isintegercode(code)) invalidpropertyvalue();
      prop.setord(instance, readinteger());
      break;
    case propkind::int64:
      if (!isintegercode(code) && code != sv_int64) invalidpropertyvalue();
      prop.setord(instance, readint64());
      break;
    case propkind::enumeration: {
      // sv_nil is let through because readident turns it into "nil", which is then looked up like
      // any member name.
      if (!isidentcode(code) && code != sv_nil) invalidpropertyvalue();
      int ordinal = findmember(prop.enumtype, readident());
      if (ordinal < 0) invalidpropertyvalue();
      prop.setord(instance, ordinal);
      break;
    }
    case propkind::boolean:
      prop.setord(instance, readboolean());
      break;
    case propkind::floating:
      if (!isintegercode(code) && code != sv_extended) invalidpropertyvalue();
      prop.setfloat(instance, readfloat());
      break;
    case propkind::set:
      if (code != sv_set || !prop.enumtype) invalidpropertyvalue();
      fdriver->readvalue();
      prop.setord(instance, fdriver->readset(*prop.enumtype));
      break;
    case propkind::method:
      if (code == sv_nil) {
        fdriver->readvalue();
        prop.setmethod(instance, tmethod{});
      } else if (isidentcode(code)) {
        // The method is sought in the root's class and bound to the root, not to the component
        // whose event is being set. An unknown name is an error, while nil above clears the event.
        const methodinfo* m = findmethod(froot, readident());
        if (!m) invalidpropertyvalue();
        prop.setmethod(instance, tmethod{m->code, froot});
      } else {
        invalidpropertyvalue();
      }
      break;
    case propkind::string8:
      if (!istextcode(code)) invalidpropertyvalue();
      prop.setstr8(instance, readstring());
      break;
    case propkind::wstring:
      if (!istextcode(code)) invalidpropertyvalue();
      prop.setwstr(instance, readwidestring());
      break;
    case propkind::char8:
      if (!istextcode(code)) invalidpropertyvalue();
      // Through uint8_t the character 0xE9 is stored as 233; where char is signed it would
      // otherwise become -23.
      prop.setord(instance, static_cast<uint8_t>(readchar()));
      break;
    case propkind::wchar:
      if (!istextcode(code)) invalidpropertyvalue();
      prop.setord(instance, readwidechar());
      break;
    case propkind::object:
      if (code == sv_nil) {
        fdriver->readvalue();
        prop.setobj(instance, nullptr);
      } else if (code == sv_collection) {
        auto* collection = prop.getobj ? dynamic_cast<tcollection*>(prop.getobj(instance)) : nullptr;
        // The collection's code has not been consumed yet, so skipandfail can pass over the whole
        // value.
        if (!collection) skipandfail("Invalid value for property");
        fdriver->readvalue();
        readcollection(*collection);
      } else if (isidentcode(code)) {
        // The target may not exist yet, so only its name is kept. The entry holds a plain pointer
        // to instance, which must stay alive until the reference is resolved or dropped.
        ffixups.push_back(fixupty{instance, &prop, froot, readident()});
      } else {
        invalidpropertyvalue();
      }
      break;
    default:
      throw EReadError("Unknown property type " + std::to_string(static_cast<int>(prop.kind)));
  }
}

void treader::dropfixupsof(const tcollection& collection) {
  std::erase_if(ffixups, [&](const fixupty& f) {
    auto* item = dynamic_cast<tcollectionitem*>(f.instance);
    return item && &item->collection() == &collection;
  });
}

void treader::readcollection(tcollection& collection) {
  nesting guard(*this);
  collection.beginupdate();
  {
    finally endupdate([&] { collection.endupdate(); });
    // An empty collection in the stream leaves the existing items alone; the first stored item is
    // what causes them to be replaced.
    if (!endoflist()) {
      // Has to come before clear, because it follows the queued pointers to the items to see which
      // collection they belong to.
      dropfixupsof(collection);
      collection.clear();
    }
    while (!endoflist()) {
      if (fdriver->readvalue() != sv_list) invalidpropertyvalue();
      // Consumes the item's properties and its end marker; the marker of the collection itself is
      // taken after the loop.
      readproplist(&collection.add());
    }
  }
  readlistend();
}

void treader::dofixupreferences() {
  // Newest last, worked from the back: the reverse of the stored order.
  while (!ffixups.empty()) {
    // Moved out and removed before the setter is called, so an entry whose setter throws is not
    // tried again.
    fixupty f = std::move(ffixups.back());
    ffixups.pop_back();
    if (tcomponent* target = findnestedcomponent(f.root, f.name)) {
      // A component of another class than the property's is not taken.
      if (!f.prop->objclass || target->inheritsfrom(*f.prop->objclass)) {
        if (fixupobserver) fixupobserver(f, target);
        f.prop->setobj(f.instance, target);
      }
    } else if (size_t dot = f.name.find('.'); dot != std::string::npos) {
      // An unresolved dotted name may refer to another root: "Data1.Query1" is put aside as root
      // "Data1" and path "Query1", split at the first dot. A name without a dot is dropped and the
      // property stays as it was.
      addpendingfixup(f.instance, *f.prop, f.root, std::string_view(f.name).substr(0, dot),
                      std::string_view(f.name).substr(dot + 1));
    }
  }
}
