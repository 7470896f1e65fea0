#pragma once
// The statement record of a query on a MySQL connection: one server
// statement from its first preparation to the query's close, with the result
// metadata of the preparation, the result bindings and the fixed buffers the
// fetch fills.
#include <mysql.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlcursor.hpp"
#include "mysql/mysqlfieldtypes.hpp"
#include "rtl/widestring.hpp"

class tobject;
class tmysqltrans;

// What the fetch leaves for one result column.
struct mysqlbindinginfo {
  unsigned long length = 0;   // the value's length in bytes
  char* buffer = nullptr;     // the column's fixed buffer in the data block
  my_bool isnull = 0;
  bool nobuffer = false;      // the value is fetched on its own
  bool isunsigned = false;    // the column's integers have no sign
  bool isbinary = false;      // the column's strings are bytes, not text
};

class tmysqlcursor : public TSQLCursor {
 public:
  tmysqlcursor(tobject* client, std::string_view name) : fclient(client), fname(name) {}

  tobject* fclient;   // the query the record serves
  std::string fname;  // the query's name
  tmysqltrans* ftrans = nullptr;
  MYSQL* fconn = nullptr;
  MYSQL_STMT* fstatement = nullptr;
  MYSQL_RES* fmetadata = nullptr;  // from the preparation, kept until the release
  unsigned int fcolumncount = 0;

  mysqlbindarray fresultbindings;  // one record per result column
  std::vector<mysqlbindinginfo> fbindinginfo;
  std::unique_ptr<char[]> fdatablock;  // the fixed buffers, in column order
  // For each field definition (field number less one) the column it reads.
  std::vector<unsigned int> ffieldmap;
  std::string fprimarykeyfieldname;  // the auto-increment key column
  uint64_t flastinsertid = 0;
  bool feof = false;  // the end of the data was reached

  // Parameter markers of the prepared text, in text order (a "?" has an
  // empty name); each run binds one input record per marker.
  std::vector<std::string> fparamnames;

  // The text of a statement run without preparing it.
  widetext fsql;

  // Whether the character set reads as UTF-8 (dso_utf8) and memo columns
  // become strings (dso_stringmemo), as the query asks.
  bool futf8 = false;
  bool fstringmemo = false;
};
