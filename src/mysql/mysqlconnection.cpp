/*
 * Opens, uses and closes MySQL client connections through the function table mysqlapi, and runs
 * transactions on them. A connect first takes a reference on the client library, checks its
 * version, then opens the main handle fmysql; openclientconnection does the same sign-in,
 * encryption check and database selection for a transaction that needs a handle of its own. Calls
 * that fail end in checkerror, which stores the error in the flast... members and throws, so code
 * after a failed call does not run. Disconnecting closes the main handle before giving the library
 * reference back.
 */
#include "mysql/mysqlconnection.hpp"

#include "db/sqltransaction.hpp"
#include "mysql/connectionsettings.hpp"
#include "mysql/mysqldynlib.hpp"
#include "mysql/signinmethods.hpp"
#include "rtl/leakcheck.hpp"

bool is51 = false;

namespace {
// Listed in the bit order of mysqloptionty: index 0 is bit 0, index 2 is bit 2 (myo_ssl). A new
// option needs its name at the matching position.
constexpr std::string_view mysqloptionnames[] = {"myo_nopreparedstatements", "myo_storeresult",
                                                 "myo_ssl"};

// An unset SSL setting is left to the library's default, not given as an
// empty path.
std::string sslsetting(const widetext& value) { return widetosys(value); }
// The result points into value, so the string has to outlive the call that receives the pointer.
const char* sslarg(const std::string& value) { return value.empty() ? nullptr : value.c_str(); }

// Unchecked downcast. It relies on the handle having come from allocatetransactionhandle, which
// creates a tmysqltrans.
tmysqltrans& mysqltrans(TSQLHandle& trans) { return static_cast<tmysqltrans&>(trans); }
}  // namespace

const enuminfo mysqloption_info{"mysqloptionty", mysqloptionnames};

// text is the complete message with the failed action in it, while errormessage is the client
// library's bare text.
emysqlerror::emysqlerror(const tcomponent* sender, std::string_view text, int32_t errorno,
                         widetext errormessage, std::string sqlstate)
    : econnectionerror(sender, text, errorno, std::move(errormessage)),
      fsqlstate(std::move(sqlstate)) {}

tmsemysqlconnection::tmsemysqlconnection(tcomponent* owner) : tsqlconnection(owner) {}

// Disconnecting has to happen here: once the base destructor runs, a virtual call no longer
// reaches this class's dodisconnect. noexcept(false) lets an error raised on the way out leave the
// destructor.
tmsemysqlconnection::~tmsemysqlconnection() noexcept(false) {
  includestate(cs_destroying);
  detachall();
  disconnect();
}

void tmsemysqlconnection::loaded() {
  // Only a connection read from a stored definition is the installation's;
  // one built in code brings its own settings.
  if (hasstate(cs_loading)) {
    // Host name and password from the stored definition are overwritten; the user name and
    // database name are left as they were read.
    connectionsettings settings = readconnectionsettings();
    setHostName(settings.host);
    setPassword(settings.password);
  }
  tsqlconnection::loaded();
}

// Text, number and SQL state are copied into members before anything else, since a later client
// call on conn may replace them. conn must therefore still be open, even after a failed connect.
void tmsemysqlconnection::checkerror(std::string_view format, MYSQL* conn) {
  flasterrormessage = clienttext(mysqlapi.mysql_error(conn));
  flasterror = static_cast<int32_t>(mysqlapi.mysql_errno(conn));
  const char* state = mysqlapi.mysql_sqlstate(conn);
  flastsqlstate = state ? state : "";
  throw emysqlerror(this, formatmessage(format, {widetosys(flasterrormessage)}), flasterror,
                    flasterrormessage, flastsqlstate);
}

void tmsemysqlconnection::checkstmterror(std::string_view format, MYSQL_STMT* stmt,
                                         MYSQL* conn) {
  const char* text = mysqlapi.mysql_stmt_error(stmt);
  // A connection lost or a server error while rows arrive is recorded on the
  // client connection only.
  if ((!text || !*text) && conn) checkerror(format, conn);
  flasterrormessage = clienttext(text);
  // The number and state are reset so that lasterror and lastsqlstate do not keep the values of an
  // earlier checkerror.
  flasterror = 0;
  flastsqlstate.clear();
  throw emysqlerror(this, formatmessage(format, {widetosys(flasterrormessage)}), flasterror,
                    flasterrormessage, flastsqlstate);
}

// The library must be loaded first, because the mysqlapi entries are null until then. The main
// handle starts out as not lent, so the first transaction can take it.
void tmsemysqlconnection::doconnect() {
  fmainhandletaken = false;
  initializemysql();
  // Dropping the patch digits leaves major*100+minor: 50099 gives 500, which is accepted with is51
  // false, and 50100 gives 501, which sets is51.
  const unsigned long version = mysqlclientversion() / 100;
  if (version < 500) throw Exception(name() + ": MySql client version must be >= 5.0.");
  is51 = version >= 501;
  if (databasename8().empty())
    DatabaseError("Database connect string (DatabaseName) not filled in!", this);
  openclientconnection(fmysql);
  // Both info texts may come back null, and a std::string must not be assigned from a null
  // pointer, so null becomes an empty string.
  const char* server = mysqlapi.mysql_get_server_info(fmysql);
  fserverinfo = server ? server : "";
  const char* host = mysqlapi.mysql_get_host_info(fmysql);
  fhostinfo = host ? host : "";
  setconnectedflag(true);
}

