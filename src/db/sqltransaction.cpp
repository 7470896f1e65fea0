/*
 * Keeps a transaction's active flag, its link to one database and the data sets that run in it,
 * and turns starts and ends into calls on the SQL connection. The base class does the bookkeeping,
 * while the derived class supplies starttransaction(), endtransaction() and closetransaction(). An
 * ordinary commit or rollback fires its before event, closes the data sets, calls the connection,
 * clears the flag and fires the after event. The retaining forms leave both the data sets and the
 * flag alone. The connection is looked up through the database link, so work that needs it has to
 * come before the link is cut.
 */
#include "db/sqltransaction.hpp"

#include <algorithm>
#include <exception>

#include "db/connection.hpp"
#include "db/dberrors.hpp"
#include "db/sqlconnection.hpp"

namespace {
// Indexed by the enum's value, so the order must follow TCommitRollbackAction; caCommit is 1 and
// finds the second name.
constexpr std::string_view actionnames[] = {"caNone", "caCommit", "caCommitRetaining",
                                            "caRollback", "caRollbackRetaining"};
// One name for each bit, lowest first: tao_refreshdatasets is 1 << 2 and so stands at index 2.
constexpr std::string_view transactionoptionnames[] = {"tao_fake", "tao_catcherror",
                                                       "tao_refreshdatasets"};
}  // namespace
const enuminfo TCommitRollbackAction_info{"TCommitRollbackAction", actionnames};
const enuminfo transactionoption_info{"transactionoptionty", transactionoptionnames};

const classinfo tdbtransaction::classinfo_{"TDBTransaction", &tcomponent::classinfo_};

tdbtransaction::tdbtransaction(tcomponent* owner) : tcomponent(owner) {}

tdbtransaction::~tdbtransaction() noexcept(false) {
  // Each data set is taken off the list before it is told, so a call back to unregisterdataset()
  // finds nothing to erase and the loop still ends.
  while (!fdatasets.empty()) {
    idbdataset* ds = fdatasets.back();
    fdatasets.pop_back();
    ds->transactiondetached();
  }
  if (fdatabase) {
    fdatabase->unregistertransaction(this);
    fdatabase = nullptr;
  }
}

void tdbtransaction::setActive(bool value) {
  // The wish is recorded before the loading check, because loaded() reads it to carry out a start
  // that was asked for too early.
  factivewish = value;
  if (!floadedmarker && hasstate(cs_loading)) return;
  if (value && !factive) starttransaction();
  else if (!value && factive) endtransaction();
}

void tdbtransaction::loaded() {
  tcomponent::loaded();
  // Set before setActive(), which then gets past its loading check even if cs_loading is still
  // set.
  floadedmarker = true;
  if (factivewish) setActive(true);
}

void tdbtransaction::checkinactive() const {
  if (factive) DatabaseError("Operation cannot be performed on an active transaction", this);
}

void tdbtransaction::setDatabase(tdatabase* value) {
  if (value == fdatabase) return;
  // detach() raises on an active transaction before it changes anything, so a refused switch keeps
  // the old link. Passing null only detaches.
  if (fdatabase) detach();
  if (value) {
    fdatabase = value;
    value->registertransaction(this);
    freenotification(value);
  }
}

void tdbtransaction::detach() {
  checkinactive();
  // Must run while fdatabase is still set: the SQL transaction's override finds its connection
  // through Database() and would do nothing after the link is cleared.
  closetransaction();
  tdatabase* db = fdatabase;
  fdatabase = nullptr;
  db->unregistertransaction(this);
  removefreenotification(db);
}

// Does not call unregistertransaction(), as the caller sees to the connection's side. The active
// flag is dropped without a rollback.
void tdbtransaction::databasedetached() {
  if (fdatabase) removefreenotification(fdatabase);
  fdatabase = nullptr;
  factive = false;
}

void tdbtransaction::notification(tcomponent* component, operation op) {
  tcomponent::notification(component, op);
  // The database is going away, so the link is only forgotten and no call is made on it.
  if (op == operation::remove && fdatabase && component == fdatabase) {
    fdatabase = nullptr;
    factive = false;
  }
}

void tdbtransaction::registerdataset(idbdataset* dataset) {
  // Null and duplicates are ignored, so one unregisterdataset() is enough to remove a data set.
  if (dataset && std::find(fdatasets.begin(), fdatasets.end(), dataset) == fdatasets.end())
    fdatasets.push_back(dataset);
}

void tdbtransaction::unregisterdataset(idbdataset* dataset) {
  auto it = std::find(fdatasets.begin(), fdatasets.end(), dataset);
  if (it != fdatasets.end()) fdatasets.erase(it);
}

void tdbtransaction::closedatasets() {
  // Closing a data set may change fdatasets, so the walk uses a copy and looks each entry up in
  // the live list first. With A, B and C attached, C is closed first; if that also unregisters B,
  // B is skipped and A follows.
  std::vector<idbdataset*> copy = fdatasets;
  for (size_t i = copy.size(); i-- > 0;)
    if (std::find(fdatasets.begin(), fdatasets.end(), copy[i]) != fdatasets.end())
      copy[i]->closedbdataset();
}

// ---- SQL transaction ----------------------------------------------------------

const classinfo tsqltransaction::classinfo_{"TSQLTransaction", &tdbtransaction::classinfo_};

tsqltransaction::tsqltransaction(tcomponent* owner) : tdbtransaction(owner) {}

