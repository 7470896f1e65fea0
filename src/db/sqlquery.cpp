/*
 * Runs one SQL statement as a data set. Opening prepares the text, executes it, reads the field
 * definitions and creates the statements that write changes back; closing releases these again.
 * The server side is reached through the connection, which fills and frees the cursor record that
 * this class owns. That record therefore has to be released while the connection that allocated it
 * is still linked, and the destructor, the setters and the detach handlers follow this order. A
 * change of the SQL text closes the query and drops the record, so the next open starts from
 * preparation.
 */
#include "db/sqlquery.hpp"

#include "db/datasource.hpp"
#include "db/dberrors.hpp"
#include "db/fields.hpp"
#include "db/sqlconnection.hpp"
#include "db/sqlparser.hpp"
#include "db/sqltransaction.hpp"

namespace {
// The names stand in the order of TStatementType, so a new enumerator needs its name at the same
// place.
constexpr std::string_view statementtypenames[] = {
    "stNone",       "stSelect",       "stInsert",        "stUpdate",    "stDelete",
    "stDDL",        "stGetSegment",   "stPutSegment",    "stExecProcedure",
    "stStartTrans", "stCommit",       "stRollback",      "stSelectForUpd",
};
constexpr std::string_view datasetoptionnames[] = {"dso_utf8", "dso_stringmemo"};

// Decides both whether the query can be opened and whether prepare() sets up field definitions and
// the table name.
bool givesrows(TStatementType type) { return type == stSelect || type == stExecProcedure; }

// Whether the lines joined would give any text, without joining them.
bool hastext(const twidestringlist& list) {
  // Two empty lines count as text, since joining them still gives a line break.
  return list.count() > 1 || (list.count() == 1 && !list[0].empty());
}
}  // namespace

const enuminfo statementtypeinfo{"TStatementType", statementtypenames};
const enuminfo datasetoptioninfo{"datasetoptionty", datasetoptionnames};

const classinfo tsqlstringlist::classinfo_{"tsqlstringlist", &twidestringlist::classinfo_};

namespace {
using A = TSQLQuery;
// The parameters and the SQL lists have a getter only, so their contents are changed in place and
// the objects are not replaced.
const propinfo sqlqueryprops_[] = {
    objprop<&A::paramsobject>("params", TParams::classinfo_),
    objprop<&A::sqlobject>("SQL", tsqlstringlist::classinfo_),
    objprop<&A::sqlupdateobject>("SQLUpdate", tsqlstringlist::classinfo_),
    objprop<&A::sqlinsertobject>("SQLInsert", tsqlstringlist::classinfo_),
    objprop<&A::sqldeleteobject>("SQLDelete", tsqlstringlist::classinfo_),
    objprop<&TSQLQuery::DataSource, &TSQLQuery::setDataSource>("DataSource",
                                                               TDatasource::classinfo_),
    objprop<&TSQLQuery::database, &TSQLQuery::setdatabase>("database", tsqlconnection::classinfo_),
    objprop<&TSQLQuery::Transaction, &TSQLQuery::setTransaction>("Transaction",
                                                                 tsqltransaction::classinfo_),
    objprop<&TSQLQuery::transactionwrite, &TSQLQuery::settransactionwrite>(
        "transactionwrite", tsqltransaction::classinfo_),
    ordprop<&TSQLQuery::ReadOnly, &TSQLQuery::setReadOnly>("ReadOnly"),
    ordprop<&TSQLQuery::ParseSQL, &TSQLQuery::setParseSQL>("ParseSQL"),
    ordprop<&TSQLQuery::UsePrimaryKeyAsKey, &TSQLQuery::setUsePrimaryKeyAsKey>(
        "UsePrimaryKeyAsKey"),
    ordprop<&TSQLQuery::StatementType, &TSQLQuery::setStatementType>("StatementType",
                                                                     &statementtypeinfo),
    wstringprop<&TSQLQuery::Filter, &TSQLQuery::setFilter>("Filter"),
    ordprop<&TSQLQuery::Filtered, &TSQLQuery::setFiltered>("Filtered"),
};
}  // namespace

const classinfo TSQLQuery::classinfo_{"TSQLQuery", &tmsebufdataset::classinfo_, sqlqueryprops_,
                                      {}, {}, {}, &constructcomponent<TSQLQuery>};
const classinfo tmsesqlquery::classinfo_{"tmsesqlquery", &TSQLQuery::classinfo_, {}, {}, {}, {},
                                         &constructcomponent<tmsesqlquery>};

