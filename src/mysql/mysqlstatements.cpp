// The MySQL connection's statement services: preparing, running and
// releasing a query's server statement, describing and binding its result,
// and fetching its rows into the query's records.
#include <cstring>
#include <optional>
#include <string>

#include "db/dberrors.hpp"
#include "db/fields.hpp"
#include "db/indexdefs.hpp"
#include "db/params.hpp"
#include "db/sqlparser.hpp"
#include "db/sqlquery.hpp"
#include "db/sqltransaction.hpp"
#include "mysql/mysqlcolumnvalues.hpp"
#include "mysql/mysqlconnection.hpp"
#include "mysql/mysqlcursor.hpp"
#include "mysql/mysqldynlib.hpp"

namespace {
constexpr int fetchnodata = 100;     // MYSQL_NO_DATA
constexpr int fetchtruncated = 101;  // MYSQL_DATA_TRUNCATED

// The cast holds for cursors made by allocatecursorhandle.
tmysqlcursor& mysqlcursor(TSQLCursor& cursor) { return static_cast<tmysqlcursor&>(cursor); }

// A procedure call counts as giving rows but is not prepared on the server, so preparestatement
// rejects it.
bool givesrows(TStatementType type) { return type == stSelect || type == stExecProcedure; }

bool preparedonserver(TStatementType type) {
  return type == stSelect || type == stInsert || type == stUpdate || type == stDelete;
}

// Input records for the parameter markers of one run; they must outlive
// mysql_stmt_execute.
struct parambindings {
  // The records point into the vectors below. Those get their full size in the constructor and
  // must not grow or be reallocated afterwards, or the client library would read freed memory.
  mysqlbindarray records;
  std::vector<std::string> texts;
  std::vector<int64_t> integers;
  std::vector<double> floats;
  std::vector<unsigned long> lengths;
  std::vector<my_bool> nulls;

  parambindings(const std::vector<std::string>& names, TParams* params, bool utf8)
      : records(names.size(), is51),
        texts(names.size()),
        integers(names.size()),
        floats(names.size()),
        lengths(names.size()),
        nulls(names.size()) {
    for (size_t i = 0; i < names.size(); ++i) {
      const TParam* p = nullptr;
      if (params) {
        // An unnamed marker takes the parameter at its own position, a named one is looked up.
        // Either may find nothing.
        p = names[i].empty() ? (static_cast<int>(i) < params->count()
                                    ? &params->items(static_cast<int>(i))
                                    : nullptr)
                             : params->findparam(names[i]);
      }
      // A marker without a parameter is sent as NULL, just like a parameter whose value is null;
      // it keeps MYSQL_TYPE_NULL and no buffer.
      nulls[i] = !p || p->isnull();
      enum_field_types type = MYSQL_TYPE_NULL;
      void* buffer = nullptr;
      unsigned long size = 0;
      if (p && !p->isnull()) {
        const TParam::valuety& v = p->value();
        if (const int64_t* n = std::get_if<int64_t>(&v)) {
          integers[i] = *n;
          type = MYSQL_TYPE_LONGLONG;
          buffer = &integers[i];
          size = sizeof(int64_t);
        } else if (const double* d = std::get_if<double>(&v)) {
          floats[i] = *d;
          type = MYSQL_TYPE_DOUBLE;
          buffer = &floats[i];
          size = sizeof(double);
        } else {
          if (const widetext* w = std::get_if<widetext>(&v))
            texts[i] = utf8 ? widetoutf8(*w) : widetosys(*w);
          else
            texts[i] = std::get<std::string>(v);
          // Both kinds of text travel as bytes with an explicit length, so embedded zero bytes
          // survive.
          type = p->DataType == ftBlob ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
          buffer = texts[i].data();
          size = static_cast<unsigned long>(texts[i].size());
        }
      }
      lengths[i] = size;
      records.set(i, &lengths[i], &nulls[i], type, size);
      records.setbuffer(i, buffer, size);
    }
  }
};
}  // namespace

// ---- the statement record ------------------------------------------------------------

