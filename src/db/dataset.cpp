/*
 * Runs the life of a data set: opening and closing, its fields, and a sliding window of record
 * buffers. An open goes through internalopen and then openrecordwindow, which fills the window by
 * repeated getrecord calls; a descendant supplies both the cursor and getrecord. State changes go
 * out through dataevent to the registered data sources, unless controls are disabled. Closing
 * first announces the inactive state, then empties the window, releases the cursor and removes the
 * fields that the open created.
 */
#include "db/dataset.hpp"

#include <algorithm>
#include <exception>
#include <iterator>

#include "db/datasource.hpp"
#include "db/datalink.hpp"
#include "db/dberrors.hpp"
#include "db/fields.hpp"

namespace {
constexpr std::string_view statenames[] = {
    "dsInactive", "dsBrowse",    "dsEdit",      "dsInsert",       "dsSetKey",
    "dsCalcFields", "dsFilter",  "dsNewValue",  "dsOldValue",     "dsCurValue",
    "dsBlockRead", "dsInternalCalc", "dsOpening",
};

void runevent(const tmethod& event, TDataSet* sender) {
  if (event) event(sender);
}
}  // namespace

const enuminfo datasetstateinfo{"TDataSetState", statenames};

bool iseditingstate(TDataSetState state) {
  return state == dsEdit || state == dsInsert || state == dsSetKey;
}

namespace {
const propinfo datasetprops[] = {
    ordprop<&TDataSet::active, &TDataSet::setactive>("Active"),
    objprop<&TDataSet::fielddefsobject>("FieldDefs", TFieldDefs::classinfo_),
    objprop<&TDataSet::indexdefsobject>("IndexDefs", TIndexDefs::classinfo_),
    methodprop<&TDataSet::BeforeOpen>("BeforeOpen"),
    methodprop<&TDataSet::AfterOpen>("AfterOpen"),
    methodprop<&TDataSet::AfterScroll>("AfterScroll"),
    methodprop<&TDataSet::BeforeClose>("BeforeClose"),
    methodprop<&TDataSet::AfterClose>("AfterClose"),
};
}  // namespace

const classinfo TDataSet::classinfo_{"TDataSet", &tcomponent::classinfo_, datasetprops};
const classinfo tmdbdataset::classinfo_{"tmdbdataset", &TDataSet::classinfo_};

TDataSet::TDataSet(tcomponent* owner) : tcomponent(owner), ffields(std::make_unique<TFields>()) {}

TDataSet::~TDataSet() noexcept(false) {
  includestate(cs_destroying);
  // The descendant's part is already destroyed here, so virtual calls made by close reach this
  // class's versions. A descendant with a cursor to release must close in its own destructor.
  close();
  while (!fdatasources.empty()) fdatasources.back()->setdataset(nullptr);
  // Fields owned elsewhere must not point back at us; our own go now, while
  // the list they take themselves off still exists.
  destroyfields();
}

// ---- open and close ------------------------------------------------------------

void TDataSet::setactive(bool value) {
  frequestedactive = value;
  if (hasstate(cs_loading)) return;
  if (value) doopen();
  else close();
}

void TDataSet::loaded() {
  tcomponent::loaded();
  if (frequestedactive) doopen();
}

void TDataSet::doopen() {
  if (fstate != dsInactive) return;
  dobeforeopen();
  // Taken before internalopen can create fields: an empty list now means that the fields of this
  // open are temporary and closecursor destroys them. Fields set up beforehand survive the close.
  fdefaultfields = ffields->count() == 0;
  bool complete = false;
  std::exception_ptr failure;
  try {
    internalopen();
    // The line between two kinds of failure: before it the open is undone, after it the data set
    // stays open and the error is still rethrown at the end.
    complete = true;
    openrecordwindow();
  } catch (...) {
    failure = std::current_exception();
  }
  if (complete) {
    // Announced even after a failed read of the records: the cursor is open
    // and the rows read so far are there; whoever listens may close again.
    setstate(dsBrowse);
    doafteropen();
    if (!isempty()) doafterscroll();
  } else {
    fstate = dsInactive;
    closecursor();
  }
  if (failure) std::rethrow_exception(failure);
}