// Each line of Params runs as a statement of its own on the main connection. The first one that
// fails throws, and the lines after it are not run.
void tmsemysqlconnection::afterconnect() {
  for (const std::string& line : Params()) executedirect(line, fmysql, "Error executing query: %s");
}

void tmsemysqlconnection::openclientconnection(MYSQL*& conn) {
  {
    // mysql_init also sets up the library itself on first use, which is not thread-safe, hence the
    // lock. The block ends before the connect, so other threads do not wait on the network.
    mysqllockguard guard;
    conn = mysqlapi.mysql_init(conn);
  }
  if (!conn) throw EDatabaseError(name() + " : Out of memory for a client connection");
  // Sign-in limits have to be settled before mysql_real_connect sends the credentials. On refusal
  // the handle is closed and conn nulled, so the caller does not close it a second time.
  if (!restrictsignin(conn, HostName())) {
    mysqlapi.mysql_close(conn);
    conn = nullptr;
    DatabaseError(signinrestrictionrefusedtext, this);
  }
  // mysql_ssl_set only has an effect before mysql_real_connect. The converted texts are held in
  // locals because sslarg returns pointers into them.
  if (foptions & myo_ssl) {
    const std::string key = sslsetting(fssl_key), cert = sslsetting(fssl_cert),
                      ca = sslsetting(fssl_ca), capath = sslsetting(fssl_capath),
                      cipher = sslsetting(fssl_cipher);
    mysqlapi.mysql_ssl_set(conn, sslarg(key), sslarg(cert), sslarg(ca), sslarg(capath),
                           sslarg(cipher));
  }
  // Empty texts go as empty texts: a null would ask the library for its own
  // defaults instead.
  if (!mysqlapi.mysql_real_connect(conn, HostName().c_str(), UserName().c_str(),
                                   Password().c_str(), nullptr, fport, nullptr, 0)) {
    // The handle of a failed connect step is kept, and not closed when the
    // component goes; it is not lost by mistake.
    keptforgood(conn);
    // checkerror always throws, so control leaves through the catch or past it. Only
    // signinmethodrefused gets a different text, with its number and SQL state kept;
    // flasterrormessage is changed too, so that lasterrormessage agrees with the exception. Other
    // errors are rethrown unchanged.
    try {
      checkerror("Server connect failed: %s", conn);
    } catch (const emysqlerror& e) {
      if (static_cast<unsigned int>(e.error()) != signinmethodrefused) throw;
      flasterrormessage = systowide(signinmethodrefusedtext);
      throw emysqlerror(this, formatmessage("Server connect failed: %s", {signinmethodrefusedtext}),
                        e.error(), flasterrormessage, e.sqlstate());
    }
  }
  // A connect can succeed without encryption, in which case mysql_get_ssl_cipher returns null and
  // the connection is given up. The entry point is optional, so it is tested before it is called.
  if ((foptions & myo_ssl) && mysqlapi.mysql_get_ssl_cipher &&
      !mysqlapi.mysql_get_ssl_cipher(conn)) {
    mysqlapi.mysql_close(conn);
    conn = nullptr;
    DatabaseError("Can not encrypt connection.", this);
  }
  // The connect above names no database, so a wrong database name is reported here with its own
  // message. The handle stays open because checkerror reads the error from it.
  if (mysqlapi.mysql_select_db(conn, databasename8().c_str()) != 0) {
    keptforgood(conn);
    checkerror("failed to select database: %s", conn);
  }
}

// The length is passed along, so sql needs no terminating zero and may contain zero bytes. No
// result is fetched, which suits statements that return no rows.
void tmsemysqlconnection::executedirect(std::string_view sql, MYSQL* conn,
                                        std::string_view errorformat) {
  if (mysqlapi.mysql_real_query(conn, sql.data(), sql.size()) != 0) checkerror(errorformat, conn);
}

// The handle is closed first: releasing the last reference unloads the library and clears
// mysql_close from mysqlapi.
void tmsemysqlconnection::dodisconnect() {
  mysqlapi.mysql_close(fmysql);
  fmysql = nullptr;
  releasemysql();
}

std::unique_ptr<TSQLHandle> tmsemysqlconnection::allocatetransactionhandle() {
  return std::make_unique<tmysqltrans>();
}