TSQLQuery::TSQLQuery(tcomponent* owner) : tmsebufdataset(owner) {
  // The handler captures this query, which is why the destructor takes it off before tearing
  // anything down.
  fsql.onchange = [this] { sqlchanged(); };
}

// The order matters: closing and releasing the cursor need the connection, and the write-back
// statements are freed before the transactions and the connection are unlinked.
TSQLQuery::~TSQLQuery() noexcept(false) {
  includestate(cs_destroying);
  fsql.onchange = nullptr;
  close();
  releasecursor();
  fmasterlink.reset();
  freewritebackstatements();
  setTransaction(nullptr);
  settransactionwrite(nullptr);
  setdatabase(nullptr);
}

// ---- links ------------------------------------------------------------------------

void TSQLQuery::setdatabase(tsqlconnection* value) {
  // The cursor goes back to the old connection before the pointer changes, because releasecursor()
  // hands it to whatever fdatabase points to.
  if (value == fdatabase) return;
  close();
  releasecursor();
  if (fdatabase) fdatabase->unregisterdataset(this);
  fdatabase = value;
  if (fdatabase) fdatabase->registerdataset(this);
  // Another connection may read statement types otherwise.
  flastparsed.reset();
}

void TSQLQuery::setTransaction(tsqltransaction* value) {
  if (value == ftransaction) return;
  if (ftransaction) ftransaction->unregisterdataset(this);
  ftransaction = value;
  if (ftransaction) ftransaction->registerdataset(this);
}

void TSQLQuery::settransactionwrite(tsqltransaction* value) {
  if (value == ftransactionwrite) return;
  // The query does not register as a data set of this transaction; it only asks to be told when
  // the transaction is destroyed, and notification() then clears the pointer.
  if (ftransactionwrite) ftransactionwrite->removefreenotification(this);
  ftransactionwrite = value;
  if (ftransactionwrite) ftransactionwrite->freenotification(this);
}

tdbtransaction* TSQLQuery::dbtransaction() const { return ftransaction; }

void TSQLQuery::databasedetached() {
  // The connection is still able to release what runs on it.
  releasecursor();
  // Set directly, as setdatabase() would unregister the query from a connection that is already
  // detaching it. The kept parse result is dropped once another connection is set.
  fdatabase = nullptr;
}

void TSQLQuery::transactiondetached() { ftransaction = nullptr; }

void TSQLQuery::notification(tcomponent* component, operation op) {
  tmsebufdataset::notification(component, op);
  if (op != operation::remove) return;
  if (component == ftransactionwrite) ftransactionwrite = nullptr;
}

TDatasource* TSQLQuery::DataSource() const {
  return fmasterlink ? fmasterlink->datasource() : nullptr;
}

void TSQLQuery::setDataSource(TDatasource* value) {
  if (value == DataSource()) return;
  // The link is made at the first real data source. Setting null before that returns above, since
  // DataSource() is then null too.
  if (!fmasterlink) {
    fmasterlink = std::make_unique<tsqlmasterparamsdatalink>(this);
    fmasterlink->setparams(&fparams);
  }
  // A data source that goes away takes itself off its links.
  fmasterlink->setdatasource(value);
}

void TSQLQuery::sqlchanged() {
  // A new text is prepared anew at the next open.
  if (hasstate(cs_destroying)) return;
  close();
  releasecursor();
}

// ---- preparation ----------------------------------------------------------------------