std::unique_ptr<TSQLCursor> tmsemysqlconnection::allocatecursorhandle(tobject* client,
                                                                      std::string_view name) {
  auto cursor = std::make_unique<tmysqlcursor>(client, name);
  // -1 stands for a count not known yet.
  cursor->frowsaffected = -1;
  cursor->frowsreturned = -1;
  cursor->fconn = fmysql;
  return cursor;
}

// Accepts an empty pointer. Unread rows are dropped before the record goes, because they would
// keep the client connection busy.
void tmsemysqlconnection::deallocatecursorhandle(std::unique_ptr<TSQLCursor>& cursor) {
  if (!cursor) return;
  tmysqlcursor& c = mysqlcursor(*cursor);
  if (c.fstatement) mysqlapi.mysql_stmt_free_result(c.fstatement);
  cursor.reset();
}

// ---- preparation ------------------------------------------------------------------------

void tmsemysqlconnection::preparestatement(TSQLCursor& cursor, tsqltransaction& transaction,
                                           std::u16string_view sql, TParams* params) {
  tmysqlcursor& c = mysqlcursor(cursor);
  c.ftrans = static_cast<tmysqltrans*>(transaction.handle());
  if (c.ftrans) {
    if (!c.ftrans->conn) c.ftrans->conn = fmysql;
    c.fconn = c.ftrans->conn;
  } else {
    c.fconn = fmysql;
  }

  if ((foptions & myo_nopreparedstatements) || !preparedonserver(c.fstatementtype)) {
    // Rows are read only through a prepared statement's result bindings; a
    // statement kept unprepared that gives rows fails before it is sent.
    if (givesrows(c.fstatementtype))
      DatabaseError("Cannot open a statement that is run without preparing it",
                    dynamic_cast<const tcomponent*>(c.fclient));
    c.fsql = sql;
  } else {
    c.fstatement = mysqlapi.mysql_stmt_init(c.fconn);
    if (!c.fstatement) checkerror("Failed to prepare statement: %s", c.fconn);

    std::u16string_view text = sql;
    sqlparamscan scan;
    c.fparamnames.clear();
    if (params && mayholdparammarkers(sql)) {
      scan = scanparammarkers(sql);
      text = scan.sql;
      c.fparamnames = std::move(scan.names);
      for (const std::string& n : c.fparamnames)
        if (!n.empty() && !params->findparam(n)) params->createparam(ftUnknown, n, ptInput);
    }
    const std::string text8 = widetosys(statementforprepare(text));
    if (mysqlapi.mysql_stmt_prepare(c.fstatement, text8.c_str(),
                                    static_cast<unsigned long>(text8.size())) != 0) {
      // Nothing half-prepared stays on the server.
      try {
        checkstmterror("Failed to prepare statement: %s", c.fstatement, c.fconn);
      } catch (...) {
        mysqlapi.mysql_stmt_close(c.fstatement);
        c.fstatement = nullptr;
        throw;
      }
    }
    c.fmetadata = mysqlapi.mysql_stmt_result_metadata(c.fstatement);
    if (c.fmetadata) {
      c.fcolumncount = mysqlapi.mysql_num_fields(c.fmetadata);
      c.fresultbindings = mysqlbindarray(c.fcolumncount, is51);
    } else {
      c.fcolumncount = 0;
    }
  }
  c.fselectable = givesrows(c.fstatementtype);
  c.fprepared = true;
}

// Each handle is tested and then nulled, so a cursor that was never prepared, or was unprepared
// already, passes through unharmed.
void tmsemysqlconnection::unpreparestatement(TSQLCursor& cursor) {
  tmysqlcursor& c = mysqlcursor(cursor);
  c.fsql.clear();
  c.fprepared = false;
  if (c.fstatement) {
    mysqlapi.mysql_stmt_close(c.fstatement);
    c.fstatement = nullptr;
  }
  c.fresultbindings = mysqlbindarray();
  if (c.fmetadata) {
    mysqlapi.mysql_free_result(c.fmetadata);
    c.fmetadata = nullptr;
  }
}

// ---- running ---------------------------------------------------------------------------

