#pragma once
// The SQL query: a buffered data set whose rows come from one statement on an
// SQL connection, run in a transaction. Opening prepares the statement (once
// per preparation, kept across a failed open), reads the table's index
// information, runs it, describes its result and fetches every row; closing
// releases the statement again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classes/widestringlist.hpp"
#include "db/bufdataset.hpp"
#include "db/connection.hpp"
#include "db/params.hpp"
#include "db/sqlcursor.hpp"
#include "db/sqlmasterparamsdatalink.hpp"
#include "db/sqlparser.hpp"

class tsqlconnection;
class tsqltransaction;
class TDatasource;

extern const enuminfo statementtypeinfo;

// Options of a query's controller that the result side reads.
enum datasetoptionty : uint32_t {
  dso_utf8 = 1u << 0,        // texts of the client library are UTF-8
  dso_stringmemo = 1u << 1,  // memo columns become string fields
};
extern const enuminfo datasetoptioninfo;

// Statement text that forgets the query's preparation when it changes.
class tsqlstringlist : public twidestringlist {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  std::function<void()> onchange;

 protected:
  void changed() override {
    if (onchange) onchange();
  }
};

class TSQLQuery : public tmsebufdataset, public idbdataset {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit TSQLQuery(tcomponent* owner);
  // Closes the query and releases a statement that is still prepared.
  ~TSQLQuery() noexcept(false) override;

  tsqlconnection* database() const { return fdatabase; }
  void setdatabase(tsqlconnection* value);
  tsqltransaction* Transaction() const { return ftransaction; }
  void setTransaction(tsqltransaction* value);
  // The transaction the write-back statements run in; Transaction when unset.
  tsqltransaction* transactionwrite() const { return ftransactionwrite; }
  void settransactionwrite(tsqltransaction* value);

  tsqlstringlist& SQL() { return fsql; }
  const tsqlstringlist& SQL() const { return fsql; }
  tsqlstringlist& SQLUpdate() { return fsqlupdate; }
  tsqlstringlist& SQLInsert() { return fsqlinsert; }
  tsqlstringlist& SQLDelete() { return fsqldelete; }
  TParams& params() { return fparams; }
  // The same, as the class information reaches them.
  tsqlstringlist* sqlobject() const { return &const_cast<TSQLQuery*>(this)->fsql; }
  tsqlstringlist* sqlupdateobject() const { return &const_cast<TSQLQuery*>(this)->fsqlupdate; }
  tsqlstringlist* sqlinsertobject() const { return &const_cast<TSQLQuery*>(this)->fsqlinsert; }
  tsqlstringlist* sqldeleteobject() const { return &const_cast<TSQLQuery*>(this)->fsqldelete; }
  TParams* paramsobject() const { return &const_cast<TSQLQuery*>(this)->fparams; }

  // The master data source: the query becomes the detail of a parameter
  // link on it.
  TDatasource* DataSource() const;
  void setDataSource(TDatasource* value);
  tsqlmasterparamsdatalink* masterlink() const { return fmasterlink.get(); }

  bool ReadOnly() const { return freadonly; }
  void setReadOnly(bool value) { freadonly = value; }
  bool ParseSQL() const { return fparsesql; }
  void setParseSQL(bool value) { fparsesql = value; }
  bool UsePrimaryKeyAsKey() const { return fuseprimarykeyaskey; }
  void setUsePrimaryKeyAsKey(bool value) { fuseprimarykeyaskey = value; }
  // Taken as the statement's type when ParseSQL is off and it is not stNone.
  TStatementType StatementType() const { return fstatementtype; }
  void setStatementType(TStatementType value) { fstatementtype = value; }
  const widetext& Filter() const { return ffilter; }
  void setFilter(std::u16string_view value) { ffilter = value; }
  bool Filtered() const { return ffiltered; }
  void setFiltered(bool value) { ffiltered = value; }

  // The controller's options (a plain query has none).
  uint32_t datasetoptions() const { return fdatasetoptions; }
  void setdatasetoptions(uint32_t value) { fdatasetoptions = value; }

  // ---- state of the last preparation and open --------------------------------
  TSQLCursor* cursor() const { return fcursor.get(); }
  bool prepared() const { return fcursor && fcursor->fprepared; }
  bool updateable() const { return fupdateable; }
  const std::string& tablename() const { return ftablename; }
  const widetext& frompart() const { return ffrompart; }
  // The statement as read from SQL, and the text handed to the connection.
  const widetext& statementtext() const { return fstatementtext; }
  const widetext& preparedtext() const { return fpreparedtext; }
  const std::vector<std::string>& keyfields() const { return fkeyfields; }
  TField* autoinckeyfield() const { return fautoinckeyfield; }
  TSQLQuery* updatequery() const { return fupdateqry.get(); }
  TSQLQuery* deletequery() const { return fdeleteqry.get(); }
  TSQLQuery* insertquery() const { return finsertqry.get(); }

  // Prepares the statement unless it is prepared already.
  void prepare();
  // Releases the prepared statement (the query must be closed).
  void unprepare();

  // idbdataset
  void closedbdataset() override { close(); }
  tdbtransaction* dbtransaction() const override;
  void databasedetached() override;
  void transactiondetached() override;

  void notification(tcomponent* component, operation op) override;

 protected:
  void internalopencursor() override;
  void internalclosecursor() override;
  bool fetch() override;
  void loadfield(TField& field, trecordbuilder& record) override;
  bool loadrows(int64_t count, const std::vector<TField*>& fields, trecordbuilder& record) override;

 private:
  void readindexdefs();
  void buildkeyfields();
  void execute();
  void createwritebackstatements();
  void freewritebackstatements();
  void releasecursor();
  void sqlchanged();
  std::unique_ptr<TSQLQuery> makewritebackstatement(tsqlstringlist& text);

  tsqlconnection* fdatabase = nullptr;
  tsqltransaction* ftransaction = nullptr;
  tsqltransaction* ftransactionwrite = nullptr;
  tsqlstringlist fsql, fsqlupdate, fsqlinsert, fsqldelete;
  TParams fparams;
  std::unique_ptr<tsqlmasterparamsdatalink> fmasterlink;
  bool freadonly = false;
  bool fparsesql = true;
  bool fuseprimarykeyaskey = true;
  TStatementType fstatementtype = stNone;
  widetext ffilter;
  bool ffiltered = false;
  uint32_t fdatasetoptions = 0;

  std::unique_ptr<TSQLCursor> fcursor;
  bool fconnected = false;
  bool fupdateable = false;
  bool freadingfielddefs = false;
  std::string ftablename;
  widetext ffrompart;
  widetext fstatementtext;
  widetext fpreparedtext;
  std::vector<std::string> fkeyfields;
  TField* fautoinckeyfield = nullptr;
  std::unique_ptr<TSQLQuery> fupdateqry, fdeleteqry, finsertqry;

  // The last statement text read and what it gave: every open prepares the
  // same text again, and reading it anew would give the same.
  struct parsedstatement {
    widetext text;
    bool parsesql = false;
    sqlparseresult parsed;
    std::string tablename;  // of a FROM part of one table, as 8-bit text
  };
  std::unique_ptr<parsedstatement> flastparsed;
  const parsedstatement& parsedtext();
};

// The query component of the toolkit's forms.
class tmsesqlquery : public TSQLQuery {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using TSQLQuery::TSQLQuery;
};

// Splits a key-field list at ";"; a name in double quotation marks may hold
// one.
std::vector<std::string> splitfieldnames(std::string_view names);