void TSQLQuery::prepare() {
  // A prepared query returns at once. Otherwise the connection is opened before the transaction is
  // started on it, and a record left from an earlier attempt is reused.
  if (prepared()) return;
  checkdatabase(name(), fdatabase);
  checktransaction(name(), ftransaction);
  if (!fdatabase->Connected()) fdatabase->open();
  if (!ftransaction->Active()) ftransaction->starttransaction();
  if (!fcursor) fcursor = fdatabase->allocatecursorhandle(this, name());

  // A one-line text is its line; only more lines need joining.
  widetext joined;
  // The view refers either to the list's line or to joined, which is declared outside the
  // expression so that it outlives the assignment below.
  const std::u16string_view sql =
      fsql.count() == 1 ? std::u16string_view(fsql[0]) : std::u16string_view(joined = fsql.text());
  fstatementtext.assign(trimtrailingblanks(sql));
  if (fstatementtext.empty()) DatabaseError("SQL statement not set");

  const parsedstatement& last = parsedtext();
  const sqlparseresult& parsed = last.parsed;
  ffrompart = parsed.frompart;
  fcursor->fstatementtype = parsed.statementtype;
  // The StatementType property counts only with ParseSQL off, and stNone there keeps the type
  // found from the first word.
  if (!fparsesql && fstatementtype != stNone) fcursor->fstatementtype = fstatementtype;

  // The offsets in parsed belong to fstatementtext, so the filter is added to that text. As the
  // unfiltered text is what parsedtext() compares, a changed filter needs no new parse.
  fpreparedtext = ffiltered && !ffilter.empty() ? addfilter(fstatementtext, parsed, ffilter)
                                                : fstatementtext;
  fdatabase->preparestatement(*fcursor, *ftransaction, fpreparedtext, &fparams);

  ftablename.clear();
  if (givesrows(fcursor->fstatementtype)) {
    fcursor->finitfielddefs = true;
    // Without a usable parse, the query can be updated only if all three write-back texts are
    // given. A parsed FROM part without a comma lifts that condition below, leaving just ReadOnly
    // to decide.
    fupdateable = !freadonly && hastext(fsqlupdate) && hastext(fsqlinsert) && hastext(fsqldelete);
    if (fparsesql && ffrompart.find(u',') == widetext::npos) {
      ftablename = last.tablename;
      fupdateable = !freadonly;
    }
  }
}

const TSQLQuery::parsedstatement& TSQLQuery::parsedtext() {
  // Text and ParseSQL together are the key of the kept result. The new result is stored last, so
  // an exception while parsing leaves the old one intact. The reference returned holds until the
  // next parse or change of connection.
  if (!flastparsed || flastparsed->text != fstatementtext || flastparsed->parsesql != fparsesql) {
    auto p = std::make_unique<parsedstatement>();
    p->text = fstatementtext;
    p->parsesql = fparsesql;
    p->parsed = sqlparser(fstatementtext, fparsesql, [this](std::string_view word) {
      return fdatabase->strtostatementtype(word);
    });
    if (fparsesql && p->parsed.frompart.find(u',') == widetext::npos)
      p->tablename = widetosys(tablenameoffrompart(p->parsed.frompart));
    flastparsed = std::move(p);
  }
  return *flastparsed;
}

void TSQLQuery::unprepare() {
  close();
  releasecursor();
}

void TSQLQuery::releasecursor() {
  // Calling this without a cursor does nothing, so the callers need not check. Without a
  // connection only the record itself is freed.
  if (!fcursor) return;
  if (fdatabase) {
    if (fcursor->fprepared) fdatabase->unpreparestatement(*fcursor);
    fdatabase->deallocatecursorhandle(fcursor);
  }
  fcursor.reset();
  fconnected = false;
}

// ---- open and close ---------------------------------------------------------------------

void TSQLQuery::internalopencursor() {
  if (fdatabase) {
    // dbo_utf8 wins when both options are set; with neither, the data set keeps its own setting.
    const uint32_t dbo = fdatabase->controlleroptions();
    if (dbo & dbo_utf8) fdatasetoptions |= dso_utf8;
    else if (dbo & dbo_noutf8) fdatasetoptions &= ~dso_utf8;
  }
  prepare();
  if (!givesrows(fcursor->fstatementtype))
    DatabaseError("Cannot open a non-select statement", this);
  if (fupdateable && fuseprimarykeyaskey && !refreshing()) {
    readindexdefs();
    buildkeyfields();
  } else {
    // Keys of an earlier open say nothing about this one.
    fkeyfields.clear();
  }
  execute();
  // The flag keeps a nested open from reading the definitions again, and it is reset on the error
  // path too, or later opens would skip this step.
  if (fcursor->finitfielddefs && !freadingfielddefs) {
    freadingfielddefs = true;
    try {
      fdatabase->addfielddefs(*fcursor, fielddefs());
    } catch (...) {
      freadingfielddefs = false;
      throw;
    }
    freadingfielddefs = false;
  }
  // Default fields are created after the definitions have been read, and the key flags come after
  // that because they are set on the fields themselves.
  if (defaultfields()) createfields();
  for (TField* f : fields()) {
    for (const std::string& key : fkeyfields)
      if (sameiname(key, f->fieldname())) f->includeproviderflag(pfInKey);
  }
  const std::string autoinc = fdatabase->getprimarykeyfield(ftablename, *fcursor);
  fautoinckeyfield = autoinc.empty() ? nullptr : findfield(autoinc);
  createwritebackstatements();
  // Set last, so a failed step before this does not mark the query as connected.
  // internalclosecursor() then leaves the cursor to releasecursor().
  fconnected = true;
}