void tmsemysqlconnection::internalexecute(TSQLCursor& cursor, tsqltransaction& transaction,
                                          TParams* params) {
  tmysqlcursor& c = mysqlcursor(cursor);
  c.ftrans = static_cast<tmysqltrans*>(transaction.handle());
  c.frowsaffected = -1;
  // A statement that gives rows starts with an unknown count, which stays -1 unless the result is
  // stored below; any other returns 0 rows.
  c.frowsreturned = c.fselectable ? -1 : 0;
  c.feof = false;
  if (!c.fstatement) {
    // A statement the server is not asked to prepare runs as plain text.
    if (c.fsql.empty()) return;
    const std::string text8 = widetosys(statementforprepare(c.fsql));
    if (mysqlapi.mysql_real_query(c.fconn, text8.c_str(),
                                  static_cast<unsigned long>(text8.size())) != 0)
      checkerror("Error executing query: %s", c.fconn);
    // Keeps the low 32 bits, so the library's all-ones error value arrives as -1.
    c.frowsaffected = static_cast<int32_t>(
        static_cast<uint32_t>(mysqlapi.mysql_affected_rows(c.fconn)));
    c.flastinsertid = mysqlapi.mysql_insert_id(c.fconn);
    return;
  }

  // Rows left from an earlier run must go before the statement can be executed again.
  mysqlapi.mysql_stmt_free_result(c.fstatement);
  int r;
  {
    const auto* query = dynamic_cast<const TSQLQuery*>(c.fclient);
    const bool utf8 = query && (query->datasetoptions() & dso_utf8);
    // The inputs live just for this block, which covers binding and execution, the two calls that
    // use their memory.
    parambindings inputs(c.fparamnames, params, utf8);
    // Each step runs only if the one before succeeded, so r holds the first failure and a single
    // check after the block covers all of them.
    r = mysqlapi.mysql_stmt_bind_param(c.fstatement, inputs.records.data());
    if (r == 0) r = mysqlapi.mysql_stmt_execute(c.fstatement);
    // Storing brings all rows to the client at once, which makes the row count known and frees the
    // client connection. Without it rows are read one by one from the server.
    if (r == 0 && (foptions & myo_storeresult)) {
      r = mysqlapi.mysql_stmt_store_result(c.fstatement);
      if (r == 0)
        c.frowsreturned = static_cast<int32_t>(mysqlapi.mysql_stmt_num_rows(c.fstatement));
    }
  }
  if (r != 0) checkstmterror("Error executing query: %s", c.fstatement, c.fconn);
  // The record keeps 32 bits of the count and all of the insert id.
  c.frowsaffected =
      static_cast<int32_t>(static_cast<uint32_t>(mysqlapi.mysql_stmt_affected_rows(c.fstatement)));
  c.flastinsertid = mysqlapi.mysql_stmt_insert_id(c.fstatement);
}

// ---- result description and binding -----------------------------------------------------

void tmsemysqlconnection::addfielddefs(TSQLCursor& cursor, TFieldDefs& fielddefs) {
  tmysqlcursor& c = mysqlcursor(cursor);
  const auto* query = dynamic_cast<const TSQLQuery*>(c.fclient);
  const uint32_t options = query ? query->datasetoptions() : 0;
  c.futf8 = (options & dso_utf8) != 0;
  c.fstringmemo = (options & dso_stringmemo) != 0;

  fielddefs.clear();
  bool updating = false;
  auto define = [&](const MYSQL_FIELD& f, mysqlcolumntype t, int32_t fieldno) {
    if (!updating) {
      fielddefs.beginupdate();
      fielddefs.reserve(static_cast<int>(c.fcolumncount));
      updating = true;
    }
    if (t.type == ftMemo && c.fstringmemo) {
      t.type = ftString;
      t.size = 0;
    }
    TFieldDef& def = fielddefs.add(f.name, t.type, t.size, false);
    def.FieldNo = fieldno;
    if (t.type == ftBCD) def.Precision = t.precision;
  };
  MYSQL_RES* metadata = describeresult(c, define);
  if (metadata && !updating) {
    fielddefs.beginupdate();
    updating = true;
  }
  if (updating) fielddefs.endupdate();
  bindresult(c, metadata);
}

