/*
 * Owns a collection's items and reports changes to them through changed(). Adding, deleting and
 * clearing report at once, or together when the outermost update ends. The destructor frees the
 * items without reporting.
 */
#include "classes/collection.hpp"

#include <algorithm>

const classinfo tcollectionitem::classinfo_{"TCollectionItem", &tpersistent::classinfo_};
const classinfo tcollection::classinfo_{"TCollection", &tpersistent::classinfo_};

int tcollectionitem::index() const {
  for (int i = 0; i < fcollection->count(); ++i)
    if (&fcollection->items(i) == this) return i;
  return -1;
}

tcollection::~tcollection() noexcept(false) {
  // Newest first, as owners free what they own.
  while (!fitems.empty()) fitems.pop_back();
}

tcollectionitem& tcollection::add() {
  fitems.push_back(fcreateitem(*this));
  notechange();
  return *fitems.back();
}

void tcollection::deleteitem(int index) {
  fitems.erase(fitems.begin() + index);
  notechange();
}

void tcollection::clear() {
  if (fitems.empty()) return;
  // Holds changed() back while the items are freed, so clearing three items reports once.
  beginupdate();
  while (!fitems.empty()) fitems.pop_back();
  fchangedinupdate = true;
  endupdate();
}

void tcollection::notechange() {
  if (fupdatecount > 0) fchangedinupdate = true;
  else changed();
}

void tcollection::endupdate() {
  if (fupdatecount > 0 && --fupdatecount == 0 && fchangedinupdate) {
    // Reset before the call, so that changes made inside changed() are recorded afresh.
    fchangedinupdate = false;
    changed();
  }
}
