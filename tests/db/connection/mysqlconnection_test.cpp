// The MySQL connection and its transaction against the private server, loaded
// the way a stored form loads them: created in stored order while being
// loaded, references resolved, then the loaded steps in stored order; the
// installation's settings come from a connection.conf of the test's own.
// The shim traces every client call; the server's general log shows what
// arrived.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <memory>

#include "db/dberrors.hpp"
#include "db/sqltransaction.hpp"
#include "mysql/mysqlconnection.hpp"
#include "mysql/mysqldynlib.hpp"
#include "rtl/sysexceptions.hpp"
#include "support/dbtest.hpp"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

// Turns the outcome of f into one string, so that a test can compare the exception's class and
// message at once, as in "EAbort: Operation aborted". Only Exception and its descendants are
// caught; anything else passes through and fails the test.
std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.classname()) + ": " + e.message();
  }
  return "(no failure)";
}

// Joins command and argument with one blank even when the argument is empty, which is why a
// closing entry is expected as "Quit " with a blank at its end.
std::vector<std::string> commands(const std::vector<dbtest::logentry>& entries) {
  std::vector<std::string> r;
  for (const dbtest::logentry& e : entries) r.push_back(e.command + " " + e.argument);
  return r;
}

// Fixture that puts the shim between the connection and the real client library, writes the
// settings file and builds the two components on demand. Tests that need another password rewrite
// the settings before they call load().
class serverconnection : public dbtest::dbtest {
 protected:
  void SetUp() override {
    dbtest::dbtest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the server's data is used.
    if (IsSkipped() || HasFatalFailure()) return;
    shim = std::make_unique<::dbtest::shimsession>(FWSHIM_DIR, "full");
    // The library names must point at the shim before the first connection loads the client
    // library.
    setmysqllibnames({shim->library()});
    // The process id keeps test processes that run at the same time from sharing a settings
    // directory.
    confdir = fs::temp_directory_path() / ("fw-conn-" + std::to_string(getpid()));
    fs::create_directories(confdir / "fenwright");
    setenv("XDG_CONFIG_HOME", confdir.c_str(), 1);
    writesettings("localhost", server.password);
    log = std::make_unique<::dbtest::generallog>(server.generallog);
  }
  void TearDown() override {
    // The components go first, while the shim and the log still exist. Resetting an empty pointer
    // does nothing, so tests may destroy the form themselves.
    form.reset();
    fs::remove_all(confdir);
  }

  void writesettings(const std::string& host, const std::string& password) {
    const std::string path = (confdir / "fenwright" / "connection.conf").string();
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before the mode is changed.
    std::ofstream(path) << "[connection]\nhost=" << host << "\npassword=" << password << "\n";
    // A settings file that holds a password is refused when group or others can read it, so
    // without this mode every load() could fail before connecting.
    chmod(path.c_str(), 0600);
  }

  // Builds the connection and the transaction as the stored form holds them
  // and runs their loaded steps; a failing step ends the loading.
  void load(const std::string& databasename = "bramwit_quillmark") {
    form = std::make_unique<tcomponent>(nullptr);
    // The form owns both components; form.reset() destroys them and so triggers the shutdown calls
    // that the tests look at.
    conn = new tmsemysqlconnection(form.get());
    // In the loading state the switches are only remembered. That matters because Connected is
    // written before the database name and the user name, and Active before the transaction has a
    // database.
    conn->includestate(cs_loading);
    conn->setname("tmsemysqlconnection1");
    conn->setConnected(true);
    conn->setDatabaseName(utf8towide(databasename));
    trans = new tmsesqltransaction(form.get());
    trans->includestate(cs_loading);
    trans->setname("tmsesqltransaction1");
    trans->setActive(true);
    trans->setDatabase(conn);
    conn->setTransaction(trans);
    conn->setUserName("bramwit_quillmark");
    // The connection has to come up before the transaction can start on it. If this call throws,
    // the transaction's loaded step is not reached, but conn and trans are already set and the
    // test can still inspect them.
    conn->loaded();
    trans->loaded();
  }

