#pragma once
// Data links: what a control or a detail data set registers with a data
// source to hear of its data set's changes. A link is active while its data
// source's data set is open, and editing while that data set edits a record.
#include <string>
#include <string_view>
#include <vector>

#include "classes/persistent.hpp"
#include "db/dataset.hpp"

class TDatasource;
class TField;
class TParams;

class TDatalink : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  TDatalink() = default;
  ~TDatalink() noexcept(false) override;

  TDatasource* datasource() const { return fdatasource; }
  // Registers with the new data source and takes over its state at once.
  void setdatasource(TDatasource* value);
  // The data source's data set, if any.
  TDataSet* dataset() const;

  bool active() const { return factive; }
  bool editing() const { return fediting; }
  bool readonly() const { return freadonly; }
  void setreadonly(bool value);
  // Visual links (controls) hear of each change after the non-visual ones.
  bool visualcontrol() const { return fvisualcontrol; }
  void setvisualcontrol(bool value) { fvisualcontrol = value; }
  // Records the link wants in the data set's record window.
  int buffercount() const { return fbuffercount; }
  void setbuffercount(int value) { fbuffercount = value; }

 protected:
  virtual void activechanged() {}
  virtual void editingchanged() {}
  virtual void dataevent(TDataEvent event, intptr_t info);

 private:
  friend class TDatasource;
  void updatestate();

  TDatasource* fdatasource = nullptr;
  bool factive = false;
  bool fediting = false;
  bool freadonly = false;
  bool fvisualcontrol = false;
  int fbuffercount = 1;
};

// A link that serves a detail data set.
class TDetailDataLink : public TDatalink {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  virtual TDataSet* detaildataset() const { return nullptr; }
};

// The link of a detail data set to its master: on activation it looks up the
// master fields by name and either follows the master or disables the detail.
class TMasterDataLink : public TDetailDataLink {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // The detail owns the link and outlives it.
  explicit TMasterDataLink(TDataSet* detail) : fdetail(detail) {}

  TDataSet* detaildataset() const override { return fdetail; }
  // The names of the master fields, separated by ";".
  const std::string& fieldnames() const { return ffieldnames; }
  void setfieldnames(std::string_view value);
  // The master fields found at the last activation.
  const std::vector<TField*>& fields() const { return ffields; }

  // Sender: the link.
  tmethod OnMasterChange, OnMasterDisable;

 protected:
  void activechanged() override;
  virtual void domasterchange();
  virtual void domasterdisable();

 private:
  TDataSet* fdetail;
  std::string ffieldnames;
  std::vector<TField*> ffields;
};

// A master link whose field names are the detail's parameter names: the
// detail takes its parameter values from the master's current record.
class TMasterParamsDataLink : public TMasterDataLink {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  using TMasterDataLink::TMasterDataLink;

  TParams* params() const { return fparams; }
  // The detail's parameter list (it stays the detail's); rebuilds the names.
  void setparams(TParams* value);
  // The master field names from the parameters that take their value from
  // the master.
  void refreshparamnames();

 protected:
  void domasterchange() override;
  void domasterdisable() override;

 private:
  TParams* fparams = nullptr;
};