void TSQLQuery::internalclosecursor() {
  if (fconnected) {
    if (fcursor && fdatabase) {
      if (fcursor->fprepared) fdatabase->unpreparestatement(*fcursor);
      // Without a separate write transaction the write-back statements share this query's
      // transaction and are freed before its cursor. Otherwise they go at the end of the method.
      if (!ftransactionwrite) freewritebackstatements();
      fdatabase->deallocatecursorhandle(fcursor);
    }
    fcursor.reset();
    fconnected = false;
  }
  freewritebackstatements();
  fautoinckeyfield = nullptr;
}

bool TSQLQuery::fetch() { return fcursor && fdatabase && fdatabase->fetch(*fcursor); }

void TSQLQuery::loadfield(TField& field, trecordbuilder& record) {
  // The connection reports a null value by returning false and the record is marked here, so a
  // loadfield override need not do it.
  if (!fdatabase->loadfield(*fcursor, field, &record)) record.setnull(field.recordindex());
}

bool TSQLQuery::loadrows(int64_t count, const std::vector<TField*>& fields,
                         trecordbuilder& record) {
  // As fetch: no cursor or connection, no rows.
  return fcursor && fdatabase && fdatabase->loadrows(*fcursor, count, fields, record);
}

void TSQLQuery::execute() {
  // Master values are copied before each run, so a rerun follows the master's current record.
  // Passing false leaves bound parameters with their own values. The caller must have prepared the
  // query, as the cursor is used unchecked.
  if (fparams.count() > 0 && fmasterlink && fmasterlink->dataset())
    fparams.copyparamvaluesfromdataset(*fmasterlink->dataset(), false);
  fdatabase->internalexecute(*fcursor, *ftransaction, &fparams);
}

// ---- index information --------------------------------------------------------------------

void TSQLQuery::readindexdefs() {
  // Cleared first, so that without a table name no definitions of an earlier table remain for
  // buildkeyfields().
  indexdefs().clear();
  if (ftablename.empty()) return;
  fdatabase->updateindexdefs(indexdefs(), ftablename);
}

void TSQLQuery::buildkeyfields() {
  fkeyfields.clear();
  for (int i = 0; i < indexdefs().count(); ++i) {
    const TIndexDef& def = indexdefs().items(i);
    if (!def.hasoption(ixPrimary)) continue;
    // A primary key over several columns gives one entry for each: "a;b" becomes "a" and "b".
    for (std::string& name : splitfieldnames(def.Fields)) fkeyfields.push_back(std::move(name));
  }
}

// A ";" inside double quotes does not split, and the quotes are kept: a;"b;c" gives a and "b;c".
// Empty input gives no names, while "a;" gives "a" and an empty name.
std::vector<std::string> splitfieldnames(std::string_view names) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  for (char c : names) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      out.push_back(std::move(current));
      // A moved-from string has no specified content, so it is emptied before the next name is
      // collected.
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty() || !out.empty()) out.push_back(std::move(current));
  return out;
}

// ---- write-back statements ------------------------------------------------------------------

std::unique_ptr<TSQLQuery> TSQLQuery::makewritebackstatement(tsqlstringlist& text) {
  // Made without an owner, because the unique_ptr alone is to free it. Lines are copied, so later
  // edits of the source text do not reach this statement until it is freed and made again.
  auto q = std::make_unique<TSQLQuery>(nullptr);
  q->setParseSQL(false);
  q->setdatabase(fdatabase);
  q->setTransaction(ftransactionwrite ? ftransactionwrite : ftransaction);
  for (const widetext& line : text.lines()) q->SQL().add(line);
  return q;
}

void TSQLQuery::createwritebackstatements() {
  auto make = [this](std::unique_ptr<TSQLQuery>& slot, tsqlstringlist& text) {
    // An existing statement is kept. An updateable query gets all three, even where the text is
    // empty; otherwise only a given text leads to one.
    if (!slot && (fupdateable || hastext(text)))
      slot = makewritebackstatement(text);
  };
  make(fdeleteqry, fsqldelete);
  make(fupdateqry, fsqlupdate);
  make(finsertqry, fsqlinsert);
}

void TSQLQuery::freewritebackstatements() {
  // Resetting an empty slot does nothing, so one close may pass through here twice.
  fdeleteqry.reset();
  fupdateqry.reset();
  finsertqry.reset();
}
