#pragma once
// The toolkit's array properties (a grid's fixed columns and rows): a counted
// list of items that exist as long as the count allows. The count is a typed
// property; the items are the defined property "items", read in the
// collection layout into the existing items, beyond-count items skipped.
#include <functional>
#include <memory>
#include <vector>

#include "classes/persistent.hpp"

class treader;

class tpersistentarrayprop : public tpersistent {
 public:
  static const classinfo classinfo_;  // publishes "count"
  const classinfo& classtype() const override { return classinfo_; }

  // No count beyond this is kept; a stored count above it is cut to it.
  static constexpr int maxcount = 65536;

  using itemfactory = std::unique_ptr<tpersistent> (*)(tpersistentarrayprop&);
  explicit tpersistentarrayprop(itemfactory createitem) : fcreateitem(createitem) {}

  int count() const { return static_cast<int>(fitems.size()); }
  // Creates or frees items at the end; a negative count gives 0.
  void setcount(int value);
  tpersistent& items(int index) const { return *fitems.at(static_cast<size_t>(index)); }

  void defineproperties(tfiler& filer) override;

 protected:
  virtual void countchanged() {}

 private:
  itemfactory fcreateitem;
  std::vector<std::unique_ptr<tpersistent>> fitems;
};

// Reads the collection layout of an array's "items" (the type byte not yet
// consumed) into item(0), item(1), ...; items from count on are skipped.
void readarrayitems(treader& reader, int count, const std::function<tpersistent&(int)>& item);

template <class T>
std::unique_ptr<tpersistent> arrayitem(tpersistentarrayprop& owner) {
  return std::make_unique<T>(owner);
}
