// Statement kinds that the MySQL connection keeps unprepared: those that give
// rows fail at once, before any client call (no client library is loaded
// here, so a call would not return); the others wait to be run as text.
#include <gtest/gtest.h>

#include "db/sqlquery.hpp"
#include "db/sqltransaction.hpp"
#include "mysql/mysqlconnection.hpp"
#include "mysql/mysqlcursor.hpp"

namespace {

struct keptcase {
  TStatementType type;
  uint32_t options;
  bool fails;
};

TEST(unpreparedstatements, thoseThatGiveRowsFailBeforeAnyClientCall) {
  tcomponent form(nullptr);
  auto* conn = new tmsemysqlconnection(&form);
  auto* trans = new tmsesqltransaction(&form);
  auto* query = new tmsesqlquery(&form);
  query->setname("q1");
  const keptcase cases[] = {
      {stExecProcedure, 0, true},
      {stSelect, myo_nopreparedstatements, true},
      {stExecProcedure, myo_nopreparedstatements, true},
      {stDDL, 0, false},
      {stNone, 0, false},
      {stInsert, myo_nopreparedstatements, false},
  };
  for (const keptcase& c : cases) {
    SCOPED_TRACE("statement type " + std::to_string(c.type));
    conn->setoptions(c.options);
    std::unique_ptr<TSQLCursor> cursor = conn->allocatecursorhandle(query, "q1");
    cursor->fstatementtype = c.type;
    std::string failure;
    try {
      conn->preparestatement(*cursor, *trans, u"execute s", nullptr);
    } catch (const EDatabaseError& e) {
      failure = e.message();
    }
    EXPECT_EQ(failure, c.fails ? "q1 : Cannot open a statement that is run without preparing it" : "");
    EXPECT_EQ(cursor->fprepared, !c.fails);
    EXPECT_EQ(static_cast<tmysqlcursor&>(*cursor).fstatement, nullptr);
    conn->deallocatecursorhandle(cursor);
  }
}

}  // namespace
