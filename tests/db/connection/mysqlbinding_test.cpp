// Loading the client library through the binding, over the shim's variants:
// the file-name list, the entry-point table, reference counting and the
// version rule. No server is needed: every failure here comes before a
// client connection is opened.
#include <gtest/gtest.h>

#include <set>

#include "db/dberrors.hpp"
#include "mysql/mysqlconnection.hpp"
#include "mysql/mysqldynlib.hpp"
#include "support/dbtest.hpp"

namespace {

const std::string shimdir = FWSHIM_DIR;

std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.classname()) + ": " + e.message();
  }
  return "(no failure)";
}

TEST(mysqlbinding, tablesandnamelist) {
  auto names = mysqldefaultlibnames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[0], "libmariadb.so.3");
  EXPECT_STREQ(names[1], "libmysqlclient.so.21");

  auto required = mysqlrequiredfuncs();
  ASSERT_EQ(required.size(), 92u);
  std::set<std::string> distinct;
  for (const funcinfoty& f : required) distinct.insert(f.name);
  EXPECT_EQ(distinct.size(), 90u);
  EXPECT_STREQ(required[0].name, "mysql_affected_rows");
  EXPECT_STREQ(required[31].name, "mysql_server_end");
  EXPECT_STREQ(required[32].name, "mysql_server_init");
  EXPECT_STREQ(required[52].name, "mysql_server_end");
  EXPECT_STREQ(required[53].name, "mysql_server_init");
  EXPECT_STREQ(required[91].name, "mysql_get_character_set_info");
  auto optional = mysqloptionalfuncs();
  ASSERT_EQ(optional.size(), 3u);
  EXPECT_STREQ(optional[0].name, "mysql_get_ssl_cipher");
  EXPECT_STREQ(optional[1].name, "mariadb_get_infov");
  EXPECT_STREQ(optional[2].name, "mysql_optionsv");
}

TEST(mysqlbinding, nolibraryfilenamesthemall) {
  const std::string a = shimdir + "/absent/libmariadb.so.3", b = shimdir + "/absent/libmysqlclient.so.21";
  setmysqllibnames({a, b});
  EXPECT_EQ(failure([] { initializemysql(); }),
            "Exception: Can not load MySQL library. Library \"" + a + "\",\"" + b + "\" not found.");
  EXPECT_EQ(mysqldynlib.refcount, 0);
  EXPECT_EQ(mysqldynlib.libhandle, nullptr);
}

TEST(mysqlbinding, missingentrypointnamesthefirstintableorder) {
  dbtest::shimsession shim(shimdir, "missing");
  const std::vector<std::string> list{shim.library()};
  EXPECT_EQ(failure([&] { initializemysql(list); }),
            "Exception: Can not load MySQL library. Library \"" + shim.library() +
                "\": Function \"mysql_stmt_close\" not found.");
  EXPECT_EQ(mysqldynlib.refcount, 0);
  EXPECT_EQ(mysqldynlib.libhandle, nullptr);
  EXPECT_EQ(mysqlapi.mysql_init, nullptr);
  EXPECT_EQ(shim.calls(true), (std::vector<std::string>{"#load", "#unload"}));
}

TEST(mysqlbinding, sharedbyreferencecountandunloadedbythelast) {
  dbtest::shimsession shim(shimdir, "nossl");
  setmysqllibnames({shim.library()});
  initializemysql();
  initializemysql();
  EXPECT_EQ(mysqldynlib.refcount, 2);
  EXPECT_EQ(mysqldynlib.libname, shim.library());
  // Lacking the optional entry point is no failure.
  EXPECT_EQ(mysqlapi.mysql_get_ssl_cipher, nullptr);
  EXPECT_NE(mysqlapi.mariadb_get_infov, nullptr);
  EXPECT_NE(mysqlapi.mysql_server_end, nullptr);
  releasemysql();
  EXPECT_EQ(mysqldynlib.refcount, 1);
  EXPECT_EQ(shim.calls(true), std::vector<std::string>{"#load"});
  releasemysql();
  EXPECT_EQ(mysqldynlib.refcount, 0);
  EXPECT_EQ(mysqldynlib.libhandle, nullptr);
  EXPECT_EQ(mysqlapi.mysql_init, nullptr);
  EXPECT_EQ(shim.calls(true), (std::vector<std::string>{"#load", "#unload"}));
  releasemysql();  // nothing left to give back
  EXPECT_EQ(mysqldynlib.refcount, 0);
}