  // The server's id for this client connection, used to pick its entries out of the general log.
  // It reads the client handle, so it must be called before the connection is closed or destroyed.
  long thread() const { return static_cast<long>(conn->handle()->thread_id); }

  std::unique_ptr<::dbtest::shimsession> shim;
  std::unique_ptr<::dbtest::generallog> log;
  std::unique_ptr<tcomponent> form;
  // Both pointers are borrowed from the form and dangle after form.reset(); trans also dangles
  // after a test deletes it.
  tmsemysqlconnection* conn = nullptr;
  tmsesqltransaction* trans = nullptr;
  fs::path confdir;
};

// The expected trace text of a connect. The trace gives the password only as a byte count, so the
// caller passes its length, and it names client handles by the order of their creation: mysql1,
// mysql2 and so on.
std::string connectcall(const std::string& handle, size_t passwordlength) {
  return "mysql_real_connect(" + handle + ", \"localhost\", \"bramwit_quillmark\", <" +
         std::to_string(passwordlength) + " bytes>, NULL, 0, NULL, 0)";
}

TEST_F(serverconnection, startupandshutdownmakeexactlythespecifiedcalls) {
  load();
  ASSERT_TRUE(conn->Connected());
  ASSERT_TRUE(trans->Active());
  EXPECT_EQ(conn->HostName(), "localhost");
  // With true, the trace includes the marks for loading and unloading the library; calls() without
  // it leaves them out.
  EXPECT_EQ(shim->calls(true),
            (strings{"#load", "mariadb_get_infov(NULL, 4, ptr)", "mysql_init(NULL)",
                     connectcall("mysql1", server.password.size()),
                     "mysql_select_db(mysql1, \"bramwit_quillmark\")",
                     "mysql_get_server_info(mysql1)", "mysql_get_host_info(mysql1)",
                     "mysql_real_query(mysql1, \"START TRANSACTION \", 18)"}));
  EXPECT_TRUE(is51);
  // Read now because the handle is gone after form.reset(), while the log is searched by this id
  // again below.
  const long id = thread();
  std::vector<::dbtest::logentry> entries = log->entries(id);
  // An assertion rather than an expectation, since the entries are indexed right after it.
  ASSERT_EQ(entries.size(), 3u) << ::testing::PrintToString(entries);
  EXPECT_EQ(entries[0].command, "Connect");
  // rfind with position 0 finds a match only at the very start, so this is a prefix test; what
  // follows "on " is left open.
  EXPECT_EQ(entries[0].argument.rfind("bramwit_quillmark@localhost on ", 0), 0u);
  EXPECT_EQ(entries[1].command + " " + entries[1].argument, "Init DB bramwit_quillmark");
  // The log drops the statement's final blank; the trace shows all 18 bytes.
  EXPECT_EQ(entries[2].command + " " + entries[2].argument, "Query START TRANSACTION");

  shim->cleartrace();
  form.reset();
  // The order matters: the rollback needs the open client connection, and the library can be
  // unloaded only after its last handle is closed.
  EXPECT_EQ(shim->calls(true),
            (strings{"mysql_query(mysql1, \"ROLLBACK\")", "mysql_close(mysql1)", "#unload"}));
  EXPECT_EQ(mysqldynlib.refcount, 0);
  EXPECT_EQ(mysqldynlib.libhandle, nullptr);
  // The server writes its log on its own schedule, so the closing entry has to be waited for
  // instead of read at once.
  entries = log->waitfor(id, "Quit");
  EXPECT_EQ(commands(entries), (strings{"Connect " + entries[0].argument, "Init DB bramwit_quillmark",
                                        "Query START TRANSACTION", "Query ROLLBACK", "Quit "}));
}

// A failure while loading, what it leaves behind and what the destruction
// that follows sends.
struct failurecase {
  const char* name;
  const char* password;      // null: the right one
  const char* databasename;
  // The client call that the shim makes fail during load(); left empty where the server itself
  // refuses the login or the database.
  const char* shimfail;
  const char* message;       // exact, or the beginning with an ellipsis at its end
  strings callsafter;        // the calls after mysql_real_connect
  // Whether the connection is still connected after the failure. This holds only for the refused
  // start, where the connection's own connect had already finished.
  bool connected;
  strings destructioncalls;
  bool quitlogged;           // the client connection ends at the destruction
};

