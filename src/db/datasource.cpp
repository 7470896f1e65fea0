/*
 * Connects a data set with a list of data links and two event handlers. setdataset registers the
 * source with the data set, whose events then arrive in dataevent. That method refreshes the
 * source's own copy of the state, hands the event to the links and only then calls OnStateChange
 * and OnDataChange, so a handler finds the links already informed. A state event that brings no
 * new state ends before anyone hears of it.
 */
#include "db/datasource.hpp"

#include <algorithm>

#include "db/datalink.hpp"

namespace {
const propinfo datasourceprops[] = {
    objprop<&TDatasource::dataset, &TDatasource::setdataset>("DataSet", TDataSet::classinfo_),
    ordprop<&TDatasource::enabled, &TDatasource::setenabled>("Enabled"),
    methodprop<&TDatasource::OnStateChange>("OnStateChange"),
};
}  // namespace

const classinfo TDatasource::classinfo_{"TDatasource", &tcomponent::classinfo_, datasourceprops,
                                        {}, {}, {}, &constructcomponent<TDatasource>};
const classinfo tmsedatasource::classinfo_{"tmsedatasource", &TDatasource::classinfo_, {}, {},
                                           {}, {}, &constructcomponent<tmsedatasource>};

TDatasource::TDatasource(tcomponent* owner) : tcomponent(owner) {}

TDatasource::~TDatasource() noexcept(false) {
  // Set first, because the detaching below still sends a state event: the links hear of it, but
  // dataevent stops before the handlers.
  includestate(cs_destroying);
  OnStateChange = {};
  OnDataChange = {};
  setdataset(nullptr);
  while (!flinks.empty()) flinks.back()->setdatasource(nullptr);
}

void TDatasource::setdataset(TDataSet* value) {
  if (value == fdataset) return;
  if (fdataset) {
    fdataset->unregisterdatasource(this);
    removefreenotification(fdataset);
  }
  fdataset = value;
  if (fdataset) {
    fdataset->registerdatasource(this);
    freenotification(fdataset);
  }
  // Comes after the registration, so that the state copied is the new data set's, or inactive when
  // there is none.
  dataevent(deUpdateState, 0);
}

void TDatasource::notification(tcomponent* component, operation op) {
  tcomponent::notification(component, op);
  if (op == operation::remove && component == fdataset) setdataset(nullptr);
}

void TDatasource::dataevent(TDataEvent event, intptr_t info) {
  bool needdatachange = true;
  if (event == deUpdateState) {
    // Judged by the state before the change: inactive to browse also calls OnDataChange, browse to
    // edit calls OnStateChange alone.
    needdatachange = fstate == dsInactive;
    const TDataSetState last = fstate;
    fstate = fdataset ? fdataset->state() : dsInactive;
    if (fstate == last) return;
  }
  distributeevent(event, info);
  if (hasstate(cs_destroying)) return;
  if (event == deUpdateState && OnStateChange) OnStateChange(this);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
    case deUpdateState:
      if (needdatachange && OnDataChange) OnDataChange(this, nullptr);
      break;
    default:
      break;
  }
}

void TDatasource::distributeevent(TDataEvent event, intptr_t info) {
  // Non-visual links (master links, lookups) must settle before any control
  // shows the data. By index: a link may take itself off while it reacts.
  for (bool visual : {false, true})
    for (size_t i = 0; i < flinks.size(); ++i)
      if (flinks[i]->visualcontrol() == visual) flinks[i]->dataevent(event, info);
}

void TDatasource::registerlink(TDatalink* link) {
  // A link registered twice is kept once, so it does not get the same event twice.
  if (std::find(flinks.begin(), flinks.end(), link) == flinks.end()) flinks.push_back(link);
}

void TDatasource::unregisterlink(TDatalink* link) {
  auto it = std::find(flinks.begin(), flinks.end(), link);
  if (it != flinks.end()) flinks.erase(it);
}
