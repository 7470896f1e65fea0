/*
 * Reads the stored definitions of a component while it is constructed and settles references
 * between modules afterwards. loadmsemodule has initmsecomponent walk the class chain, which hands
 * each definition it finds to loadmodule, and turns a missing required one into an exception.
 * Loads nested in a read share one loaded list, whose loaded steps the outermost load runs at its
 * end. A reference whose module is not listed yet waits as a pending record and is tried again
 * when initmsecomponent adds a module. The lists sit in one globals object, and the loaded-list
 * component clears destroyed components out of them.
 */
#include "classes/modules.hpp"

#include <algorithm>
#include <memory>

#include "classes/msecomponent.hpp"
#include "classes/reader.hpp"
#include "classes/stream.hpp"
#include "rtl/exceptions.hpp"

const classinfo tloadedlist::classinfo_{"tloadedlist", &tcomponent::classinfo_};

int moduleloadlevel = 0;

namespace {

// A reference still to be set: prop of instance shall point at path inside modulename. Only the
// address of prop is kept, so the property table must outlive the record; root is the key by which
// removefixupreferences drops it.
struct pendingfixupty {
  tpersistent* instance;
  const propinfo* prop;
  tcomponent* root;
  std::string modulename;
  std::string path;
};

// One place for the bookkeeping, so that its parts are destroyed in a known
// order: the loaded-list component first (it still reaches the lists).
struct moduleglobals {
  std::recursive_mutex namespacelock;
  std::mutex fixuplock;
  std::vector<pendingfixupty> pending;
  std::vector<tcomponent*> modulestoregister;
  std::vector<tcomponent*> modules;
  std::vector<tcomponent*>* loaded = nullptr;
  struct loadframe {
    // Held by pointer, so that loaded keeps pointing at the same vector when loads grows and moves
    // its frames.
    std::unique_ptr<std::vector<tcomponent*>> list;
    std::vector<tcomponent*>* saved;
  };
  std::vector<loadframe> loads;
  std::unique_ptr<tloadedlist> loadedlist;
  // The records being read, innermost last.
  std::vector<const uint8_t*> reading;
};

moduleglobals& globals() {
  static moduleglobals g;
  return g;
}

}  // namespace

void tloadedlist::notification(tcomponent* component, operation op) {
  tcomponent::notification(component, op);
  if (op != operation::remove) return;
  std::erase(globals().modules, component);
  // With an empty rootname this drops the records into every module. It takes fixuplock itself,
  // and that mutex is not recursive, so the guard below comes only afterwards.
  removefixupreferences(component, {});
  // A pending reference of a component that is gone has nowhere to go.
  moduleglobals& g = globals();
  std::lock_guard guard(g.fixuplock);
  std::erase_if(g.pending, [&](const pendingfixupty& f) { return f.instance == component; });
}

tloadedlist& floadedlist() {
  auto& list = globals().loadedlist;
  if (!list) list = std::make_unique<tloadedlist>(nullptr);
  return *list;
}

std::vector<tcomponent*>& fmodulestoregister() { return globals().modulestoregister; }
std::span<tcomponent* const> modulelist() { return globals().modules; }

tcomponent* findmodule(std::string_view name) {
  for (tcomponent* m : globals().modules)
    if (sameiname(m->name(), name)) return m;
  return nullptr;
}

void addmodule(tcomponent* module) {
  auto& modules = globals().modules;
  if (std::find(modules.begin(), modules.end(), module) != modules.end()) return;
  modules.push_back(module);
  // Leaves the list again when it is destroyed.
  module->freenotification(&floadedlist());
}

std::recursive_mutex& globalnamespacelock() { return globals().namespacelock; }

// ---- the shared loaded list of a module load -------------------------------

std::vector<tcomponent*>* globalloadedlist() { return globals().loaded; }

void begingloballoading() {
  moduleglobals& g = globals();
  g.loads.push_back({std::make_unique<std::vector<tcomponent*>>(), g.loaded});
  g.loaded = g.loads.back().list.get();
}

void notifygloballoading() {
  std::vector<tcomponent*>* list = globals().loaded;
  if (!list) return;
  // Components that a loaded step adds wait for the next load.
  for (size_t i = 0, n = list->size(); i < n; ++i) (*list)[i]->loaded();
}

void endgloballoading() {
  moduleglobals& g = globals();
  if (g.loads.empty()) return;
  g.loaded = g.loads.back().saved;
  g.loads.pop_back();
}

// ---- references into other modules -----------------------------------------

void addpendingfixup(tpersistent* instance, const propinfo& prop, tcomponent* root,
                     std::string_view modulename, std::string_view path) {
  moduleglobals& g = globals();
  // Lets tloadedlist::notification drop the record when the instance is destroyed first; objects
  // that are not components send no such notice.
  if (auto* component = dynamic_cast<tcomponent*>(instance))
    component->freenotification(&floadedlist());
  std::lock_guard guard(g.fixuplock);
  g.pending.push_back({instance, &prop, root, std::string(modulename), std::string(path)});
}

size_t pendingfixupcount() {
  moduleglobals& g = globals();
  std::lock_guard guard(g.fixuplock);
  return g.pending.size();
}