void TDataSet::close() {
  if (fstate == dsInactive) return;
  dobeforeclose();
  // Unless controls are disabled, listeners hear of the closing while buffers and fields still
  // exist, so a link can let go of them first.
  setstate(dsInactive);
  closecursor();
  doafterclose();
}

void TDataSet::closecursor() {
  clearbuffers();
  fbuffers.clear();
  internalclose();
  if (fdefaultfields) destroyfields();
}

void TDataSet::dobeforeopen() { runevent(BeforeOpen, this); }
void TDataSet::doafteropen() { runevent(AfterOpen, this); }
void TDataSet::doafterscroll() { runevent(AfterScroll, this); }
void TDataSet::dobeforeclose() { runevent(BeforeClose, this); }
void TDataSet::doafterclose() { runevent(AfterClose, this); }

// ---- state and data events -----------------------------------------------------

void TDataSet::setstate(TDataSetState value) {
  if (value == fstate) return;
  fstate = value;
  dataevent(deUpdateState, 0);
}

void TDataSet::dataevent(TDataEvent event, intptr_t info) {
  if (fdisablecount > 0) {
    // State events during a disabled stretch collapse into one pending flag; other events are
    // dropped and not sent later.
    if (event == deUpdateState) fpendingstateevent = true;
    return;
  }
  // By index: a receiver may register or unregister data sources.
  for (size_t i = 0; i < fdatasources.size(); ++i) fdatasources[i]->dataevent(event, info);
}

void TDataSet::enablecontrols() {
  if (fdisablecount == 0) return;
  if (--fdisablecount == 0 && fpendingstateevent) {
    // Cleared before sending, so a state event held back during the delivery sets it afresh
    // instead of being wiped.
    fpendingstateevent = false;
    dataevent(deUpdateState, 0);
  }
}

void TDataSet::registerdatasource(TDatasource* source) {
  if (std::find(fdatasources.begin(), fdatasources.end(), source) == fdatasources.end())
    fdatasources.push_back(source);
}

void TDataSet::unregisterdatasource(TDatasource* source) {
  auto it = std::find(fdatasources.begin(), fdatasources.end(), source);
  if (it != fdatasources.end()) fdatasources.erase(it);
}

// ---- fields --------------------------------------------------------------------

void TDataSet::addfield(TField* field) { ffields->flist.push_back(field); }

void TDataSet::removefield(TField* field) {
  auto& list = ffields->flist;
  // Fields go the newest first, so look from the end.
  auto it = std::find(list.rbegin(), list.rend(), field);
  // A reverse iterator's base lies one element past the one it names, so the iterator is stepped
  // on first. For the last of three fields, base is the end and the stepped base is index 2, the
  // field itself.
  if (it != list.rend()) list.erase(std::next(it).base());
}

TField* TDataSet::findfield(std::string_view name) const { return ffields->findfield(name); }

TField& TDataSet::fieldbyname(std::string_view name) const {
  TField* f = findfield(name);
  if (!f) DatabaseErrorFmt("Field not found : \"%s\"", {name}, this);
  return *f;
}

// Appends to the list without clearing it. "ID; Name;" gives ID and Name: blanks are trimmed and
// empty parts skipped. An unknown name raises through fieldbyname, with the earlier fields already
// in the list.
void TDataSet::getfieldlist(std::vector<TField*>& list, std::string_view names) const {
  size_t pos = 0;
  while (pos < names.size()) {
    size_t end = names.find(';', pos);
    if (end == std::string_view::npos) end = names.size();
    std::string_view name = names.substr(pos, end - pos);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) list.push_back(&fieldbyname(name));
    pos = end + 1;
  }
}

const classinfo& TDataSet::fieldclass(TFieldType type) const { return defaultfieldclass(type); }

