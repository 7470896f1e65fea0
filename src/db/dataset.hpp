#pragma once
// The data set: a component with a state (inactive, browse, ...), a cursor
// opened and closed through virtual hooks, fields, field and index
// definitions, a window of record buffers, and the data sources that hear of
// every change, in order of registration. Everything runs synchronously: a
// state change has reached every data source and link before the operation
// that changed the state goes on.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "classes/component.hpp"
#include "db/fielddefs.hpp"
#include "db/indexdefs.hpp"

class TDatasource;
class TField;
class TFields;

enum TDataSetState : uint8_t {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
  dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening,
};
extern const enuminfo datasetstateinfo;

// Whether a data set in that state is editing a record.
bool iseditingstate(TDataSetState state);

enum TDataEvent : uint8_t {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
  deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange,
};

enum TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : uint8_t { grOK, grBOF, grEOF, grError };

// One buffer of the record window: which record it shows and where that
// record's data lies.
struct trecordbuffer {
  const std::byte* data = nullptr;
  int64_t bookmark = -1;
};

class TDataSet : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  static constexpr int defaultbuffercount = 10;

  explicit TDataSet(tcomponent* owner);
  // A descendant that overrides the cursor hooks must close the data set in
  // its own destructor: by the time this one runs, the hooks are gone.
  ~TDataSet() noexcept(false) override;

  TDataSetState state() const { return fstate; }
  bool active() const { return fstate != dsInactive && fstate != dsOpening; }
  // Records the request; while the component is loading that is all, the
  // request is applied when loading ends.
  void setactive(bool value);
  // The value last given to setactive.
  bool requestedactive() const { return frequestedactive; }
  void open() { setactive(true); }
  // Closes the data set without touching the recorded request.
  void close();

  // The definitions are the data set's own sub-objects, filled by the loader
  // or by a cursor.
  TFieldDefs& fielddefs() const { return ffielddefs; }
  TIndexDefs& indexdefs() const { return findexdefs; }
  // The same, as the class information reaches them.
  TFieldDefs* fielddefsobject() const { return &ffielddefs; }
  TIndexDefs* indexdefsobject() const { return &findexdefs; }
  const TFields& fields() const { return *ffields; }
  TField* findfield(std::string_view name) const;
  // As findfield, failing when there is no such field.
  TField& fieldbyname(std::string_view name) const;
  // The fields named in names (separated by ";"), in that order; fails on a
  // name without a field. An empty text gives an empty list.
  void getfieldlist(std::vector<TField*>& list, std::string_view names) const;

  // Whether the fields were created from the field definitions by the last
  // open (none were defined before it) and so go with the close.
  bool defaultfields() const { return fdefaultfields; }
  // One field per field definition, in definition order.
  void createfields();
  void destroyfields();

  // Navigation through the record window.
  void first();
  void next();
  bool bof() const { return fbof; }
  bool eof() const { return feof; }
  bool isempty() const { return fbof && feof; }
  virtual int64_t recordcount() const { return 0; }

  // While controls are disabled no data event reaches the data sources; a
  // state change made meanwhile is announced when they are enabled again.
  void disablecontrols() { ++fdisablecount; }
  void enablecontrols();
  bool controlsdisabled() const { return fdisablecount > 0; }

  // Whether the data set is in the middle of a refresh of its own rows.
  bool refreshing() const { return frefreshing; }

  int datasourcecount() const { return static_cast<int>(fdatasources.size()); }
  TDatasource* datasources(int index) const { return fdatasources.at(static_cast<size_t>(index)); }

  // The current record, or null when the window is empty.
  const trecordbuffer* activebuffer() const;
  // The bytes of a memo or blob value held under that key.
  virtual std::string_view blobdata(int64_t key) const;

  // Events; the sender is the data set.
  tmethod BeforeOpen, AfterOpen, AfterScroll, BeforeClose, AfterClose;

  void loaded() override;

 protected:
  // The cursor open: from its successful return the open counts as complete.
  virtual void internalopen() {}
  // Sets up the record window and reads the first records into it. A failure
  // here comes after the open is complete.
  virtual void openrecordwindow();
  // Releases what internalopen built (also after it failed part-way).
  virtual void internalclose() {}
  // Positions the cursor before the first record.
  virtual void internalfirst() {}
  // Reads the cursor's next (or current) record into buffer.
  virtual TGetResult getrecord(trecordbuffer& buffer, TGetMode mode);
  // The class of the fields created for a definition of that type.
  virtual const classinfo& fieldclass(TFieldType type) const;

  virtual void dobeforeopen();
  virtual void doafteropen();
  virtual void doafterscroll();
  virtual void dobeforeclose();
  virtual void doafterclose();

  void setstate(TDataSetState value);
  // Passes the event to every data source, in order of registration.
  void dataevent(TDataEvent event, intptr_t info);
  void setrefreshing(bool value) { frefreshing = value; }
  // Record buffers the data links of the data sources ask for, at least 10.
  int wantedbuffercount() const;
  void setbuflistsize(int count);
  void clearbuffers();
  // Fills the window from the cursor; returns the number of records read.
  int getnextrecords();

 private:
  friend class TDatasource;
  friend class TField;
  void registerdatasource(TDatasource* source);
  void unregisterdatasource(TDatasource* source);
  void addfield(TField* field);
  void removefield(TField* field);

  void doopen();
  void closecursor();
  bool getnextrecord();

  TDataSetState fstate = dsInactive;
  bool frequestedactive = false;
  bool fdefaultfields = false;
  bool frefreshing = false;
  bool fpendingstateevent = false;
  int fdisablecount = 0;
  // Parts of the data set, not objects of their own: a query made for one
  // open (the index information, the write-back statements) costs no heap
  // object for them. Mutable, as the accessors that hand them out are const.
  mutable TFieldDefs ffielddefs;
  mutable TIndexDefs findexdefs;
  std::unique_ptr<TFields> ffields;
  std::vector<TDatasource*> fdatasources;
  std::vector<trecordbuffer> fbuffers;
  int fbuffercount = 0;  // buffers that hold a record
  int factiverecord = 0;
  bool fbof = true;
  bool feof = true;
};

// The toolkit's data-set base, between the component library's data set and
// the toolkit's buffered one.
class tmdbdataset : public TDataSet {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TDataSet::TDataSet;
};
