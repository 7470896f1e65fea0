#pragma once
// Collections: an ordered list of items of one class that its owner streams as
// one value. Typed collections (field definitions, index definitions,
// parameters) derive from tcollection and add typed access.
#include <memory>
#include <vector>

#include "classes/persistent.hpp"

class tcollection;

class tcollectionitem : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tcollectionitem(tcollection& collection) : fcollection(&collection) {}

  tcollection& collection() const { return *fcollection; }
  // Position in the collection.
  int index() const;

 private:
  tcollection* fcollection;
};

class tcollection : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  using itemfactory = std::unique_ptr<tcollectionitem> (*)(tcollection&);
  explicit tcollection(itemfactory createitem) : fcreateitem(createitem) {}
  ~tcollection() noexcept(false) override;

  int count() const { return static_cast<int>(fitems.size()); }
  tcollectionitem& items(int index) const { return *fitems.at(static_cast<size_t>(index)); }
  // Appends a new item of the collection's item class.
  tcollectionitem& add();
  // Room for count more items, for a caller about to add many.
  void reserve(int count) { fitems.reserve(fitems.size() + static_cast<size_t>(count)); }
  void deleteitem(int index);
  void clear();

  // Changes between beginupdate and the matching endupdate are announced
  // once, by the last endupdate.
  void beginupdate() { ++fupdatecount; }
  void endupdate();
  int updatecount() const { return fupdatecount; }

 protected:
  // Called after every change outside an update, and once at the end of one.
  virtual void changed() {}

 private:
  void notechange();

  itemfactory fcreateitem;
  std::vector<std::unique_ptr<tcollectionitem>> fitems;
  int fupdatecount = 0;
  bool fchangedinupdate = false;
};

// Item factory for a collection of items of class T (constructible from the
// collection).
template <class T>
std::unique_ptr<tcollectionitem> collectionitem(tcollection& collection) {
  return std::make_unique<T>(collection);
}