void TDataSet::createfields() {
  ffields->flist.reserve(ffields->flist.size() + static_cast<size_t>(ffielddefs.count()));
  reservecomponents(static_cast<size_t>(ffielddefs.count()));
  for (int i = 0; i < ffielddefs.count(); ++i) {
    const TFieldDef& def = ffielddefs.items(i);
    const classinfo& cls = fieldclass(def.DataType);
    if (!cls.construct)
      DatabaseErrorFmt("Unknown field type : %s", {def.Name}, this);
    auto* field = static_cast<TField*>(cls.construct(this));
    field->setfieldname(def.Name);
    field->setsize(def.Size);
    field->setfieldno(def.FieldNo);
    field->setrequired(def.Required);
    if (def.DataType == ftBCD && def.Precision >= 0)
      if (auto* bcd = dynamic_cast<TBCDField*>(field)) bcd->setprecision(def.Precision);
    field->setdataset(this);
  }
}

void TDataSet::destroyfields() {
  // The loop ends because deleting or unlinking a field takes it off this list; the back is read
  // afresh since the list shrinks under it.
  while (!ffields->flist.empty()) {
    TField* f = ffields->flist.back();
    if (f->owner() == this) delete f;
    else f->setdataset(nullptr);
  }
}

// ---- record window -------------------------------------------------------------

int TDataSet::wantedbuffercount() const {
  int wanted = defaultbuffercount;
  for (TDatasource* source : fdatasources)
    for (TDatalink* link : source->links()) wanted = std::max(wanted, link->buffercount());
  return wanted;
}

void TDataSet::setbuflistsize(int count) {
  // At least one slot, as getnextrecord shifts the window and writes into it without checking for
  // an empty one.
  fbuffers.assign(static_cast<size_t>(std::max(count, 1)), trecordbuffer{});
  fbuffercount = 0;
  factiverecord = 0;
}

void TDataSet::clearbuffers() {
  std::fill(fbuffers.begin(), fbuffers.end(), trecordbuffer{});
  fbuffercount = 0;
  factiverecord = 0;
  fbof = true;
  feof = true;
}

void TDataSet::openrecordwindow() {
  setbuflistsize(wantedbuffercount());
  fbof = true;
  feof = false;
  internalfirst();
  if (getnextrecords() == 0) feof = true;
}

TGetResult TDataSet::getrecord(trecordbuffer&, TGetMode) { return grEOF; }

bool TDataSet::getnextrecord() {
  if (fbuffercount == static_cast<int>(fbuffers.size())) {
    // The window is full: the oldest record leaves it.
    std::rotate(fbuffers.begin(), fbuffers.begin() + 1, fbuffers.end());
    // With three slots holding rows 1, 2, 3, the rotation gives 2, 3, 1 and the count drops to 2,
    // so row 4 goes into the slot of row 1. The active index drops by one as well to stay on the
    // same row; at index 0 it moves on to row 2.
    --fbuffercount;
    if (factiverecord > 0) --factiverecord;
  }
  trecordbuffer& buffer = fbuffers[static_cast<size_t>(fbuffercount)];
  if (getrecord(buffer, gmNext) != grOK) {
    buffer = {};
    return false;
  }
  ++fbuffercount;
  return true;
}

int TDataSet::getnextrecords() {
  int read = 0;
  while (fbuffercount < static_cast<int>(fbuffers.size()) && getnextrecord()) ++read;
  return read;
}

const trecordbuffer* TDataSet::activebuffer() const {
  if (!active() || fbuffercount == 0) return nullptr;
  return &fbuffers[static_cast<size_t>(factiverecord)];
}

std::string_view TDataSet::blobdata(int64_t) const { return {}; }

void TDataSet::first() {
  if (!active()) DatabaseError("Operation cannot be performed on an inactive dataset", this);
  // Keeps the window at its size but sets both end flags, which is why feof is reset before the
  // refill.
  clearbuffers();
  fbof = true;
  feof = false;
  internalfirst();
  if (getnextrecords() == 0) feof = true;
  // Runs even when no row was found, unlike in doopen, where an empty data set gets no
  // AfterScroll.
  doafterscroll();
}

void TDataSet::next() {
  if (!active()) DatabaseError("Operation cannot be performed on an inactive dataset", this);
  if (feof) return;
  if (factiverecord < fbuffercount - 1) {
    ++factiverecord;
  } else if (getnextrecord()) {
    // The index comes from the new count, since the read may have shifted the window.
    factiverecord = fbuffercount - 1;
  } else {
    feof = true;
    return;
  }
  fbof = false;
  doafterscroll();
}