template <class Define>
MYSQL_RES* tmsemysqlconnection::describeresult(tmysqlcursor& c, Define&& define) {
  const bool bcdtofloat = (controlleroptions() & dbo_bcdtofloatif) != 0;
  MY_CHARSET_INFO charset{};
  mysqlapi.mysql_get_character_set_info(c.fconn, &charset);

  c.fbindinginfo.assign(c.fcolumncount, mysqlbindinginfo{});
  MYSQL_RES* metadata = mysqlapi.mysql_stmt_result_metadata(c.fstatement);
  c.ffieldmap.assign(c.fcolumncount, 0);
  c.fprimarykeyfieldname.clear();
  if (c.fresultbindings.count() != c.fcolumncount)
    c.fresultbindings = mysqlbindarray(c.fcolumncount, is51);
  if (!metadata) return nullptr;

  int32_t n = 1;
  for (unsigned int col = 0; col < c.fcolumncount; ++col) {
    const MYSQL_FIELD* f = mysqlapi.mysql_fetch_field_direct(metadata, col);
    if (!f) continue;
    if ((f->flags & PRI_KEY_FLAG) && (f->flags & AUTO_INCREMENT_FLAG))
      c.fprimarykeyfieldname = f->name;
    const mysqlcolumntype t = mysqlcolumnfieldtype(*f, charset.mbmaxlen, bcdtofloat);
    if (!t.supported) continue;
    c.ffieldmap[static_cast<size_t>(n - 1)] = col;
    const mysqlresultbinding b = mysqlfieldbinding(t.type, t.size);
    mysqlbindinginfo& info = c.fbindinginfo[col];
    info.length = b.bufferlength;
    info.nobuffer = b.bufferlength == 0;
    info.isunsigned = (f->flags & UNSIGNED_FLAG) != 0;
    info.isbinary = t.binary;
    c.fresultbindings.set(col, &info.length, &info.isnull, b.buffertype, b.bufferlength);
    define(*f, t, n);
    ++n;
  }
  return metadata;
}

void tmsemysqlconnection::bindresult(tmysqlcursor& c, MYSQL_RES* metadata) {
  if (!metadata) return;
  size_t total = 0;
  for (unsigned int col = 0; col < c.fcolumncount; ++col)
    total += c.fresultbindings.bufferlength(col);
  c.fdatablock = std::make_unique_for_overwrite<char[]>(total ? total : 1);
  char* p = c.fdatablock.get();
  for (unsigned int col = 0; col < c.fcolumncount; ++col) {
    const unsigned long len = c.fresultbindings.bufferlength(col);
    if (len == 0) continue;
    c.fresultbindings.setbuffer(col, p, len);
    c.fbindinginfo[col].buffer = p;
    p += len;
  }
  mysqlapi.mysql_free_result(metadata);
  if (mysqlapi.mysql_stmt_bind_result(c.fstatement, c.fresultbindings.data()) != 0) {
    // The statement stays prepared for the next open, but its unread rows
    // would block every other statement on the client connection.
    try {
      checkstmterror("Failed to bind result: %s", c.fstatement, c.fconn);
    } catch (...) {
      mysqlapi.mysql_stmt_free_result(c.fstatement);
      throw;
    }
  }
}

// ---- rows ------------------------------------------------------------------------------

bool tmsemysqlconnection::fetch(TSQLCursor& cursor) {
  tmysqlcursor& c = mysqlcursor(cursor);
  // Once feof is set the server is not asked again until internalexecute clears it.
  if (!givesrows(c.fstatementtype) || c.feof || !c.fstatement) return false;
  const int r = mysqlapi.mysql_stmt_fetch(c.fstatement);
  // Truncation still means a row: it is expected for long text and for columns without a buffer,
  // and loadfield reads those again in full.
  if (r == 0 || r == fetchtruncated) return true;
  if (r == fetchnodata) {
    c.feof = true;
    // Ends the result at once, so that the client connection can run another statement while the
    // cursor stays open.
    mysqlapi.mysql_stmt_free_result(c.fstatement);
    return false;
  }
  checkstmterror("Error fetching row data: %s", c.fstatement, c.fconn);
}