// Makes the test framework print the case's name instead of the raw bytes of the struct.
void PrintTo(const failurecase& c, std::ostream* os) { *os << c.name; }

class loadfailure : public serverconnection, public ::testing::WithParamInterface<failurecase> {};

// Loads with one planned failure, then checks three things in turn: the message and state, the
// calls made up to the failure, and what destroying the half-loaded form sends.
TEST_P(loadfailure, leavestheconnectionasspecified) {
  const failurecase& c = GetParam();
  // The settings are read while loading, so the wrong password must be in the file before load()
  // runs.
  if (c.password) writesettings("localhost", c.password);
  const std::string message = failure([&] {
    shim->fail(c.shimfail);
    load(c.databasename);
  });
  // Ends the forced failure, so that the calls made during destruction behave normally.
  shim->fail("");
  std::string expected = c.message;
  // An expected text ending in an ellipsis is compared only up to it. For the refused start both
  // texts are cut to the length of the part ending in "SQL syntax", and the server's remaining
  // words do not matter.
  if (expected.size() > 3 && expected.substr(expected.size() - 3) == "...")
    EXPECT_EQ(message.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
  else
    EXPECT_EQ(message, expected);
  EXPECT_EQ(message.find(server.password), std::string::npos);
  EXPECT_EQ(conn->Connected(), c.connected);
  EXPECT_FALSE(trans->Active());
  EXPECT_NE(conn->lasterror(), 0);
  EXPECT_FALSE(conn->lastsqlstate().empty());

  strings calls = shim->calls();
  ASSERT_GE(calls.size(), 3u);
  // The first two calls are the library query and mysql_init, so the connect is at index 2. For
  // "not-the-password" the expected length is 16.
  EXPECT_EQ(calls[2], connectcall("mysql1", c.password ? strlen(c.password) : server.password.size()));
  EXPECT_EQ(strings(calls.begin() + 3, calls.end()), c.callsafter);

  // Both values are taken before the form goes: the id to find the log entries, the handle because
  // in the cases without a Quit nothing else would close it.
  const long id = thread();
  MYSQL* left = conn->handle();
  shim->cleartrace();
  form.reset();
  EXPECT_EQ(shim->calls(), c.destructioncalls);
  if (c.quitlogged) {
    EXPECT_EQ(log->waitfor(id, "Quit").back().command, "Quit");
    EXPECT_EQ(mysqldynlib.libhandle, nullptr);
  } else {
    // Left to the end of the process, the library reference with it; the
    // test gives the client handle back itself.
    EXPECT_EQ(mysqldynlib.refcount, 1);
    // The remaining library reference keeps the library loaded, so its mysql_close can still be
    // called after the connection object is gone.
    mysqlapi.mysql_close(left);
  }
}

// What the connection reads from the handle after a failed call, in this order: text, number,
// SQLSTATE.
const strings errorcalls{"mysql_error(mysql1)", "mysql_errno(mysql1)", "mysql_sqlstate(mysql1)"};
// Takes its first list by value and appends to that copy, so the shared errorcalls is left
// unchanged.
strings with(strings a, const strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    cases, loadfailure,
    ::testing::Values(
        failurecase{"refusedlogin", "not-the-password", "bramwit_quillmark", "",
                    "emysqlerror: tmsemysqlconnection1: Server connect failed: Access denied for "
                    "user 'bramwit_quillmark'@'localhost' (using password: YES)",
                    errorcalls, false, {}, false},
        failurecase{"unknowndatabase", nullptr, "bramwit_quillmark_missing", "",
                    "emysqlerror: tmsemysqlconnection1: failed to select database: Unknown "
                    "database 'bramwit_quillmark_missing'",
                    with({"mysql_select_db(mysql1, \"bramwit_quillmark_missing\")"}, errorcalls), false,
                    {}, false},
        failurecase{"refusedstart", nullptr, "bramwit_quillmark", "mysql_real_query",
                    "emysqlerror: tmsemysqlconnection1: Failed to start transaction: You have an "
                    "error in your SQL syntax...",
                    with({"mysql_select_db(mysql1, \"bramwit_quillmark\")",
                          "mysql_get_server_info(mysql1)", "mysql_get_host_info(mysql1)",
                          "mysql_real_query(mysql1, \"START TRANSACTION \", 18)"},
                         errorcalls),
                    true, {"mysql_close(mysql1)"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The three error reads are the last calls of a refused login: the handle is neither closed at
// once nor at destruction, and the stored number, SQLSTATE and text stay readable on the
// connection.
TEST_F(serverconnection, refusedloginmakesnocallafterward) {
  writesettings("localhost", "not-the-password");
  EXPECT_NE(failure([&] { load(); }), "(no failure)");
  const strings calls = shim->calls();
  EXPECT_EQ(calls.back(), "mysql_sqlstate(mysql1)");
  EXPECT_EQ(conn->lasterror(), 1045);
  EXPECT_EQ(conn->lastsqlstate(), "28000");
  EXPECT_EQ(widetoutf8(conn->lasterrormessage()),
            "Access denied for user 'bramwit_quillmark'@'localhost' (using password: YES)");
  MYSQL* left = conn->handle();
  shim->cleartrace();
  form.reset();
  // The connection never became connected, so its destruction has nothing to end and makes no
  // client call. The handle saved above is therefore still open.
  EXPECT_TRUE(shim->calls().empty());
  mysqlapi.mysql_close(left);
}

TEST_F(serverconnection, rollbackfailswhentheserverendedtheconnection) {
  load();
  const long id = thread();
  ::dbtest::adminquery("KILL " + std::to_string(id));
  // Gives the kill time to take effect before the rollback is tried; the entries returned are not
  // used.
  log->waitfor(id, "Quit", std::chrono::milliseconds(500));
  // The failure comes out of the destructor. Destructors are noexcept by default, so this works
  // only while the transaction's destructor is declared to let exceptions out; otherwise the
  // process would terminate here.
  const std::string message = failure([&] { delete trans; });
  EXPECT_EQ(message.rfind("emysqlerror: tmsemysqlconnection1: Failed to rollback transaction: ", 0), 0u)
      << message;
  // The transaction was marked inactive and let go of the connection.
  EXPECT_TRUE(conn->transactions().empty());
  EXPECT_EQ(conn->Transaction(), nullptr);
  shim->cleartrace();
  form.reset();
  // No second rollback is tried: with the transaction detached, only the client handle is left to
  // be closed.
  EXPECT_EQ(shim->calls(), strings{"mysql_close(mysql1)"});
}

TEST_F(serverconnection, asecondtransactionhasitsownclientconnection) {
  load();
  shim->cleartrace();
  // This transaction is not in the loading state, so its setters act at once and setActive opens
  // the client connection directly.
  auto* second = new tmsesqltransaction(form.get());
  second->setname("second");
  second->setDatabase(conn);
  second->setActive(true);
  // Unlike the first connect, this one does not ask for the server and host information again; it
  // only opens, selects the database and starts.
  EXPECT_EQ(shim->calls(), (strings{"mysql_init(NULL)", connectcall("mysql2", server.password.size()),
                                    "mysql_select_db(mysql2, \"bramwit_quillmark\")",
                                    "mysql_real_query(mysql2, \"START TRANSACTION \", 18)"}));
  // An active transaction cannot be detached from its database. The refusal changes nothing, and
  // the same call succeeds below once the transaction has ended.
  EXPECT_EQ(failure([&] { second->setDatabase(nullptr); }),
            "EDatabaseError: second : Operation cannot be performed on an active transaction");
  shim->cleartrace();
  second->setActive(false);
  second->setDatabase(nullptr);
  EXPECT_EQ(shim->calls(), (strings{"mysql_query(mysql2, \"ROLLBACK\")", "mysql_close(mysql2)"}));
  EXPECT_EQ(conn->transactions().size(), 1u);
  // Attached again, it opens a new one; destroyed while active, it rolls back
  // and closes it.
  second->setDatabase(conn);
  second->setActive(true);
  shim->cleartrace();
  // The handle is mysql3 because each mysql_init gets a new number, even after mysql2 was closed.
  delete second;
  EXPECT_EQ(shim->calls(), (strings{"mysql_query(mysql3, \"ROLLBACK\")", "mysql_close(mysql3)"}));
  EXPECT_TRUE(trans->Active());
}

// The connection reports the failure as for its own connect; the client
// connection opened for the transaction does not outlive it.
TEST_F(serverconnection, asecondtransactionsfailedconnectionisclosed) {
  load();
  auto* second = new tmsesqltransaction(form.get());
  second->setDatabase(conn);
  shim->cleartrace();
  // Set only after load(), so that the first connection is already up and just the second one's
  // database selection fails. The database named in the message is the shim's, not the configured
  // one.
  shim->fail("mysql_select_db");
  EXPECT_EQ(failure([&] { second->setActive(true); }),
            "emysqlerror: tmsemysqlconnection1: failed to select database: Access denied for user "
            "'bramwit_quillmark'@'localhost' to database 'fenwright_shim_refused_database'");
  shim->fail("");
  EXPECT_FALSE(second->Active());
  const strings calls = shim->calls();
  ASSERT_GE(calls.size(), 2u);
  // The error must be read before the close, since the text and number live in the handle that
  // mysql_close frees.
  EXPECT_EQ(calls[calls.size() - 2], "mysql_sqlstate(mysql2)");
  EXPECT_EQ(calls.back(), "mysql_close(mysql2)");
  EXPECT_TRUE(conn->Connected());
  EXPECT_TRUE(trans->Active());
}

// Covers the switches and the main transaction's ties to its connection: writing the current value
// is ignored, while an explicit second start or a replacement of the active transaction raises an
// error.
TEST_F(serverconnection, writingtheswitchestwicedoesnothing) {
  load();
  shim->cleartrace();
  conn->setConnected(true);
  trans->setActive(true);
  EXPECT_TRUE(shim->calls().empty());
  // setActive(true) on an active transaction returns quietly, but calling the start directly
  // reports the misuse.
  EXPECT_EQ(failure([&] { trans->starttransaction(); }), "EDatabaseError: Transaction already active");
  auto* other = new tmsesqltransaction(form.get());
  EXPECT_EQ(failure([&] { conn->setTransaction(other); }),
            "EDatabaseError: Cannot assign transaction while old transaction active!");
  EXPECT_EQ(conn->Transaction(), trans);
  EXPECT_TRUE(shim->calls().empty());
  // Ending with caCommit would commit; destruction never does.
  trans->setAction(caCommit);
  shim->cleartrace();
  delete trans;
  // There is no mysql_close here, because this transaction runs on the connection's own handle. A
  // further transaction closes the handle that was opened for it.
  EXPECT_EQ(shim->calls(), strings{"mysql_query(mysql1, \"ROLLBACK\")"});
  conn->setConnected(false);
  // The second write adds nothing. The trace was not cleared in between, so the earlier rollback
  // is still at its front.
  conn->setConnected(false);
  EXPECT_EQ(shim->calls(), (strings{"mysql_query(mysql1, \"ROLLBACK\")", "mysql_close(mysql1)"}));
}

// Records which events fired, in order.
struct eventlog : tobject {
  strings events;
  // An event carries just a function and an object, with no room for a name. The name is therefore
  // a template argument, which gives each event its own function.
  template <const char* name>
  static void record(tobject* self, tobject*) {
    // The cast holds because handler() always stores this eventlog as the method's object.
    static_cast<eventlog*>(self)->events.push_back(name);
  }
  // The returned method points at this object, which must outlive every component that may still
  // fire it.
  template <const char* name>
  tmethod handler() {
    return tmethod{&record<name>, this};
  }
};
// Named arrays are needed because a string literal cannot be a template argument, while an array
// with static storage can.
constexpr char beforeconnect[] = "beforeconnect", afterconnect[] = "afterconnect",
               beforedisconnect[] = "beforedisconnect", afterdisconnect[] = "afterdisconnect",
               beforestart[] = "beforestart", afterstart[] = "afterstart",
               beforerollback[] = "beforerollback", afterrollback[] = "afterrollback";

TEST_F(serverconnection, eventsfirearoundeachstepbutnotatdestruction) {
  // Hides the fixture's log of the same name. The components keep pointers to it, so the form is
  // reset at the end of the test, before this local goes away.
  eventlog log;
  load();
  // The handlers are attached after load(), so the events of the start-up are not recorded.
  conn->onbeforeconnect = log.handler<beforeconnect>();
  conn->onafterconnect = log.handler<afterconnect>();
  conn->onbeforedisconnect = log.handler<beforedisconnect>();
  conn->onafterdisconnect = log.handler<afterdisconnect>();
  trans->onbeforestart = log.handler<beforestart>();
  trans->onafterstart = log.handler<afterstart>();
  trans->onbeforerollback = log.handler<beforerollback>();
  trans->onafterrollback = log.handler<afterrollback>();
  trans->setActive(false);
  conn->setConnected(false);
  // Starting connects the closed connection first.
  trans->setActive(true);
  EXPECT_EQ(log.events, (strings{beforerollback, afterrollback, beforedisconnect, afterdisconnect,
                                 beforestart, beforeconnect, afterconnect, afterstart}));
  log.events.clear();
  // The transaction is active and the connection open at this point, so both are ended here, yet
  // without firing their events.
  form.reset();
  EXPECT_TRUE(log.events.empty());
}

TEST_F(serverconnection, ahandledconnecterrorbecomesanabort) {
  writesettings("localhost", "not-the-password");
  std::string seen;
  // An error handler that stores the message through a pointer and marks the error as handled. The
  // connect still fails, but with an EAbort in place of the original exception.
  struct handler : tobject {
    std::string* seen;
    static void call(tobject* self, tobject*, const Exception& e, bool& handled) {
      *static_cast<handler*>(self)->seen = e.message();
      handled = true;
    }
  } h;
  h.seen = &seen;
  // Has no owner and is not loading, so setConnected(true) connects immediately and throws from
  // the setter.
  tmsemysqlconnection c(nullptr);
  c.setname("tmsemysqlconnection1");
  c.setDatabaseName(u"bramwit_quillmark");
  c.setUserName("bramwit_quillmark");
  c.setPassword("not-the-password");
  c.onconnecterror = tconnecterrorevent{&handler::call, &h};
  EXPECT_EQ(failure([&] { c.setConnected(true); }), "EAbort: Operation aborted");
  // The event receives the original error, with the component's name in front.
  EXPECT_EQ(seen.rfind("tmsemysqlconnection1: Server connect failed: Access denied", 0), 0u);
  EXPECT_FALSE(c.Connected());
  // A refused login leaves the handle open, as in the loading cases, so the test closes it.
  mysqlapi.mysql_close(c.handle());
}

TEST_F(serverconnection, paramsareappendedandfakesendsnothing) {
  load();
  shim->cleartrace();
  auto* second = new tmsesqltransaction(form.get());
  second->setDatabase(conn);
  second->Params() = {"READ ONLY"};
  second->setActive(true);
  const strings calls = shim->calls();
  ASSERT_FALSE(calls.empty());
  // Each parameter line is followed by a carriage return and line feed, which the trace shows
  // escaped. The length is 18 for the opening text, 9 for "READ ONLY" and 2 for the line end, 29
  // in total.
  EXPECT_EQ(calls.back(), "mysql_real_query(mysql2, \"START TRANSACTION READ ONLY\\x0d\\x0a\", 29)");
  delete second;
  auto* fake = new tmsesqltransaction(form.get());
  fake->setDatabase(conn);
  // The option must be set before the start. Active then switches on and off without any client
  // call, not even the mysql_init of an own connection.
  fake->setoptions(tao_fake);
  shim->cleartrace();
  fake->setActive(true);
  EXPECT_TRUE(fake->Active());
  fake->setActive(false);
  EXPECT_FALSE(fake->Active());
  EXPECT_TRUE(shim->calls().empty());
}

// The private server offers no encryption.
TEST_F(serverconnection, sslwithoutencryptionisrefused) {
  tmsemysqlconnection c(nullptr);
  c.setname("tmsemysqlconnection1");
  c.setDatabaseName(u"bramwit_quillmark");
  c.setUserName("bramwit_quillmark");
  c.setPassword(server.password);
  c.setoptions(myo_ssl);
  c.setssl_cipher(u"AES256-SHA");
  EXPECT_EQ(failure([&] { c.setConnected(true); }),
            "EDatabaseError: tmsemysqlconnection1 : Can not encrypt connection.");
  // The cipher can be asked for only after the connect, so the login happens first and the handle
  // is closed once no cipher is reported. The host is empty although connection.conf names
  // localhost: this connection was built in code and uses what its setters gave it.
  EXPECT_EQ(shim->calls(),
            (strings{"mariadb_get_infov(NULL, 4, ptr)", "mysql_init(NULL)",
                     "mysql_ssl_set(mysql1, NULL, NULL, NULL, NULL, \"AES256-SHA\")",
                     "mysql_real_connect(mysql1, \"\", \"bramwit_quillmark\", <" +
                         std::to_string(server.password.size()) + " bytes>, NULL, 0, NULL, 0)",
                     "mysql_get_ssl_cipher(mysql1)", "mysql_close(mysql1)"}));
  // Here the connection closes the handle itself and forgets it, unlike after a refused login, so
  // the test has nothing to give back.
  EXPECT_EQ(c.handle(), nullptr);
  EXPECT_FALSE(c.Connected());
}

// Off the local socket the client library may use no sign-in method that
// sends the password in the clear; a library without the restriction option
// connects as before. fenwright_pam is identified via PAM, which asks for the
// password with the dialog method.
struct signincase {
  const char* name;
  const char* variant;  // the shim's
  // The client library uses the local socket for "localhost" and for an empty host, and TCP for
  // 127.0.0.1.
  const char* host;
  const char* user;     // its password: the test user's
  bool restricted;      // the restriction option is set
  const char* message;  // the failure, exact or with an ellipsis at its end
};

void PrintTo(const signincase& c, std::ostream* os) { *os << c.name; }

class signin : public serverconnection, public ::testing::WithParamInterface<signincase> {};

TEST_P(signin, clearpasswordmethodsonlyoverthelocalsocket) {
  const signincase& c = GetParam();
  if (std::string(c.variant) != "full") {
    // The first session is ended before the next is built; assigning directly would construct the
    // new one while the old one still existed.
    shim.reset();
    shim = std::make_unique<::dbtest::shimsession>(FWSHIM_DIR, c.variant);
    // As MySQL's own client library of 5.7 answers.
    shim->clientversion("50700");
    setmysqllibnames({shim->library()});
  }
  tmsemysqlconnection conn(nullptr);
  conn.setname("tmsemysqlconnection1");
  conn.setDatabaseName(u"bramwit_quillmark");
  conn.setHostName(c.host);
  conn.setUserName(c.user);
  conn.setPassword(server.password);
  const std::string message = failure([&] { conn.setConnected(true); });
  const std::string expected = c.message;
  if (expected.size() > 3 && expected.substr(expected.size() - 3) == "...")
    EXPECT_EQ(message.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
  else
    EXPECT_EQ(message, expected);
  const strings calls = shim->calls();
  // The calls before mysql_init may differ between the library variants, so the checks below count
  // from it.
  const auto init = std::find(calls.begin(), calls.end(), "mysql_init(NULL)");
  ASSERT_LT(std::distance(init, calls.end()), static_cast<long>(calls.size()));
  // Also catches a trace without mysql_init, where the distance to the end is 0, and makes the
  // indexes 1 and 2 below valid.
  ASSERT_GE(calls.end() - init, 3);
  // The option lists what is allowed. mysql_clear_password and dialog are not in it, so the client
  // library refuses them when the server asks.
  const std::string restriction =
      "mysql_optionsv(mysql1, " + std::to_string(MARIADB_OPT_RESTRICTED_AUTH) +
      ", \"mysql_native_password,mysql_old_password,caching_sha2_password,sha256_password,"
      "client_ed25519,auth_gssapi_client,parsec\")";
  EXPECT_EQ(init[1] == restriction, c.restricted) << init[1];
  // With the restriction set, as in the case "tcp", the connect is the second call after
  // mysql_init; over the socket it is the first.
  const std::string& connect = init[c.restricted ? 2 : 1];
  EXPECT_EQ(connect.rfind("mysql_real_connect(", 0), 0u) << connect;
  EXPECT_NE(connect.find(", \"" + std::string(c.host) + "\", "), std::string::npos) << connect;
  // A connected object closes its handle when it is destroyed; after a failed connect the handle
  // is left to the test.
  if (!conn.Connected()) mysqlapi.mysql_close(conn.handle());
}

// The two PAM cases use the same account. Over TCP the client library stops at the method itself,
// while over the socket the method is allowed and the refusal comes from the server, hence the
// different messages.
INSTANTIATE_TEST_SUITE_P(
    cases, signin,
    ::testing::Values(
        signincase{"tcp", "full", "127.0.0.1", "bramwit_quillmark", true, "(no failure)"},
        signincase{"tcppam", "full", "127.0.0.1", "fenwright_pam", true,
                   "emysqlerror: tmsemysqlconnection1: Server connect failed: The server asks for "
                   "a sign-in method that is not allowed over the network. Methods that send the "
                   "password in the clear (mysql_clear_password; dialog, which PAM accounts use) "
                   "are allowed only over the local socket."},
        signincase{"socketpam", "full", "localhost", "fenwright_pam", false,
                   "emysqlerror: tmsemysqlconnection1: Server connect failed: Access denied for "
                   "user 'fenwright_pam'@'localhost'..."},
        signincase{"socket", "full", "", "bramwit_quillmark", false, "(no failure)"},
        signincase{"tcpwithoutoption", "noinfo", "127.0.0.1", "bramwit_quillmark", false,
                   "(no failure)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A library that has the restriction option but refuses it is not trusted
// with the password over the network.
TEST_F(serverconnection, alibrarythatrefusestherestrictiondoesnotconnectoverthenetwork) {
  shim->fail("mysql_optionsv");
  tmsemysqlconnection c(nullptr);
  c.setname("tmsemysqlconnection1");
  c.setDatabaseName(u"bramwit_quillmark");
  c.setHostName("127.0.0.1");
  c.setUserName("bramwit_quillmark");
  c.setPassword(server.password);
  EXPECT_EQ(failure([&] { c.setConnected(true); }),
            "EDatabaseError: tmsemysqlconnection1 : The client library cannot refuse the sign-in "
            "methods that send the password in the clear, so it is not used over the network.");
  const strings calls = shim->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "mysql_close(mysql1)");
  // No connect may appear anywhere in the trace: the refused option has to stop the attempt before
  // anything is sent to the server.
  for (const std::string& call : calls)
    EXPECT_EQ(call.rfind("mysql_real_connect(", 0), std::string::npos) << call;
  EXPECT_EQ(c.handle(), nullptr);
  EXPECT_FALSE(c.Connected());
}

// Needs no fixture, since the check for a database comes before any client call. The start count
// stays 0 because the failed attempt is not counted.
TEST(transaction, startwithoutdatabase) {
  tmsesqltransaction t(nullptr);
  t.setname("t");
  EXPECT_EQ(failure([&] { t.starttransaction(); }), "EDatabaseError: Database not assigned!");
  EXPECT_EQ(t.startcount(), 0);
}

}  // namespace