tsqltransaction::~tsqltransaction() noexcept(false) {
  // Events are not called from here on, and whatever Action says, an open
  // transaction is rolled back: destruction never commits.
  includestate(cs_destroying);
  std::exception_ptr failure;
  try {
    rollback();
  } catch (...) {
    failure = std::current_exception();
  }
  // The rollback marked the transaction inactive even if it failed; cut the
  // links before the failure leaves, so that the connection is not left
  // holding a destroyed transaction.
  if (Database()) {
    // Called here and not left to the base destructor, where the virtual call would reach the
    // empty base version. It also needs the handle, which is released further down.
    closetransaction();
    Database()->unregistertransaction(this);
    databasedetached();
  }
  fhandle.reset();
  if (failure) std::rethrow_exception(failure);
}

// Null when no database is set or when it is not an SQL connection; callers test for both at once.
tsqlconnection* tsqltransaction::sqlconnection() const {
  return dynamic_cast<tsqlconnection*>(Database());
}

void tsqltransaction::callevent(const tmethod& event) {
  if (event && !hasstate(cs_loading | cs_destroying)) event(this);
}

void tsqltransaction::starttransaction() {
  if (Active()) DatabaseError("Transaction already active");
  tsqlconnection* db = sqlconnection();
  if (!db) DatabaseError("Database not assigned!");
  // Detects a start nested in the event or in open(). If this call counts 1 and the connect starts
  // the same transaction, the counter stands at 2 afterwards and this outer call returns without
  // starting it again.
  const int count = ++fstartcount;
  callevent(onbeforestart);
  if (!db->Connected()) db->open();
  // A nested start during the connect has done the work, or the connect was
  // aborted quietly.
  if (fstartcount != count || !db->Connected()) return;
  // The handle is kept after the transaction ends and used again by later starts.
  if (!fhandle) fhandle = db->allocatetransactionhandle();
  // With tao_fake the flag is set without asking the connection. If startdbtransaction() returns
  // false the transaction stays inactive, yet onafterstart is still called.
  if ((foptions & tao_fake) || db->startdbtransaction(*fhandle, fparams)) setactiveflag(true);
  callevent(onafterstart);
}

void tsqltransaction::endtransaction() {
  // caNone ends the transaction like caRollback, so work is committed only when Action asks for
  // it.
  switch (faction) {
    case caNone:
    case caRollback:
      rollback();
      break;
    case caCommit:
      commit();
      break;
    case caCommitRetaining:
      commitretaining();
      break;
    case caRollbackRetaining:
      rollbackretaining();
      break;
  }
}

void tsqltransaction::rollback() {
  if (!Active()) return;
  callevent(onbeforerollback);
  // The data sets are closed while the transaction is still active, before the connection ends it.
  closedatasets();
  tsqlconnection* db = sqlconnection();
  try {
    if (!(foptions & tao_fake) && db && fhandle) db->rollback(*fhandle);
  } catch (...) {
    // A failed rollback on the connection still counts as the end: the flag is cleared and the
    // after event fires before the error goes on to the caller.
    setactiveflag(false);
    callevent(onafterrollback);
    throw;
  }
  setactiveflag(false);
  callevent(onafterrollback);
}

void tsqltransaction::commit() {
  if (!Active()) return;
  callevent(onbeforecommit);
  closedatasets();
  tsqlconnection* db = sqlconnection();
  // Unlike in rollback(), an error here leaves the flag set and skips onaftercommit, so rollback()
  // still acts on the transaction. The data sets are closed by then.
  if (!(foptions & tao_fake) && db && fhandle) db->commit(*fhandle);
  setactiveflag(false);
  callevent(onaftercommit);
}

// The transaction goes on afterwards: data sets stay open and Active() remains true. It shares its
// events with commit().
void tsqltransaction::commitretaining() {
  if (!Active()) return;
  callevent(onbeforecommit);
  tsqlconnection* db = sqlconnection();
  if (!(foptions & tao_fake) && db && fhandle) db->commitretaining(*fhandle);
  callevent(onaftercommit);
}

void tsqltransaction::rollbackretaining() {
  if (!Active()) return;
  callevent(onbeforerollback);
  tsqlconnection* db = sqlconnection();
  if (!(foptions & tao_fake) && db && fhandle) db->rollbackretaining(*fhandle);
  callevent(onafterrollback);
}

void tsqltransaction::closetransaction() {
  tsqlconnection* db = sqlconnection();
  // Only the connection's side is finalized; the handle object itself stays with the transaction.
  if (db && fhandle) db->finalizetransaction(*fhandle);
}

// ---- the component ---------------------------------------------------------------

namespace {
// The properties reachable by name. Active may come before Database, since setActive() only
// records the wish while loading.
const propinfo sqltransactionprops[] = {
    ordprop<&tdbtransaction::Active, &tdbtransaction::setActive>("Active"),
    objprop<&tdbtransaction::Database, &tdbtransaction::setDatabase>("Database",
                                                                      tdatabase::classinfo_),
    ordprop<&tsqltransaction::Action, &tsqltransaction::setAction>("Action",
                                                                   &TCommitRollbackAction_info),
    setprop<&tsqltransaction::options, &tsqltransaction::setoptions>("options",
                                                                     transactionoption_info),
};
}  // namespace

const classinfo tmsesqltransaction::classinfo_{"tmsesqltransaction",
                                               &tsqltransaction::classinfo_,
                                               sqltransactionprops,
                                               {},
                                               {},
                                               {},
                                               &constructcomponent<tmsesqltransaction>};