namespace {
// Points the column's record at dest for one mysql_stmt_fetch_column and back
// at its fixed buffer afterwards.
int fetchcolumn(tmysqlcursor& c, unsigned int col, char* dest, unsigned long length) {
  void* fixed = c.fresultbindings.buffer(col);
  const unsigned long fixedlength = c.fresultbindings.bufferlength(col);
  c.fresultbindings.setbuffer(col, dest, length);
  const int r = mysqlapi.mysql_stmt_fetch_column(c.fstatement, c.fresultbindings.record(col), col, 0);
  // Put back on failure too, since textbytes takes the record's buffer length as the size of the
  // fixed buffer when the next row comes.
  c.fresultbindings.setbuffer(col, fixed, fixedlength);
  return r;
}

// The values that the rows' loop copies itself, as loading the field does.
void loadinteger(const mysqlbindinginfo& info, int index, trecordbuilder& record) {
  int32_t v;
  std::memcpy(&v, info.buffer, sizeof v);
  record.setint32(index, v);
}
// A memo or blob value, read whole into the record; false when the read failed.
bool loadbytes(tmysqlcursor& c, unsigned int col, int index, trecordbuilder& record) {
  const unsigned long length = c.fbindinginfo[col].length;
  if (length == 0) {
    record.setblob(index, {});
    return true;
  }
  return fetchcolumn(c, col, record.allocblob(index, length), length) == 0;
}

// A value that its field cannot hold fails the open instead of loading as
// another number. The rest of the result is dropped first, so that the client
// connection is free for the next statement.
[[noreturn]] void outofrange(tmysqlcursor& c, const TField& field, std::string_view value) {
  const std::string text =
      formatmessage("\"%s\" is out of range for field %s", {value, field.fieldname()});
  // Stops later fetches, as the rows are about to be dropped.
  c.feof = true;
  mysqlapi.mysql_stmt_free_result(c.fstatement);
  DatabaseError(text, dynamic_cast<const tcomponent*>(c.fclient));
}
}  // namespace

std::string_view tmsemysqlconnection::textbytes(tmysqlcursor& c, unsigned int col,
                                                std::string& whole) {
  const mysqlbindinginfo& info = c.fbindinginfo[col];
  const unsigned long length = info.length;
  if (!info.nobuffer && length <= c.fresultbindings.bufferlength(col))
    return {info.buffer, length};
  if (length == 0) return {};
  whole.resize(length);
  if (fetchcolumn(c, col, whole.data(), length) != 0)
    checkstmterror("Error fetching row data: %s", c.fstatement, c.fconn);
  return whole;
}

bool tmsemysqlconnection::loadfield(TSQLCursor& cursor, TField& field, void* buffer) {
  tmysqlcursor& c = mysqlcursor(cursor);
  auto& record = *static_cast<trecordbuilder*>(buffer);
  const int index = field.recordindex();
  const int32_t fieldno = field.fieldno();
  if (fieldno < 1 || static_cast<size_t>(fieldno) > c.ffieldmap.size()) return false;
  const unsigned int col = c.ffieldmap[static_cast<size_t>(fieldno - 1)];
  mysqlbindinginfo& info = c.fbindinginfo[col];
  if (info.isnull) return false;

  switch (field.datatype()) {
    case ftString: {
      std::string whole;
      const std::string_view bytes = textbytes(c, col, whole);
      widetext text;
      if (info.isbinary) {
        text = latin1towide(bytes);  // one character per byte, 0 to 255
      } else if (!(c.futf8 ? tryutf8towide(bytes, text) : trysystowide(bytes, text))) {
        text = u"?";
      }
      cuttocharacters(text, field.size());
      record.setwstring(index, text);
      return true;
    }
    case ftInteger:
      loadinteger(info, index, record);
      return true;
    case ftLargeint: {
      int64_t v;
      std::memcpy(&v, info.buffer, sizeof v);
      if (info.isunsigned && v < 0) outofrange(c, field, std::to_string(static_cast<uint64_t>(v)));
      record.setint64(index, v);
      return true;
    }
    case ftFloat: {
      double v;
      std::memcpy(&v, info.buffer, sizeof v);
      record.setfloat(index, v);
      return true;
    }
    case ftBCD: {
      std::string whole;
      const std::string_view text = textbytes(c, col, whole);
      const std::optional<int64_t> v = decimalcurrency(text);
      if (!v) outofrange(c, field, text);
      record.setbcd(index, *v);
      return true;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      MYSQL_TIME t;
      std::memcpy(&t, info.buffer, sizeof t);
      // A day or month 0 would count back into another, real day.
      if (field.datatype() != ftTime && zeroindate(t)) outofrange(c, field, datetimetext(t));
      record.setdatetime(index, field.datatype() == ftTime ? timespanvalue(t) : datetimevalue(t));
      return true;
    }
    case ftMemo:
    case ftBlob:
      if (!loadbytes(c, col, index, record))
        checkstmterror("Error fetching row data: %s", c.fstatement, c.fconn);
      return true;
    default:
      return false;
  }
}

