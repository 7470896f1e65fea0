#pragma once
// A connection, transaction, data source and query built in code the way the
// stored form definition configures them, over the private server and the
// tracing shim. Traces come back with handles renamed in order of first
// appearance: H for the client connection, S1, S2, ... for statements and
// M1, M2, ... for result metadata.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/datasource.hpp"
#include "db/fields.hpp"
#include "db/sqlquery.hpp"
#include "db/sqltransaction.hpp"
#include "mysql/mysqlconnection.hpp"
#include "support/dbtest.hpp"

using strings = std::vector<std::string>;

// "Class: message" of what f raises, or "(no failure)".
std::string failure(const std::function<void()>& f);

class queryfixture : public dbtest::dbtest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // q1 as stored: "select * from smalltable;", the two stored field
  // definitions, its own data source as master, the connection and transaction.
  tmsesqlquery& storedquery();
  // A query on the same connection with no data source, so it stays open.
  tmsesqlquery& plainquery(const std::u16string& sql);

  strings calls() const;
  void cleartrace() { shim->cleartrace(); }
  // Statements the server logged on the query's client connection since the
  // fixture was set up, as "Command argument"; waits for at least that many.
  strings servercommands(size_t atleast = 0) const;
  // A name unique to this test process, for tables of its own.
  std::string ownname(const std::string& stem) const;
  std::string admin(const std::string& sql) { return ::dbtest::adminquery(sql); }

  std::unique_ptr<::dbtest::shimsession> shim;
  std::unique_ptr<::dbtest::generallog> log;
  std::unique_ptr<tcomponent> form;
  tmsemysqlconnection* conn = nullptr;
  tmsesqltransaction* trans = nullptr;
  tmsedatasource* source = nullptr;
  tmsesqlquery* q1 = nullptr;
  std::vector<std::string> droptables;
};