// A handle that already has a client connection keeps it and just starts again on it. Otherwise it
// gets the main connection if that is still free, or a new one.
bool tmsemysqlconnection::startdbtransaction(TSQLHandle& trans,
                                             const std::vector<std::string>& params) {
  tmysqltrans& t = mysqltrans(trans);
  if (!t.conn) {
    if (!fmainhandletaken) {
      t.conn = fmysql;
      fmainhandletaken = true;
    } else {
      // A further transaction cannot share the main client connection: the
      // server has one transaction per client connection.
      MYSQL* conn = nullptr;
      try {
        openclientconnection(conn);
      } catch (...) {
        if (conn) mysqlapi.mysql_close(conn);
        throw;
      }
      // Stored only after a complete open, so after a failure t.conn is still null and a later
      // start tries again.
      t.conn = conn;
    }
  }
  // The lines are joined as they are, so "READ ONLY" gives "START TRANSACTION READ ONLY" plus a
  // line break; commas between several characteristics must be in the lines themselves.
  std::string sql = "START TRANSACTION ";
  for (const std::string& line : params) sql += line + "\r\n";
  executedirect(sql, t.conn, "Failed to start transaction: %s");
  return true;
}

// Needs a handle that startdbtransaction has given a connection. The result is true or an
// exception, never false.
bool tmsemysqlconnection::commit(TSQLHandle& trans) {
  tmysqltrans& t = mysqltrans(trans);
  if (mysqlapi.mysql_query(t.conn, "COMMIT") != 0)
    checkerror("Failed to commit transaction: %s", t.conn);
  return true;
}

bool tmsemysqlconnection::rollback(TSQLHandle& trans) {
  tmysqltrans& t = mysqltrans(trans);
  if (mysqlapi.mysql_query(t.conn, "ROLLBACK") != 0)
    checkerror("Failed to rollback transaction: %s", t.conn);
  return true;
}

// Emulated with a real commit followed by a new transaction on the same client connection. If the
// commit throws, no new transaction is started.
void tmsemysqlconnection::commitretaining(TSQLHandle& trans) {
  commit(trans);
  executedirect("START TRANSACTION ", mysqltrans(trans).conn, "Failed to start transaction: %s");
}

void tmsemysqlconnection::rollbackretaining(TSQLHandle& trans) {
  rollback(trans);
  executedirect("START TRANSACTION ", mysqltrans(trans).conn, "Failed to start transaction: %s");
}

// The main handle is only borrowed and is closed by dodisconnect; a connection opened for this
// transaction is closed here. The comparison needs fmysql to still hold the lent handle, so this
// must run before dodisconnect clears it.
void tmsemysqlconnection::finalizetransaction(TSQLHandle& trans) {
  tmysqltrans& t = mysqltrans(trans);
  if (t.conn && t.conn != fmysql) mysqlapi.mysql_close(t.conn);
  t.conn = nullptr;
}

// ---- the component's published surface -------------------------------------------

namespace {
// Each row ties a property name to its getter and setter. options also carries mysqloption_info,
// which supplies the names of its flags.
const propinfo mysqlconnectionprops[] = {
    ordprop<&tcustomconnection::Connected, &tcustomconnection::setConnected>("Connected"),
    wstringprop<&tdatabase::DatabaseName, &tdatabase::setDatabaseName>("DatabaseName"),
    objprop<&tsqlconnection::Transaction, &tsqlconnection::setTransaction>(
        "Transaction", tsqltransaction::classinfo_),
    string8prop<&tsqlconnection::UserName, &tsqlconnection::setUserName>("UserName"),
    string8prop<&tsqlconnection::HostName, &tsqlconnection::setHostName>("HostName"),
    string8prop<&tsqlconnection::Password, &tsqlconnection::setPassword>("Password"),
    string8prop<&tsqlconnection::CharSet, &tsqlconnection::setCharSet>("CharSet"),
    ordprop<&tmsemysqlconnection::port, &tmsemysqlconnection::setport>("port"),
    setprop<&tmsemysqlconnection::options, &tmsemysqlconnection::setoptions>("options",
                                                                           mysqloption_info),
    wstringprop<&tmsemysqlconnection::ssl_key, &tmsemysqlconnection::setssl_key>("ssl_key"),
    wstringprop<&tmsemysqlconnection::ssl_cert, &tmsemysqlconnection::setssl_cert>("ssl_cert"),
    wstringprop<&tmsemysqlconnection::ssl_ca, &tmsemysqlconnection::setssl_ca>("ssl_ca"),
    wstringprop<&tmsemysqlconnection::ssl_capath, &tmsemysqlconnection::setssl_capath>(
        "ssl_capath"),
    wstringprop<&tmsemysqlconnection::ssl_cipher, &tmsemysqlconnection::setssl_cipher>(
        "ssl_cipher"),
};
}  // namespace

const classinfo tmsemysqlconnection::classinfo_{"tmsemysqlconnection",
                                                &tsqlconnection::classinfo_,
                                                mysqlconnectionprops,
                                                {},
                                                {},
                                                {},
                                                &constructcomponent<tmsemysqlconnection>};
