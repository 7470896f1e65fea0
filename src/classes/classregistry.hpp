#pragma once
// The registered classes: found by name when a child's class is in no field
// table of the form.
#include <string_view>

#include "classes/classinfo.hpp"

// Registers cls and then its ancestors up to the persistent base, stopping
// silently at the first whose name is already registered.
void registerclass(const classinfo& cls);
void registerclassalias(const classinfo& cls, std::string_view alias);
// In registration order, ASCII case ignored; then the aliases. Null if none.
const classinfo* getclass(std::string_view name);
// For tests: forgets every registration.
void unregisterallclasses();