// The version rule and what fails before the connection is opened, in the
// order the connect checks them.
struct versioncase {
  const char* variant;
  const char* version;  // reported by the shim; empty for the library's own
  const char* databasename;
  const char* expected;  // the failure
  int is51;              // -1: left as it was
  const char* versioncall;
};

void PrintTo(const versioncase& c, std::ostream* os) {
  *os << c.variant << " " << (*c.version ? c.version : "own") << " \"" << c.databasename << "\"";
}

class connectversion : public ::testing::TestWithParam<versioncase> {};

TEST_P(connectversion, checkedbeforeanyclientconnection) {
  const versioncase& c = GetParam();
  dbtest::shimsession shim(shimdir, c.variant);
  shim.clientversion(c.version);
  setmysqllibnames({shim.library()});
  tmsemysqlconnection conn(nullptr);
  conn.setname("tmsemysqlconnection1");
  conn.setDatabaseName(utf8towide(c.databasename));
  for (bool before : {false, true}) {
    is51 = before;
    EXPECT_EQ(failure([&] { conn.setConnected(true); }), c.expected);
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(is51, c.is51 < 0 ? before : c.is51 == 1);
  }
  // The library stays loaded and each failed connect keeps its reference.
  EXPECT_EQ(mysqldynlib.refcount, 2);
  EXPECT_EQ(shim.calls(), (std::vector<std::string>{c.versioncall, c.versioncall}));
}

const char* const versionfailure =
    "Exception: tmsemysqlconnection1: MySql client version must be >= 5.0.";
const char* const nodatabase =
    "EDatabaseError: tmsemysqlconnection1 : Database connect string (DatabaseName) not filled in!";
const char* const infov = "mariadb_get_infov(NULL, 4, ptr)";

INSTANTIATE_TEST_SUITE_P(
    cases, connectversion,
    ::testing::Values(versioncase{"full", "40122", "bramwit_quillmark", versionfailure, -1, infov},
                      // the version message wins over the empty database name
                      versioncase{"full", "40100", "", versionfailure, -1, infov},
                      versioncase{"full", "50045", "", nodatabase, 0, infov},
                      versioncase{"full", "50100", " ", nodatabase, 1, infov},
                      versioncase{"full", "80030", "''", nodatabase, 1, infov},
                      // MariaDB's own version, 10.x and later
                      versioncase{"full", "", "", nodatabase, 1, infov},
                      // without MariaDB's query the plain client version counts:
                      // Connector/C's own package version (3.x) is below 5.0
                      versioncase{"noinfo", "50100", "", nodatabase, 1,
                                  "mysql_get_client_version()"},
                      versioncase{"noinfo", "", "x", versionfailure, -1,
                                  "mysql_get_client_version()"}),
    [](const auto& info) {
      return std::string(info.param.variant) + "_" +
             (*info.param.version ? info.param.version : "own") + "_" +
             std::to_string(info.index);
    });

TEST(connectversion, missinglibrarywinsoverversionanddatabasename) {
  dbtest::shimsession shim(shimdir, "full");
  shim.clientversion("40100");
  const std::string absent = shimdir + "/absent/libmariadb.so.3";
  setmysqllibnames({absent});
  tmsemysqlconnection conn(nullptr);
  conn.setname("tmsemysqlconnection1");
  EXPECT_EQ(failure([&] { conn.setConnected(true); }),
            "Exception: Can not load MySQL library. Library \"" + absent + "\" not found.");
  EXPECT_EQ(mysqldynlib.refcount, 0);
}

}  // namespace
