#pragma once
// Data sources: the point where data links meet a data set. A data source
// keeps its own copy of its data set's state and passes every data event on
// to its links, the non-visual ones first.
#include <span>
#include <vector>

#include "classes/component.hpp"
#include "db/dataset.hpp"

class TDatalink;
class TField;

// OnDataChange: the field whose value changed, or null for the whole record.
struct tdatachangeevent {
  void (*code)(tobject* self, tobject* sender, TField* field) = nullptr;
  tobject* data = nullptr;
  explicit operator bool() const { return code != nullptr; }
  void operator()(tobject* sender, TField* field) const { code(data, sender, field); }
};

class TDatasource : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit TDatasource(tcomponent* owner);
  ~TDatasource() noexcept(false) override;

  TDataSet* dataset() const { return fdataset; }
  // Registers with the new data set (which may be the very data set whose
  // links this source serves) and takes over its state.
  void setdataset(TDataSet* value);
  // Stored and kept; the passing-on of events does not depend on it.
  bool enabled() const { return fenabled; }
  void setenabled(bool value) { fenabled = value; }
  // The data set's state as last announced; inactive without a data set.
  TDataSetState state() const { return fstate; }

  std::span<TDatalink* const> links() const { return flinks; }

  tmethod OnStateChange;
  tdatachangeevent OnDataChange;

  void notification(tcomponent* component, operation op) override;

 private:
  friend class TDataSet;
  friend class TDatalink;
  void dataevent(TDataEvent event, intptr_t info);
  void distributeevent(TDataEvent event, intptr_t info);
  void registerlink(TDatalink* link);
  void unregisterlink(TDatalink* link);

  TDataSet* fdataset = nullptr;
  bool fenabled = true;
  TDataSetState fstate = dsInactive;
  std::vector<TDatalink*> flinks;
};

// The toolkit's data source.
class tmsedatasource : public TDatasource {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TDatasource::TDatasource;
};
