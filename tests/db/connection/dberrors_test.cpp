/*
 * Pins the message texts of the database exceptions and the data that the MySQL one carries. A
 * thrown exception is turned into its class name and message, so one comparison covers both type
 * and text. The helpers are called directly, and nothing here connects to a server.
 */
#include <gtest/gtest.h>

#include <functional>

#include "db/dberrors.hpp"
#include "mysql/mysqlconnection.hpp"

namespace {

std::string raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.classname()) + ": " + e.message();
  }
  return "(nothing raised)";
}

TEST(dberrors, messageforms) {
  tcomponent q1(nullptr), unnamed(nullptr);
  q1.setname("q1");
  // The separator depends on the helper: DatabaseError and DatabaseErrorFmt put "q1 : " before the
  // text, while checkdatabase, checktransaction and emysqlerror put "q1: ". A placeholder without
  // an argument stays as it is, so "%s%s" with one argument gives "only%s".
  struct formcase {
    std::function<void()> raise;
    const char* expected;
  } cases[] = {
      {[&] { DatabaseError("Cannot open a non-select statement", &q1); },
       "EDatabaseError: q1 : Cannot open a non-select statement"},
      {[&] { DatabaseError("SQL statement not set"); }, "EDatabaseError: SQL statement not set"},
      {[&] { DatabaseError("SQL statement not set", &unnamed); },
       "EDatabaseError: SQL statement not set"},
      // the formatted variant does not test the name
      {[&] { DatabaseErrorFmt("Field not found : \"%s\"", {"x"}, &unnamed); },
       "EDatabaseError:  : Field not found : \"x\""},
      {[&] { DatabaseErrorFmt("%s and %s, 100%%", {"a", "b"}, &q1); },
       "EDatabaseError: q1 : a and b, 100%"},
      {[&] { DatabaseErrorFmt("%s%s", {"only"}); }, "EDatabaseError: only%s"},
      {[&] { checkdatabase("q1", nullptr); }, "EDatabaseError: q1: Database not assigned!"},
      {[&] { checktransaction("q1", nullptr); }, "EDatabaseError: q1: Transaction not set"},
      {[&] { throw emysqlerror(&q1, "Server connect failed: no", 2002, u"no", "HY000"); },
       "emysqlerror: q1: Server connect failed: no"},
  };
  for (const formcase& c : cases) EXPECT_EQ(raised(c.raise), c.expected);
  tmsemysqlconnection db(nullptr);
  EXPECT_EQ(raised([&] { checkdatabase("q1", &db); }), "(nothing raised)");
}

TEST(dberrors, mysqlerrorcarriesclienterror) {
  tcomponent c(nullptr);
  c.setname("tmsemysqlconnection1");
  try {
    throw emysqlerror(&c, "failed to select database: x", 1049, u"Unknown database 'x'", "42000");
  } catch (const econnectionerror& e) {
    EXPECT_EQ(e.error(), 1049);
    EXPECT_EQ(e.errormessage(), u"Unknown database 'x'");
    // The reference cast throws std::bad_cast if the object is no emysqlerror, and the pointer
    // cast below gives null if it is no EDatabaseError, so both also test the class hierarchy.
    EXPECT_EQ(dynamic_cast<const emysqlerror&>(e).sqlstate(), "42000");
    EXPECT_NE(dynamic_cast<const EDatabaseError*>(&e), nullptr);
  }
}

}  // namespace