bool tmsemysqlconnection::loadrows(TSQLCursor& cursor, int64_t count,
                                   const std::vector<TField*>& fields, trecordbuilder& record) {
  tmysqlcursor& c = mysqlcursor(cursor);
  // What each field's load looks up, looked up once for all the rows; the
  // values that are copied as they are load here, the others as loadfield
  // loads them.
  struct column {
    TField* field;
    int index;
    int col;  // -1: the field has no column, its value is null
    TFieldType type;
  };
  std::vector<column> columns;
  columns.reserve(fields.size());
  for (TField* f : fields) {
    const int32_t fieldno = f->fieldno();
    const bool known = fieldno >= 1 && static_cast<size_t>(fieldno) <= c.ffieldmap.size();
    columns.push_back({f, f->recordindex(),
                       known ? static_cast<int>(c.ffieldmap[static_cast<size_t>(fieldno - 1)]) : -1,
                       f->datatype()});
  }
  for (; count != 0; --count) {
    if (!tmsemysqlconnection::fetch(c)) return false;
    record.reset();
    for (const column& k : columns) {
      if (k.col < 0 || c.fbindinginfo[static_cast<size_t>(k.col)].isnull) {
        record.setnull(k.index);
        continue;
      }
      const auto col = static_cast<unsigned int>(k.col);
      switch (k.type) {
        case ftInteger:
          loadinteger(c.fbindinginfo[col], k.index, record);
          break;
        case ftMemo:
        case ftBlob:
          if (!loadbytes(c, col, k.index, record))
            checkstmterror("Error fetching row data: %s", c.fstatement, c.fconn);
          break;
        default:
          if (!tmsemysqlconnection::loadfield(c, *k.field, &record)) record.setnull(k.index);
      }
    }
    record.commit();
  }
  return true;
}

// ---- index information -------------------------------------------------------------------

namespace {
// The index information's own statement record: the statement is released and
// the record freed on every way out, as a temporary query's would be.
class indexstatement {
 public:
  indexstatement(tmsemysqlconnection& connection, tobject* client)
      : fconnection(connection), fcursor(connection.allocatecursorhandle(client, "")) {}
  ~indexstatement() {
    if (fcursor->fprepared) fconnection.unpreparestatement(*fcursor);
    fconnection.deallocatecursorhandle(fcursor);
  }
  indexstatement(const indexstatement&) = delete;
  indexstatement& operator=(const indexstatement&) = delete;
  tmysqlcursor& cursor() { return mysqlcursor(*fcursor); }

 private:
  tmsemysqlconnection& fconnection;
  std::unique_ptr<TSQLCursor> fcursor;
};

int64_t indexinteger(const tmysqlcursor& c, unsigned int col, TFieldType type) {
  const mysqlbindinginfo& info = c.fbindinginfo[col];
  if (info.isnull) return 0;
  if (type == ftLargeint) {
    int64_t v;
    std::memcpy(&v, info.buffer, sizeof v);
    return v;
  }
  int32_t v;
  std::memcpy(&v, info.buffer, sizeof v);
  return v;
}

struct indexrow {
  std::string keyname, columnname;
  bool unique;
};
}  // namespace