void globalfixupreferences() {
  moduleglobals& g = globals();
  std::lock_guard names(g.namespacelock);
  std::lock_guard guard(g.fixuplock);
  // False keeps a record for the next pass, both when the module is not listed yet and when
  // nothing is found at that path.
  std::erase_if(g.pending, [](const pendingfixupty& f) {
    tcomponent* module = findmodule(f.modulename);
    if (!module) return false;
    tcomponent* target = findnestedcomponent(module, f.path);
    if (!target) return false;
    // A target of the wrong class is not assigned, but its record goes too, so it is not tried
    // again.
    if (!f.prop->objclass || target->inheritsfrom(*f.prop->objclass))
      f.prop->setobj(f.instance, target);
    return true;
  });
}

void removefixupreferences(tcomponent* root, std::string_view rootname) {
  moduleglobals& g = globals();
  std::lock_guard guard(g.fixuplock);
  std::erase_if(g.pending, [&](const pendingfixupty& f) {
    return f.root == root && (rootname.empty() || sameiname(f.modulename, rootname));
  });
}

// ---- loading -----------------------------------------------------------------

std::string componentfullname(const tcomponent& component) {
  std::vector<const tcomponent*> chain;
  for (const tcomponent* c = &component; c; c = c->owner()) chain.push_back(c);
  std::string out;
  for (size_t i = chain.size(); i-- > 0;) {
    if (chain[i]->name().empty()) continue;
    if (!out.empty()) out += '.';
    out += chain[i]->name();
  }
  return out;
}

void loadmodule(tcomponent& component, const objectdatainfoty& info, bool /*asinherited*/) {
  objectdataty record = info.alternatedata.empty() ? info.data : info.alternatedata;
  // A definition whose components include its own form (or a form whose
  // definition includes it) would be read again and again without end.
  auto& reading = globals().reading;
  // Records are told apart by the address of their bytes, not by their content.
  if (std::find(reading.begin(), reading.end(), record.data()) != reading.end())
    throw EReadError("Invalid stream format");
  reading.push_back(record.data());
  // Declared before the stream and the reader, it takes the record off after they are gone, also
  // when reading throws.
  struct popreading {
    std::vector<const uint8_t*>& r;
    ~popreading() { r.pop_back(); }
  } pop{reading};
  tobjectdatastream stream(objectdatastream(record));
  {
    std::lock_guard names(globalnamespacelock());
    treader reader(stream);
    reader.setonancestornotfound([](treader& r, std::string_view name) -> tcomponent* {
      tcomponent* lookuproot = r.lookuproot();
      // Only an inline root looks further: the search goes from it outwards through its owners,
      // and the nearest match wins.
      if (!lookuproot || !lookuproot->hasstate(cs_inline)) return nullptr;
      for (tcomponent* c = lookuproot; c; c = c->owner())
        if (tcomponent* found = c->findcomponent(name)) return found;
      return nullptr;
    });
    reader.readrootcomponent(&component);
  }
  component.freenotification(&floadedlist());
}

bool initmsecomponent(tcomponent& component, const classinfo* stopclass, bool& invalidroot) {
  invalidroot = false;
  bool readbegun = false;
  const classinfo* stop = stopclass ? stopclass : component.classtype().parent;

  std::vector<const classinfo*> chain;
  for (const classinfo* c = &component.classtype();
       c && c != stop && c != &tmsecomponent::classinfo_; c = c->parent)
    chain.push_back(c);
  // Puts base classes first, so that a derived definition is read on top of theirs. For C derived
  // from B derived from A, with stopclass A, the chain becomes B, then C.
  std::reverse(chain.begin(), chain.end());

  auto cleanup = [&] {
    if (readbegun) {
      // The level is already 0 when the loaded steps have been started; the shared list is still
      // released then.
      if (moduleloadlevel > 0) --moduleloadlevel;
      if (moduleloadlevel == 0) endgloballoading();
    }
    std::erase(fmodulestoregister(), &component);
  };
  try {
    for (const classinfo* cls : chain) {
      const tobjectdatainfolist* list = objectdatalist();
      const objectdatainfoty* info = list ? list->find(*cls, component.name()) : nullptr;
      // With a stopclass, a class without a record under the component's name takes its first
      // record of whatever name.
      if (!info && list && stopclass) info = list->find(*cls, {});
      if (info) {
        if (!readbegun) {
          readbegun = true;
          if (++moduleloadlevel == 1) begingloballoading();
        }
        loadmodule(component, *info, false);
      } else if (cls->hasresource()) {
        invalidroot = true;
      }
    }
    auto& toregister = fmodulestoregister();
    if (std::find(toregister.begin(), toregister.end(), &component) != toregister.end()) {
      // Listed before the fixups run, because findmodule sees only listed modules.
      addmodule(&component);
      globalfixupreferences();
    }
    if (readbegun && moduleloadlevel == 1) {
      // Set before the loaded steps, so that a module load started by one of them counts as
      // outermost and gets its own list; the length of this one is already taken by then.
      moduleloadlevel = 0;
      notifygloballoading();
    }
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
  return readbegun && !invalidroot;
}

bool loadmsemodule(tcomponent& component, const classinfo* stopclass) {
  bool invalidroot = false;
  bool result = initmsecomponent(component, stopclass, invalidroot);
  // Nothing read is no failure by itself: a class that requires no definition just yields false.
  if (!result && invalidroot) {
    std::string text = "Resource not found " + std::string(component.classname()) + " " +
                       componentfullname(component);
    char last = text.back();
    if (last != '.' && last != '\r' && last != '\n') text += '.';
    throw emse(text);
  }
  return result;
}
