#pragma once
// What a statement and a transaction are to the SQL connection: the kind of a
// statement, the per-statement record a connection keeps for a query, and the
// per-transaction handle. Each connection kind derives its own.
#include <cstdint>

// Decided by the statement's first word.
enum TStatementType {
  stNone,
  stSelect,
  stInsert,
  stUpdate,
  stDelete,
  stDDL,
  stGetSegment,
  stPutSegment,
  stExecProcedure,
  stStartTrans,
  stCommit,
  stRollback,
  stSelectForUpd,
};

// The state of one server statement of a query, from its first preparation to
// the query's close.
class TSQLCursor {
 public:
  TSQLCursor() = default;
  TSQLCursor(const TSQLCursor&) = delete;
  TSQLCursor& operator=(const TSQLCursor&) = delete;
  virtual ~TSQLCursor() = default;

  TStatementType fstatementtype = stNone;
  bool fprepared = false;
  bool finitfielddefs = false;  // field definitions are to be read after the run
  bool fselectable = false;     // the statement gives rows
  int32_t frowsaffected = -1;
  int32_t frowsreturned = -1;
};

// A transaction's hold on a client connection.
class TSQLHandle {
 public:
  TSQLHandle() = default;
  TSQLHandle(const TSQLHandle&) = delete;
  TSQLHandle& operator=(const TSQLHandle&) = delete;
  virtual ~TSQLHandle() = default;
};
