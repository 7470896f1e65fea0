/*
 * Keeps one process-wide list of classes and one of aliases, and searches both by name under a
 * single lock. Registering walks from a class up through its parents; lookup tries class names
 * first, so an alias cannot hide a registered class. Class tables are held by address and must
 * outlive their registration.
 */
#include "classes/classregistry.hpp"

#include <mutex>
#include <string>
#include <vector>

#include "classes/persistent.hpp"

namespace {

struct aliasty {
  std::string name;
  const classinfo* cls;
};

// A locked list: registration may come from any start-up step.
struct registry {
  std::mutex lock;
  std::vector<const classinfo*> classes;
  std::vector<aliasty> aliases;
};

registry& classes() {
  static registry r;
  return r;
}

// The caller must already hold r.lock, which is not recursive.
const classinfo* findlocked(registry& r, std::string_view name) {
  for (const classinfo* c : r.classes)
    if (sameiname(c->name, name)) return c;
  return nullptr;
}

}  // namespace

void registerclass(const classinfo& cls) {
  registry& r = classes();
  std::lock_guard guard(r.lock);
  for (const classinfo* c = &cls; c; c = c->parent) {
    // The entry found brought its own ancestors with it, so the walk can end here.
    if (findlocked(r, c->name)) return;
    r.classes.push_back(c);
    if (c == &tpersistent::classinfo_) return;
  }
}

void registerclassalias(const classinfo& cls, std::string_view alias) {
  registry& r = classes();
  std::lock_guard guard(r.lock);
  r.aliases.push_back({std::string(alias), &cls});
}

const classinfo* getclass(std::string_view name) {
  registry& r = classes();
  std::lock_guard guard(r.lock);
  if (const classinfo* c = findlocked(r, name)) return c;
  for (const aliasty& a : r.aliases)
    if (sameiname(a.name, name)) return a.cls;
  return nullptr;
}

void unregisterallclasses() {
  registry& r = classes();
  std::lock_guard guard(r.lock);
  r.classes.clear();
  r.aliases.clear();
}
