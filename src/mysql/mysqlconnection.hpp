#pragma once
// The MySQL connection component over the client library binding: it loads
// the library when it connects, holds the main client handle, lends it to the
// first transaction (a further transaction gets a client connection of its
// own) and raises the client library's errors as emysqlerror.
#include <mysql.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "db/dberrors.hpp"
#include "db/sqlconnection.hpp"
#include "mysql/mysqlfieldtypes.hpp"

// A failure the client library reported: its error number and text, and the
// SQL state.
class emysqlerror : public econnectionerror {
 public:
  emysqlerror(const tcomponent* sender, std::string_view text, int32_t errorno,
              widetext errormessage, std::string sqlstate);
  const char* classname() const override { return "emysqlerror"; }
  const std::string& sqlstate() const { return fsqlstate; }

 private:
  std::string fsqlstate;
};

class tmysqlcursor;
class trecordbuilder;

// A transaction's client connection: the connection's main client handle for
// the first transaction, one of its own for any further one.
class tmysqltrans : public TSQLHandle {
 public:
  MYSQL* conn = nullptr;
};

enum mysqloptionty : uint32_t {
  myo_nopreparedstatements = 1u << 0,
  myo_storeresult = 1u << 1,
  myo_ssl = 1u << 2,
};
extern const enuminfo mysqloption_info;

// True when the loaded client library is 5.1 or later; set by every connect.
extern bool is51;

class tmsemysqlconnection : public tsqlconnection {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tmsemysqlconnection(tcomponent* owner);
  ~tmsemysqlconnection() noexcept(false) override;

  uint32_t port() const { return fport; }
  void setport(uint32_t value) { fport = value; }
  uint32_t options() const { return foptions; }
  void setoptions(uint32_t value) { foptions = value; }
  const widetext& ssl_key() const { return fssl_key; }
  void setssl_key(std::u16string_view v) { fssl_key = v; }
  const widetext& ssl_cert() const { return fssl_cert; }
  void setssl_cert(std::u16string_view v) { fssl_cert = v; }
  const widetext& ssl_ca() const { return fssl_ca; }
  void setssl_ca(std::u16string_view v) { fssl_ca = v; }
  const widetext& ssl_capath() const { return fssl_capath; }
  void setssl_capath(std::u16string_view v) { fssl_capath = v; }
  const widetext& ssl_cipher() const { return fssl_cipher; }
  void setssl_cipher(std::u16string_view v) { fssl_cipher = v; }

  // The client connection of the connect step; null while not connected.
  MYSQL* handle() const { return fmysql; }
  const std::string& serverinfo() const { return fserverinfo; }
  const std::string& hostinfo() const { return fhostinfo; }

  // The last client error recorded by an error check.
  int32_t lasterror() const { return flasterror; }
  const widetext& lasterrormessage() const { return flasterrormessage; }
  const std::string& lastsqlstate() const { return flastsqlstate; }

  // Records the client connection's error and raises it as emysqlerror with
  // the format's "%s" replaced by the error text.
  [[noreturn]] void checkerror(std::string_view format, MYSQL* conn);
  // The same for a statement handle: the statement's error text, number 0,
  // empty SQL state; when the statement carries no error, the error of its
  // client connection conn.
  [[noreturn]] void checkstmterror(std::string_view format, MYSQL_STMT* stmt, MYSQL* conn);

  // A loaded connection takes the installation's host name and password
  // before its recorded Connected is applied.
  void loaded() override;

  std::unique_ptr<TSQLHandle> allocatetransactionhandle() override;
  bool startdbtransaction(TSQLHandle& trans, const std::vector<std::string>& params) override;
  bool commit(TSQLHandle& trans) override;
  bool rollback(TSQLHandle& trans) override;
  void commitretaining(TSQLHandle& trans) override;
  void rollbackretaining(TSQLHandle& trans) override;
  void finalizetransaction(TSQLHandle& trans) override;

  // Statement services for the query: defined with the statement record in
  // mysqlcursor.cpp and mysqlstatements.cpp.
  std::unique_ptr<TSQLCursor> allocatecursorhandle(tobject* client, std::string_view name) override;
  void deallocatecursorhandle(std::unique_ptr<TSQLCursor>& cursor) override;
  void preparestatement(TSQLCursor& cursor, tsqltransaction& transaction, std::u16string_view sql,
                        TParams* params) override;
  void unpreparestatement(TSQLCursor& cursor) override;
  void internalexecute(TSQLCursor& cursor, tsqltransaction& transaction, TParams* params) override;
  void addfielddefs(TSQLCursor& cursor, TFieldDefs& fielddefs) override;
  bool fetch(TSQLCursor& cursor) override;
  bool loadfield(TSQLCursor& cursor, TField& field, void* buffer) override;
  bool loadrows(TSQLCursor& cursor, int64_t count, const std::vector<TField*>& fields,
                trecordbuilder& record) override;
  void updateindexdefs(TIndexDefs& indexdefs, const std::string& tablename) override;
  std::string getprimarykeyfield(const std::string& tablename, TSQLCursor& cursor) override;
  // "show" first, then the generic words.
  TStatementType strtostatementtype(std::string_view word) const override;

 protected:
  void doconnect() override;
  void afterconnect() override;
  void dodisconnect() override;

 private:
  // mysql_init (under the library lock) on conn, then connect and select
  // the database; the handle stays in conn also when a step fails.
  void openclientconnection(MYSQL*& conn);
  void executedirect(std::string_view sql, MYSQL* conn, std::string_view errorformat);
  // The field definitions' part of the client calls: describes the
  // statement's result, giving each column that a field can hold to define
  // (in order, with the field number it gets), and prepares its result
  // bindings; the result metadata that bindresult then releases, or null.
  // define(const MYSQL_FIELD&, const mysqlcolumntype&, int32_t fieldno).
  template <class Define>
  MYSQL_RES* describeresult(tmysqlcursor& c, Define&& define);
  // Gives the described columns their buffers and binds them.
  void bindresult(tmysqlcursor& c, MYSQL_RES* metadata);
  // A text value's bytes: from its fixed buffer, or read whole into `whole`
  // when it has none or the value is longer, never past the buffer. Only the
  // loads of text values make the string: every row loads every field.
  std::string_view textbytes(tmysqlcursor& c, unsigned int col, std::string& whole);

  MYSQL* fmysql = nullptr;
  bool fmainhandletaken = false;
  uint32_t fport = 0;
  uint32_t foptions = 0;
  widetext fssl_key, fssl_cert, fssl_ca, fssl_capath, fssl_cipher;
  std::string fserverinfo, fhostinfo;
  int32_t flasterror = 0;
  widetext flasterrormessage;
  std::string flastsqlstate;
};