void tmsemysqlconnection::updateindexdefs(TIndexDefs& indexdefs, const std::string& tablename) {
  if (!Transaction()) DatabaseError("Transaction of connection not set");
  // The statement runs as a temporary query of no name on the connection's
  // transaction would run it, with the same client calls in the same order,
  // but without the query's fields and records: only three columns are read.
  if (!Connected()) open();
  if (!Transaction()->Active()) Transaction()->starttransaction();
  tcomponent unnamed(nullptr);  // what the statement's errors name
  indexstatement statement(*this, &unnamed);
  tmysqlcursor& c = statement.cursor();
  c.fstatementtype = stSelect;  // a "show" statement gives rows
  TParams noparams;
  const widetext text = u"show index from " + systowide(tablename);
  preparestatement(c, *Transaction(), trimtrailingblanks(text), &noparams);
  internalexecute(c, *Transaction(), &noparams);
  // The columns a temporary query would have made fields of, in order, and
  // which of them the index information reads.
  struct indexcolumn {
    unsigned int col;
    TFieldType type;
    int32_t size;
  };
  std::vector<indexcolumn> columns;
  columns.reserve(c.fcolumncount);
  const std::string_view wanted[] = {"Key_name", "Column_name", "Non_unique"};
  int found[] = {-1, -1, -1};
  auto define = [&](const MYSQL_FIELD& f, const mysqlcolumntype& t, int32_t fieldno) {
    for (size_t w = 0; w < std::size(wanted); ++w)
      if (found[w] < 0 && f.name_length == wanted[w].size() && sameiname(f.name, wanted[w]))
        found[w] = static_cast<int>(columns.size());
    columns.push_back({c.ffieldmap[static_cast<size_t>(fieldno - 1)], t.type, t.size});
  };
  MYSQL_RES* metadata = describeresult(c, define);
  bindresult(c, metadata);
  const bool utf8 = (controlleroptions() & dbo_utf8) != 0;

  // The bytes of a value as loading it into its field reads them: the
  // client calls are the same.
  std::string whole;
  std::string_view bytes;
  auto read = [&](const indexcolumn& column) {
    const bool bytesvalue = column.type == ftString || column.type == ftBCD ||
                            column.type == ftMemo || column.type == ftBlob;
    bytes = bytesvalue && !c.fbindinginfo[column.col].isnull ? textbytes(c, column.col, whole)
                                                            : std::string_view{};
  };
  // A name as the temporary query's string field gives it: converted as the
  // connection's texts are, cut to the field's size, without its blanks.
  auto name = [&](const indexcolumn& column) {
    read(column);
    widetext text;
    if (!(utf8 ? tryutf8towide(bytes, text) : trysystowide(bytes, text))) text = u"?";
    if (column.type == ftString) cuttocharacters(text, column.size);
    return widetosys(trimblanks(text));
  };
  std::vector<indexrow> rows;
  while (fetch(c)) {
    indexrow row{{}, {}, false};
    for (size_t i = 0; i < columns.size(); ++i) {
      const indexcolumn& column = columns[i];
      if (static_cast<int>(i) == found[0]) row.keyname = name(column);
      else if (static_cast<int>(i) == found[1]) row.columnname = name(column);
      else if (static_cast<int>(i) == found[2])
        row.unique = indexinteger(c, column.col, column.type) == 0;
      else read(column);  // what loading the field reads beyond its buffer
    }
    rows.push_back(std::move(row));
  }
  // As the temporary query's field lookups would, once its rows are read.
  for (size_t w = 0; w < std::size(wanted); ++w)
    if (found[w] < 0) DatabaseErrorFmt("Field not found : \"%s\"", {wanted[w]}, &unnamed);

  for (size_t r = 0; r < rows.size();) {
    TIndexDef& def = indexdefs.add();
    def.Name = rows[r].keyname;
    if (def.Name == "PRIMARY") def.Options |= indexoption(ixPrimary);
    if (rows[r].unique) def.Options |= indexoption(ixUnique);
    std::string fields;
    do {
      fields += rows[r].columnname;
      fields += ';';
      ++r;
    } while (r < rows.size() && rows[r].keyname == def.Name);
    fields.pop_back();
    def.Fields = std::move(fields);
  }
}

std::string tmsemysqlconnection::getprimarykeyfield(const std::string&, TSQLCursor& cursor) {
  // Filled by addfielddefs, so it is meaningful only after that call, and empty when no column is
  // both primary key and auto-increment.
  return mysqlcursor(cursor).fprimarykeyfieldname;
}

TStatementType tmsemysqlconnection::strtostatementtype(std::string_view word) const {
  // "show" gives rows, so it has to count as a select to be prepared on the server and fetched;
  // updateindexdefs reads its index list that way.
  if (sameiname(word, "show")) return stSelect;
  return tsqlconnection::strtostatementtype(word);
}
