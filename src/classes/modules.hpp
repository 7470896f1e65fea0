#pragma once
// Module bookkeeping and loading: forms (modules) read their stored
// definitions while they are constructed; loaded ones are findable by name so
// that module-qualified references ("otherform.component") can be resolved.
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "classes/component.hpp"
#include "classes/objectdata.hpp"

class treader;

// Every loaded module tells it of its destruction, so that the module leaves
// the module list and its pending references are dropped.
class tloadedlist : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tcomponent::tcomponent;
  void notification(tcomponent* component, operation op) override;
};
tloadedlist& floadedlist();

// Modules under construction.
std::vector<tcomponent*>& fmodulestoregister();
// Modules whose loading succeeded, in order.
std::span<tcomponent* const> modulelist();
// The module of that name, ASCII case ignored, or null.
tcomponent* findmodule(std::string_view name);
void addmodule(tcomponent* module);

// The number of module loads in progress.
extern int moduleloadlevel;
// While a module load runs, the loaded list that all its reads share; null
// otherwise.
std::vector<tcomponent*>* globalloadedlist();
void begingloballoading();
// Runs the loaded steps of the global loaded list, its length taken once.
void notifygloballoading();
void endgloballoading();

// The recursive lock held while a record is read.
std::recursive_mutex& globalnamespacelock();

// Records a reference into another module, resolved once that module exists.
void addpendingfixup(tpersistent* instance, const propinfo& prop, tcomponent* root,
                     std::string_view modulename, std::string_view path);
size_t pendingfixupcount();
// Resolves the pending references whose module is now loaded.
void globalfixupreferences();
// Drops the pending references of root (and, when rootname is not empty, only
// those into the module of that name).
void removefixupreferences(tcomponent* root, std::string_view rootname);

// Reads every registered definition of component's class chain below
// stopclass (its parent class when null); raises emse "Resource not found ..."
// when a class of the chain requires a definition that is not registered.
bool loadmsemodule(tcomponent& component, const classinfo* stopclass);
// The body of loadmsemodule: true when something was read and nothing
// required was missing; invalidroot tells that something required was missing.
bool initmsecomponent(tcomponent& component, const classinfo* stopclass, bool& invalidroot);
// Reads one record into the existing component.
void loadmodule(tcomponent& component, const objectdatainfoty& info, bool asinherited);

// Owners' names and the component's own, outermost first, joined by ".".
std::string componentfullname(const tcomponent& component);
