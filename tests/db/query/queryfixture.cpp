#include "queryfixture.hpp"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <thread>

#include "mysql/mysqldynlib.hpp"

// Only Exception and its descendants become text; anything else thrown passes through to the test
// framework.
std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.classname()) + ": " + e.message();
  }
  return "(no failure)";
}

void queryfixture::SetUp() {
  ::dbtest::dbtest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  shim = std::make_unique<::dbtest::shimsession>(FWSHIM_DIR, "full");
  setmysqllibnames({shim->library()});
  log = std::make_unique<::dbtest::generallog>(server.generallog);
  form = std::make_unique<tcomponent>(nullptr);
  conn = new tmsemysqlconnection(form.get());
  conn->setname("tmsemysqlconnection1");
  conn->setHostName("localhost");
  conn->setUserName(server.user);
  conn->setPassword(server.password);
  conn->setDatabaseName(utf8towide(server.database));
  source = new tmsedatasource(form.get());
  source->setname("tmsedatasource1");
  trans = new tmsesqltransaction(form.get());
  trans->setname("tmsesqltransaction1");
  trans->setDatabase(conn);
  conn->setTransaction(trans);
  conn->setConnected(true);
  trans->setActive(true);
}

void queryfixture::TearDown() {
  // Goes first, so the components are released before the tables they may have used are dropped.
  // After a skipped SetUp form is null and the list empty, and both steps do nothing.
  form.reset();
  for (const std::string& t : droptables) admin("drop table if exists bramwit_quillmark." + t);
}

tmsesqlquery& queryfixture::storedquery() {
  q1 = new tmsesqlquery(form.get());
  q1->setname("q1");
  q1->SQL().add(u"select * from smalltable;");
  q1->fielddefs().add("intcol", ftInteger);
  q1->fielddefs().add("txtcol", ftMemo);
  // References resolve in the reverse of their stored order.
  q1->setTransaction(trans);
  q1->setdatabase(conn);
  q1->setDataSource(source);
  // This closes a circle: q1 takes its parameters from source, and source shows q1.
  source->setdataset(q1);
  source->setenabled(false);
  return *q1;
}

tmsesqlquery& queryfixture::plainquery(const std::u16string& sql) {
  auto* q = new tmsesqlquery(form.get());
  q->SQL().settext(sql);
  q->setTransaction(trans);
  q->setdatabase(conn);
  return *q;
}

// The names are worked out anew at each call from the lines now in the trace, so numbering
// restarts after cleartrace. With stmt7 seen first and stmt9 next, they become S1 and S2 wherever
// they appear.
strings queryfixture::calls() const {
  std::map<std::string, std::string> names;
  int statements = 0, results = 0;
  auto isword = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  strings out;
  for (const std::string& line : shim->calls()) {
    std::string renamed;
    size_t i = 0;
    while (i < line.size()) {
      size_t kindlength = 0;
      for (const char* kind : {"mysql", "stmt", "res"}) {
        const size_t n = std::strlen(kind);
        // A label is a kind followed by a digit and not preceded by a word character, so the
        // "mysql" and "stmt" in mysql_stmt_init stay as they are.
        if (line.compare(i, n, kind) == 0 && (i == 0 || !isword(line[i - 1])) &&
            i + n < line.size() && std::isdigit(static_cast<unsigned char>(line[i + n])))
          kindlength = n;
      }
      size_t end = i + kindlength;
      while (kindlength && end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
        ++end;
      // Digits that run on into a word are no label either; one character is copied and the scan
      // moves on.
      if (!kindlength || (end < line.size() && isword(line[end]))) {
        renamed += line[i++];
        continue;
      }
      const std::string label = line.substr(i, end - i);
      auto [pos, added] = names.try_emplace(label);
      if (added) {
        const char k = label[0];
        pos->second = k == 'm'   ? "H"
                      : k == 's' ? "S" + std::to_string(++statements)
                                 : "M" + std::to_string(++results);
      }
      renamed += pos->second;
      i = end;
    }
    out.push_back(renamed);
  }
  return out;
}

// Gives up after 100 readings 50 ms apart, about five seconds, and returns what it has, so a
// missing line shows up in the caller's comparison. With atleast 0 the first reading is returned.
strings queryfixture::servercommands(size_t atleast) const {
  const long thread = static_cast<long>(conn->handle()->thread_id);
  strings out;
  // A statement's release is sent without waiting for the server, so its
  // log line may still be on its way.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Each attempt reads the entries from the start, so the earlier result must go.
    out.clear();
    for (const ::dbtest::logentry& e : log->entries(thread)) {
      if (e.command == "Connect" || e.command == "Init DB") continue;
      if (e.argument == "START TRANSACTION") continue;
      out.push_back(e.command + " " + e.argument);
    }
    if (out.size() >= atleast) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return out;
}

// Two tables in one process still need different stems.
std::string queryfixture::ownname(const std::string& stem) const {
  return stem + "_" + std::to_string(getpid());
}
