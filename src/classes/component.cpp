#include "classes/component.hpp"

#include <algorithm>
#include <exception>
#include <iterator>

#include "rtl/exceptions.hpp"

const classinfo tcomponent::classinfo_{"TComponent", &tpersistent::classinfo_};

bool classinfo::iscomponentclass() const { return inheritsfrom(tcomponent::classinfo_); }

bool isvalidident(std::string_view text) {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (text.empty() || !alpha(text[0])) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

namespace {

// Reachable until the process ends, as they still hold what they hold.
std::vector<tcomponent*>& abandoned() {
  static auto* list = new std::vector<tcomponent*>;
  return *list;
}

}  // namespace

std::span<tcomponent* const> abandonedcomponents() { return abandoned(); }

void freeabandonedcomponents() {
  std::exception_ptr failure;
  while (!abandoned().empty()) {
    tcomponent* c = abandoned().front();
    abandoned().erase(abandoned().begin());
    try {
      delete c;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

tcomponent::tcomponent(tcomponent* owner)
    : funcaughtatconstruction(std::uncaught_exceptions()), fstate(fconstructionstates) {
  fconstructionstates = 0;
  if (owner) owner->insertcomponent(this);
}

tcomponent::~tcomponent() noexcept(false) {
  fstate |= cs_destroying;
  // A failure that already unwinds through this destruction (its own, or an
  // owned component's) must meet no second one, which would end the process
  // without any report: what this component owns is left alone then, and a
  // failure of the notices has nowhere to go.
  const bool unwinding = std::uncaught_exceptions() > funcaughtatconstruction;
  std::exception_ptr failure;
  try {
    if (unwinding) abandoncomponents();
    tellfreenotifies();
    destroycomponents();
  } catch (...) {
    abandoncomponents();
    if (!unwinding) failure = std::current_exception();
  }
  // The memory goes whatever failed, so the owner forgets it in any case.
  try {
    if (fowner) fowner->removecomponent(this);
  } catch (...) {
    if (!unwinding && !failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

void tcomponent::tellfreenotifies() {
  // Newest first; each may take itself off the list.
  while (!ffreenotifies.empty()) {
    tcomponent* c = ffreenotifies.back();
    ffreenotifies.pop_back();
    c->removefreenotification(this);
    c->notification(this, operation::remove);
  }
}

void tcomponent::destroycomponents() {
  while (!fcomponents.empty()) {
    tcomponent* c = fcomponents.back();
    try {
      delete c;  // its destructor takes it off our list, also when it fails
    } catch (...) {
      abandoncomponents();
      throw;
    }
  }
}

void tcomponent::abandoncomponents() {
  for (auto it = fcomponents.rbegin(); it != fcomponents.rend(); ++it) {
    (*it)->fowner = nullptr;
    abandoned().push_back(*it);
  }
  fcomponents.clear();
}

void tcomponent::insertcomponent(tcomponent* component) {
  component->fowner = this;
  fcomponents.push_back(component);
}

void tcomponent::removecomponent(tcomponent* component) {
  component->bindownerfield(nullptr);
  // Owners destroy the newest first, so look from the end.
  auto it = std::find(fcomponents.rbegin(), fcomponents.rend(), component);
  if (it != fcomponents.rend()) fcomponents.erase(std::next(it).base());
  component->fowner = nullptr;
  notification(component, operation::remove);
}

tcomponent* tcomponent::findcomponent(std::string_view componentname) const {
  if (componentname.empty()) return nullptr;
  for (tcomponent* c : fcomponents)
    if (sameiname(c->fname, componentname)) return c;
  return nullptr;
}

void tcomponent::bindownerfield(tcomponent* value) {
  if (!fowner || fname.empty()) return;
  if (const fieldinfo* f = fowner->classtype().findfield(fname)) f->set(fowner, value);
}

void tcomponent::setname(std::string_view newname) {
  if (fname == newname) return;
  if (!newname.empty() && !isvalidident(newname))
    throw EComponentError("\"" + std::string(newname) + "\" is not a valid component name");
  if (fowner && !newname.empty()) {
    tcomponent* other = fowner->findcomponent(newname);
    if (other && other != this)
      throw EComponentError("Duplicate name: A component named \"" + std::string(newname) +
                            "\" already exists");
  }
  bindownerfield(nullptr);
  fname = newname;
  bindownerfield(this);
}

void tcomponent::loaded() { excludestate(cs_loading); }
tcomponent* tcomponent::getchildowner() { return nullptr; }
tcomponent* tcomponent::getchildparent() { return this; }
void tcomponent::setparentcomponent(tcomponent*) {}
tcomponent* tcomponent::getparentcomponent() { return nullptr; }
void tcomponent::setchildorder(tcomponent*, int) {}

void tcomponent::notification(tcomponent* component, operation op) {
  if (op != operation::remove) return;
  if (!ffreenotifies.empty()) removefreenotification(component);
  // Newest first; a component may be destroyed while we walk, so re-check.
  for (size_t i = fcomponents.size(); i-- > 0;)
    if (i < fcomponents.size()) fcomponents[i]->notification(component, op);
}

void tcomponent::freenotification(tcomponent* other) {
  if (!other || other == this) return;
  if (std::find(ffreenotifies.begin(), ffreenotifies.end(), other) == ffreenotifies.end()) {
    ffreenotifies.push_back(other);
    other->freenotification(this);
  }
}

void tcomponent::removefreenotification(tcomponent* other) {
  auto it = std::find(ffreenotifies.begin(), ffreenotifies.end(), other);
  if (it != ffreenotifies.end()) {
    ffreenotifies.erase(it);
    other->removefreenotification(this);
  }
}
