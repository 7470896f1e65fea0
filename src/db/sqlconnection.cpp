/*
 * Provides the parts of an SQL connection that need no client library: the link to a default
 * transaction, the conversion of client texts and a base version of each service. Base services
 * that must deliver a result or run something raise through one helper, while the remaining ones
 * do nothing, reset simple state or return an empty answer that the query can work with. A query
 * or transaction calls these virtual methods, so a connection kind replaces just the ones its
 * server supports. The word table at the end is the fallback for telling what kind a statement is.
 */
#include "db/sqlconnection.hpp"

#include "db/dberrors.hpp"
#include "db/sqltransaction.hpp"

const classinfo tsqlconnection::classinfo_{"TSQLConnection", &tdatabase::classinfo_};

tsqlconnection::tsqlconnection(tcomponent* owner) : tdatabase(owner) {}
tsqlconnection::~tsqlconnection() noexcept(false) = default;

// The refusal comes before any change, and setDatabase runs before the field is replaced, so an
// exception from either leaves the old default in place. A null value just drops the default.
void tsqlconnection::setTransaction(tsqltransaction* value) {
  if (value == ftransaction) return;
  if (ftransaction && ftransaction->Active())
    DatabaseError("Cannot assign transaction while old transaction active!");
  if (value) value->setDatabase(this);
  // The free notification moves along with the pointer, so that notification() can clear the field
  // when the present default is destroyed.
  if (ftransaction) ftransaction->removefreenotification(this);
  ftransaction = value;
  if (value) value->freenotification(this);
}

void tsqlconnection::notification(tcomponent* component, operation op) {
  tdatabase::notification(component, op);
  if (op == operation::remove && component == ftransaction) ftransaction = nullptr;
}

void tsqlconnection::unregistertransaction(tdbtransaction* transaction) {
  if (transaction && transaction == ftransaction) {
    // The default link is undone while the transaction still exists; the base class then does its
    // own part of the detaching.
    ftransaction->removefreenotification(this);
    ftransaction = nullptr;
  }
  tdatabase::unregistertransaction(transaction);
}

widetext tsqlconnection::clienttext(const char* text) const {
  if (!text) return {};
  return (fcontrolleroptions & dbo_utf8message) ? utf8towide(text) : systowide(text);
}

// A connection kind provides what its server supports; asking a kind for a
// service it lacks is a plain error, not a silent no-op.
namespace {
// Being noreturn lets the services below that have a result type end without a return statement.
[[noreturn]] void unsupported(const tcomponent* c, std::string_view what) {
  DatabaseErrorFmt("%s is not supported by this connection", {what}, c);
}
}  // namespace

std::unique_ptr<TSQLHandle> tsqlconnection::allocatetransactionhandle() {
  unsupported(this, "Transaction");
}
bool tsqlconnection::startdbtransaction(TSQLHandle&, const std::vector<std::string>&) {
  unsupported(this, "Starting a transaction");
}
bool tsqlconnection::commit(TSQLHandle&) { unsupported(this, "Commit"); }
bool tsqlconnection::rollback(TSQLHandle&) { unsupported(this, "Rollback"); }
void tsqlconnection::commitretaining(TSQLHandle&) { unsupported(this, "Commit retaining"); }
void tsqlconnection::rollbackretaining(TSQLHandle&) { unsupported(this, "Rollback retaining"); }
// Does not raise, because the base class binds no handle to a client connection and so has nothing
// to let go.
void tsqlconnection::finalizetransaction(TSQLHandle&) {}

std::unique_ptr<TSQLCursor> tsqlconnection::allocatecursorhandle(tobject*, std::string_view) {
  unsupported(this, "A statement");
}
// The caller's pointer is null on return. A kind whose record holds server resources has to
// release them before the record goes.
void tsqlconnection::deallocatecursorhandle(std::unique_ptr<TSQLCursor>& cursor) { cursor.reset(); }
void tsqlconnection::preparestatement(TSQLCursor&, tsqltransaction&, std::u16string_view,
                                      TParams*) {
  unsupported(this, "Preparing a statement");
}
// TSQLQuery tests this flag before it calls here, so clearing it prevents a second unprepare of
// the same record.
void tsqlconnection::unpreparestatement(TSQLCursor& cursor) { cursor.fprepared = false; }
void tsqlconnection::internalexecute(TSQLCursor&, tsqltransaction&, TParams*) {
  unsupported(this, "Running a statement");
}
void tsqlconnection::addfielddefs(TSQLCursor&, TFieldDefs&) {
  unsupported(this, "Reading field definitions");
}
bool tsqlconnection::fetch(TSQLCursor&) { unsupported(this, "Fetching rows"); }
bool tsqlconnection::loadfield(TSQLCursor&, TField&, void*) { unsupported(this, "Loading fields"); }
bool tsqlconnection::loadrows(TSQLCursor&, int64_t, const std::vector<TField*>&, trecordbuilder&) {
  unsupported(this, "Fetching rows");
}
void tsqlconnection::updateindexdefs(TIndexDefs&, const std::string&) {}
// With an empty name TSQLQuery leaves its auto-increment field null.
std::string tsqlconnection::getprimarykeyfield(const std::string&, TSQLCursor&) { return {}; }

TStatementType tsqlconnection::strtostatementtype(std::string_view word) const {
  return genericstatementtype(word);
}

// The first matching entry wins. A word outside the table, such as "with", and an empty word both
// give stNone.
TStatementType genericstatementtype(std::string_view word) {
  struct entry {
    std::string_view word;
    TStatementType type;
  };
  static constexpr entry table[] = {
      {"select", stSelect},   {"insert", stInsert},          {"update", stUpdate},
      {"delete", stDelete},   {"create", stDDL},             {"get", stGetSegment},
      {"put", stPutSegment},  {"execute", stExecProcedure},  {"start", stStartTrans},
      {"commit", stCommit},   {"rollback", stRollback},
  };
  for (const entry& e : table)
    if (sameiname(e.word, word)) return e.type;
  return stNone;
}
