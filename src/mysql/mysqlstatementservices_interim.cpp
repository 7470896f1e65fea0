// Interim definitions of the connection's statement services, so that
// everything links until the statement record lands in mysqlcursor.cpp and
// mysqlstatements.cpp; that change deletes this file.
#include "mysql/mysqlconnection.hpp"

// Each body here names the base class explicitly. The qualified call is bound to tsqlconnection's
// version, whereas an unqualified one would find this class's own function again and recurse
// without end.
std::unique_ptr<TSQLCursor> tmsemysqlconnection::allocatecursorhandle(tobject* client,
                                                                      std::string_view name) {
  return tsqlconnection::allocatecursorhandle(client, name);
}
// The owning pointer travels on by reference, so whatever the base class does to it happens to the
// caller's own pointer.
void tmsemysqlconnection::deallocatecursorhandle(std::unique_ptr<TSQLCursor>& cursor) {
  tsqlconnection::deallocatecursorhandle(cursor);
}
// params is handed on as it came, null included; nothing is checked on this level.
void tmsemysqlconnection::preparestatement(TSQLCursor& cursor, tsqltransaction& transaction,
                                           std::u16string_view sql, TParams* params) {
  tsqlconnection::preparestatement(cursor, transaction, sql, params);
}
void tmsemysqlconnection::unpreparestatement(TSQLCursor& cursor) {
  tsqlconnection::unpreparestatement(cursor);
}
void tmsemysqlconnection::internalexecute(TSQLCursor& cursor, tsqltransaction& transaction,
                                          TParams* params) {
  tsqlconnection::internalexecute(cursor, transaction, params);
}
void tmsemysqlconnection::addfielddefs(TSQLCursor& cursor, TFieldDefs& fielddefs) {
  tsqlconnection::addfielddefs(cursor, fielddefs);
}
bool tmsemysqlconnection::fetch(TSQLCursor& cursor) { return tsqlconnection::fetch(cursor); }
bool tmsemysqlconnection::loadfield(TSQLCursor& cursor, TField& field, void* buffer) {
  return tsqlconnection::loadfield(cursor, field, buffer);
}
void tmsemysqlconnection::updateindexdefs(TIndexDefs& indexdefs, const std::string& tablename) {
  tsqlconnection::updateindexdefs(indexdefs, tablename);
}
std::string tmsemysqlconnection::getprimarykeyfield(const std::string& tablename,
                                                    TSQLCursor& cursor) {
  return tsqlconnection::getprimarykeyfield(tablename, cursor);
}
// MySQL's SHOW returns a result set, so it is classed with the selects. The test must come first:
// "show" ends here with stSelect, while a word such as "update" fails it and gets whatever the
// base class answers.
TStatementType tmsemysqlconnection::strtostatementtype(std::string_view word) const {
  if (sameiname(word, "show")) return stSelect;
  return tsqlconnection::strtostatementtype(word);
}
