/*
 * Keeps a link's active and editing flags in step with its data source and runs a hook when one of
 * them changes. A master link builds on the activation hook: it looks up its master fields and
 * then tells an open detail either to follow or to stop. The parameter variant derives those field
 * names from the detail's parameters, and follows by copying the master's values and reopening the
 * detail.
 */
#include "db/datalink.hpp"

#include "db/datasource.hpp"
#include "db/fields.hpp"
#include "db/params.hpp"

const classinfo TDatalink::classinfo_{"TDatalink", &tpersistent::classinfo_};
const classinfo TDetailDataLink::classinfo_{"TDetailDataLink", &TDatalink::classinfo_};
const classinfo TMasterDataLink::classinfo_{"TMasterDataLink", &TDetailDataLink::classinfo_};
const classinfo TMasterParamsDataLink::classinfo_{"TMasterParamsDataLink",
                                                  &TMasterDataLink::classinfo_};

// ---- TDatalink -----------------------------------------------------------------

TDatalink::~TDatalink() noexcept(false) {
  // Going away is no deactivation: nothing of a descendant may run now.
  factive = false;
  fediting = false;
  if (fdatasource) fdatasource->unregisterlink(this);
  fdatasource = nullptr;
}

TDataSet* TDatalink::dataset() const { return fdatasource ? fdatasource->dataset() : nullptr; }

void TDatalink::setdatasource(TDatasource* value) {
  if (value == fdatasource) return;
  if (fdatasource) fdatasource->unregisterlink(this);
  fdatasource = value;
  if (fdatasource) fdatasource->registerlink(this);
  updatestate();
}

void TDatalink::setreadonly(bool value) {
  if (value == freadonly) return;
  freadonly = value;
  updatestate();
}

void TDatalink::dataevent(TDataEvent event, intptr_t) {
  if (event == deUpdateState) updatestate();
}

void TDatalink::updatestate() {
  const bool nowactive = fdatasource && fdatasource->state() != dsInactive;
  if (nowactive != factive) {
    // The flag is stored before the hook runs, so the hook sees the new value through active() and
    // a nested updatestate finds no difference to report.
    factive = nowactive;
    activechanged();
  }
  // Read the state again: the activation may have changed it.
  const bool nowediting = fdatasource && iseditingstate(fdatasource->state()) && !freadonly;
  if (nowediting != fediting) {
    fediting = nowediting;
    editingchanged();
  }
}

// ---- TMasterDataLink -----------------------------------------------------------

void TMasterDataLink::setfieldnames(std::string_view value) {
  if (value == ffieldnames) return;
  ffieldnames = value;
  activechanged();
}

void TMasterDataLink::activechanged() {
  ffields.clear();
  if (active()) {
    try {
      dataset()->getfieldlist(ffields, ffieldnames);
    } catch (...) {
      // getfieldlist appends as it goes: for "A;B" with B missing, A is already in the list when
      // the error comes. Emptying it keeps a half-found set from being taken for a match.
      ffields.clear();
      throw;
    }
  }
  if (fdetail && fdetail->active() && !fdetail->hasstate(cs_destroying)) {
    if (active() && !ffields.empty()) domasterchange();
    else domasterdisable();
  }
}

void TMasterDataLink::domasterchange() {
  if (OnMasterChange) OnMasterChange(this);
}

void TMasterDataLink::domasterdisable() {
  if (OnMasterDisable) OnMasterDisable(this);
}

// ---- TMasterParamsDataLink -----------------------------------------------------

void TMasterParamsDataLink::setparams(TParams* value) {
  fparams = value;
  if (fparams) refreshparamnames();
}

void TMasterParamsDataLink::refreshparamnames() {
  std::string names;
  if (fparams) {
    TDataSet* master = dataset();
    for (int i = 0; i < fparams->count(); ++i) {
      const TParam& p = fparams->items(i);
      if (p.Bound) continue;
      // An open master shows which of them it can serve; a closed one is
      // taken at its word until it opens.
      if (master && master->active() && !master->findfield(p.Name)) continue;
      // With no master yet, A and C unbound and B bound, the result is "A;C", the form
      // getfieldlist splits.
      if (!names.empty()) names += ';';
      names += p.Name;
    }
  }
  setfieldnames(names);
}

void TMasterParamsDataLink::domasterchange() {
  TMasterDataLink::domasterchange();
  TDataSet* detail = detaildataset();
  if (fparams && detail && detail->active() && dataset()) {
    fparams->copyparamvaluesfromdataset(*dataset(), true);
    // The new values are in place before the reopen, and the close has to come first because
    // doopen does nothing on a data set that is not inactive.
    detail->close();
    detail->open();
  }
}

void TMasterParamsDataLink::domasterdisable() {
  // While the master refreshes, neither the handler nor the close below runs, so the detail keeps
  // its rows.
  if (TDataSet* master = dataset(); master && master->refreshing()) return;
  TMasterDataLink::domasterdisable();
  if (TDataSet* detail = detaildataset(); detail && detail->active()) detail->close();
}
