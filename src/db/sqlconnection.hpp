#pragma once
// The SQL connection: a database connection that runs SQL transactions and the
// statements of SQL queries. The settings every SQL server needs live here; a
// connection kind overrides the services below for its client library. A
// service that a kind does not provide raises.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "db/sqlcursor.hpp"

class tsqltransaction;
class TFieldDefs;
class TIndexDefs;
class trecordbuilder;
class TParams;
class TField;

// Options of the connection's controller.
enum dbcontrolleroptionty : uint32_t {
  dbo_utf8 = 1u << 0,
  dbo_noutf8 = 1u << 1,
  dbo_utf8message = 1u << 2,  // client error texts are UTF-8
  dbo_bcdtofloatif = 1u << 3,
};

class tsqlconnection : public tdatabase {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tsqlconnection(tcomponent* owner);
  ~tsqlconnection() noexcept(false) override;

  // The default transaction; setting it makes its Database this connection.
  tsqltransaction* Transaction() const { return ftransaction; }
  void setTransaction(tsqltransaction* value);

  const std::string& HostName() const { return fhostname; }
  void setHostName(std::string_view value) { fhostname = value; }
  const std::string& UserName() const { return fusername; }
  void setUserName(std::string_view value) { fusername = value; }
  const std::string& Password() const { return fpassword; }
  void setPassword(std::string_view value) { fpassword = value; }
  const std::string& CharSet() const { return fcharset; }
  void setCharSet(std::string_view value) { fcharset = value; }

  uint32_t controlleroptions() const { return fcontrolleroptions; }
  void setcontrolleroptions(uint32_t value) { fcontrolleroptions = value; }
  // A client error text as wide text: UTF-8 with dbo_utf8message, else the
  // system code page.
  widetext clienttext(const char* text) const;

  void notification(tcomponent* component, operation op) override;
  // A detached transaction stops being the default one.
  void unregistertransaction(tdbtransaction* transaction) override;

  // ---- services for the transaction ------------------------------------------
  // A new handle bound to no client connection.
  virtual std::unique_ptr<TSQLHandle> allocatetransactionhandle();
  // Binds the handle to a client connection if it has none and starts a
  // transaction there with the given lines appended to the start statement.
  virtual bool startdbtransaction(TSQLHandle& trans, const std::vector<std::string>& params);
  virtual bool commit(TSQLHandle& trans);
  virtual bool rollback(TSQLHandle& trans);
  virtual void commitretaining(TSQLHandle& trans);
  virtual void rollbackretaining(TSQLHandle& trans);
  // Lets go of the handle's client connection.
  virtual void finalizetransaction(TSQLHandle& trans);

  // ---- services for the query --------------------------------------------------
  // A new statement record for client (the query), named after it.
  virtual std::unique_ptr<TSQLCursor> allocatecursorhandle(tobject* client, std::string_view name);
  // Releases what the record still holds on the server side and frees it.
  virtual void deallocatecursorhandle(std::unique_ptr<TSQLCursor>& cursor);
  virtual void preparestatement(TSQLCursor& cursor, tsqltransaction& transaction,
                                std::u16string_view sql, TParams* params);
  virtual void unpreparestatement(TSQLCursor& cursor);
  // Runs the prepared statement.
  virtual void internalexecute(TSQLCursor& cursor, tsqltransaction& transaction, TParams* params);
  virtual void addfielddefs(TSQLCursor& cursor, TFieldDefs& fielddefs);
  // Whether a row was fetched.
  virtual bool fetch(TSQLCursor& cursor);
  // Loads one field of the current row into buffer; false for a null value.
  virtual bool loadfield(TSQLCursor& cursor, TField& field, void* buffer);
  // Fetches up to count rows (all for a negative count), each loaded into
  // the record field by field (a null value as null) and committed; false
  // once there are no more rows.
  virtual bool loadrows(TSQLCursor& cursor, int64_t count, const std::vector<TField*>& fields,
                        trecordbuilder& record);
  virtual void updateindexdefs(TIndexDefs& indexdefs, const std::string& tablename);
  // The name of the table's auto-increment key column, or empty.
  virtual std::string getprimarykeyfield(const std::string& tablename, TSQLCursor& cursor);
  // The statement type of a statement's first word, compared without regard
  // to case. A connection kind adds its own words ahead of the generic ones.
  virtual TStatementType strtostatementtype(std::string_view word) const;

 private:
  tsqltransaction* ftransaction = nullptr;
  std::string fhostname;
  std::string fusername;
  std::string fpassword;
  std::string fcharset;
  uint32_t fcontrolleroptions = 0;
};

// The generic words: select, insert, update, delete, create, get, put,
// execute, start, commit, rollback.
TStatementType genericstatementtype(std::string_view word);
