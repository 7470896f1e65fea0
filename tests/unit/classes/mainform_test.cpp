// The real stored definition loaded into a tmainfo by the application's
// createform. What the read did is observed at the moment each reference is
// resolved (after every child exists, before any loaded step); the rest of
// the start needs the private database server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "app/main_mfm.hpp"
#include "classes/modules.hpp"
#include "classes/objectdata.hpp"
#include "classes/reader.hpp"
#include "db/datasource.hpp"
#include "db/sqlquery.hpp"
#include "db/sqltransaction.hpp"
#include "gui/application.hpp"
#include "gui/memorywindowsystem.hpp"
#include "gui/widgets/button.hpp"
#include "gui/widgets/dbstringgrid.hpp"
#include "gui/widgets/edit.hpp"
#include "mysql/mysqlconnection.hpp"
#include "rtl/exception.hpp"
#include "support/dbtest.hpp"

namespace {

// What the form looked like while its references were being resolved.
struct readstate {
  std::vector<std::string> references;  // "<component>.<entry>=<target>", in the order set
  std::vector<std::string> loadedlist;
  std::vector<std::string> fields;      // the names the seven fields refer to
  // This and the following defaults are the opposite of what expectreadasstored wants, so an
  // observer that was never called cannot pass for a good read.
  bool connected = true;
  bool active = true;
  bool onexecuteisbtnexec = false;
  uint32_t optionsgrid = 0;
  std::vector<std::string> fielddefs;
  int params = -1;
  int indexdefs = -1;
  bool transactiondatabaseisconnection = false;
};
// Filled by observe and emptied by SetUp, so one test's reading does not show up in the next.
readstate observed;

// A null pointer gets a readable name, so a field left unset shows in the failed comparison
// instead of crashing it.
std::string nameof(const tcomponent* c) { return c ? c->name() : "(none)"; }

// Called once for each reference resolved. The references add up over the calls, while the rest is
// taken afresh each time, so after the read it shows the form as it was at the last reference.
void observe(const fixupty& f, tcomponent* target) {
  auto* instance = dynamic_cast<tcomponent*>(f.instance);
  // The entry's name is put in upper case, so the expected list does not depend on how the
  // property table spells it: q1's transaction becomes "q1.TRANSACTION=tmsesqltransaction1".
  observed.references.push_back(nameof(instance) + "." + asciiuppercase(f.prop->name) + "=" +
                                nameof(target));
  observed.loadedlist.clear();
  for (tcomponent* c : *globalloadedlist()) observed.loadedlist.push_back(c->name());
  // Relies on createform having set the global mainfo before the references are resolved.
  tmainfo& form = *mainfo;
  observed.fields = {nameof(form.sg1),  nameof(form.tmsemysqlconnection1),
                     nameof(form.tmsedatasource1), nameof(form.tmsesqltransaction1),
                     nameof(form.q1),   nameof(form.tbutton1), nameof(form.tedit1)};
  observed.connected = form.tmsemysqlconnection1->Connected();
  observed.active = form.tmsesqltransaction1->Active();
  tmethod handler = form.tbutton1->onexecute();
  // Both halves have to match: the instance the handler is called on and the code that the class
  // lists under "btnexec".
  observed.onexecuteisbtnexec =
      handler.data == &form && handler.code == tmainfo::classinfo_.findmethod("btnexec")->code;
  observed.optionsgrid = form.sg1->optionsgrid();
  observed.fielddefs.clear();
  TFieldDefs& defs = form.q1->fielddefs();
  // Each definition becomes name:type:precision:size, so an integer column without a precision
  // ends in ":-1:0".
  for (int i = 0; i < defs.count(); ++i)
    observed.fielddefs.push_back(defs.items(i).Name + ":" + std::to_string(defs.items(i).DataType) +
                                 ":" + std::to_string(defs.items(i).Precision) + ":" +
                                 std::to_string(defs.items(i).Size));
  observed.params = form.q1->params().count();
  observed.indexdefs = form.q1->indexdefs().count();
  // The transaction's database is the fourth of six references, so by the last call it has been
  // set.
  observed.transactiondatabaseisconnection =
      form.tmsesqltransaction1->Database() == form.tmsemysqlconnection1;
}

class mainformtest : public ::testing::Test {
 protected:
  // Registers the form's definition once, before the first test; createform refuses a descendant
  // of the main form that has none.
  static void SetUpTestSuite() { main_mfm_initialization(); }
  // The window system in memory lets the forms be created without a screen. The observer is hooked
  // in last, once the record is empty.
  void SetUp() override {
    installmemorywindowsystem();
    observed = {};
    fixupobserver = &observe;
  }
  void TearDown() override {
    // Unhooked so that forms read by other tests in this process do not reach observe, which
    // dereferences mainfo.
    fixupobserver = nullptr;
    freeapplication();
  }

  // Settings file with the private server's password; the socket through the
  // client library's own environment.
  static bool useprivateserver() {
    // Without a private server nothing is written and the environment stays as it was. Otherwise
    // the variables set below remain for the rest of the process.
    auto server = dbtest::fromenvironment();
    if (!server) return false;
    // The process id keeps test processes that run at the same time out of each other's settings.
    std::string dir = ::testing::TempDir() + "fenwright-mainform-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    ::mkdir((dir + "/fenwright").c_str(), 0700);
    std::string file = dir + "/fenwright/connection.conf";
    // The stream is a temporary, so the file is written and closed by the end of the statement.
    std::ofstream(file) << "[connection]\nhost=\npassword=" << server->password << "\n";
    ::chmod(file.c_str(), 0600);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("MYSQL_UNIX_PORT", server->socket.c_str(), 1);
    return true;
  }

  // Holds with and without a server, because the record is taken before the connection's loaded
  // step can fail. The lists are compared whole, so a changed order or an extra entry fails as
  // well.
  void expectreadasstored() {
    EXPECT_EQ(observed.references,
              (std::vector<std::string>{"q1.TRANSACTION=tmsesqltransaction1",
                                        "q1.DATABASE=tmsemysqlconnection1",
                                        "q1.DATASOURCE=tmsedatasource1",
                                        "tmsesqltransaction1.DATABASE=tmsemysqlconnection1",
                                        "tmsedatasource1.DATASET=q1",
                                        "tmsemysqlconnection1.TRANSACTION=tmsesqltransaction1"}));
    EXPECT_EQ(observed.fields,
              (std::vector<std::string>{"sg1", "tmsemysqlconnection1", "tmsedatasource1",
                                        "tmsesqltransaction1", "q1", "tbutton1", "tedit1"}));
    EXPECT_EQ(observed.loadedlist,
              (std::vector<std::string>{"mainfo", "container", "sg1", "tbutton1", "tedit1",
                                        "tmsemysqlconnection1", "tmsedatasource1",
                                        "tmsesqltransaction1", "q1"}));
    // The definition turns both on, as the end of loadsTheStoredDefinition shows, but this early
    // they must still be off: the connection needs its references first.
    EXPECT_FALSE(observed.connected) << "Connected applied while reading";
    EXPECT_FALSE(observed.active) << "Active applied while reading";
    EXPECT_TRUE(observed.onexecuteisbtnexec);
    // Compared as a whole, so an option that is set but not listed here fails too.
    EXPECT_EQ(observed.optionsgrid,
              ogbit(og_rowinserting) | ogbit(og_rowdeleting) | ogbit(og_focuscellonenter) |
                  ogbit(og_autofirstrow) | ogbit(og_colchangeontabkey) | ogbit(og_wrapcol) |
                  ogbit(og_autopopup) | ogbit(og_mousescrollcol));
    EXPECT_EQ(observed.fielddefs,
              (std::vector<std::string>{"intcol:" + std::to_string(ftInteger) + ":-1:0",
                                        "txtcol:" + std::to_string(ftMemo) + ":-1:0"}));
    EXPECT_EQ(observed.params, 0);
    EXPECT_EQ(observed.indexdefs, 0);
    EXPECT_TRUE(observed.transactiondatabaseisconnection);
  }
};

TEST_F(mainformtest, recordHoldsTheStreamAndItsLength) {
  EXPECT_EQ(objdata.size(), 1418u);
  // The first four bytes hold the length of the rest, lowest byte first: 1414 is 134 + 5 * 256,
  // and with the four bytes themselves the record has 1418.
  EXPECT_EQ(objdata[0] | objdata[1] << 8 | objdata[2] << 16 | objdata[3] << 24, 1414);
  const tobjectdatainfolist* list = objectdatalist();
  ASSERT_NE(list, nullptr);
  const objectdatainfoty* info = list->find(tmainfo::classinfo_, "");
  ASSERT_NE(info, nullptr);
  // The addresses are compared, not the contents: the registration must refer to objdata itself
  // and not to a copy.
  EXPECT_EQ(info->data.data(), objdata.data());
  EXPECT_EQ(&list->items().back(), info);  // the last registration
}

TEST_F(mainformtest, loadsTheStoredDefinition) {
  // Has to run before createform, which connects with these settings. Its result decides which of
  // the two outcomes below is allowed.
  bool server = useprivateserver();
  try {
    application()->createform(mainfo);
  } catch (const Exception& e) {
    // Without a server only the connection's loaded step may fail, and the
    // form is gone again.
    EXPECT_FALSE(server) << e.classname() << ": " << e.message();
    EXPECT_STREQ(e.classname(), "emysqlerror");
    // A failed createform must leave neither the variable nor the module list pointing at the
    // form.
    EXPECT_EQ(mainfo, nullptr);
    EXPECT_TRUE(modulelist().empty());
    expectreadasstored();
    return;
  }
  // Success without the private server would mean that the form had reached some other one.
  ASSERT_TRUE(server) << "connected without a server";
  expectreadasstored();
  ASSERT_NE(mainfo, nullptr);
  EXPECT_EQ(mainfo->name(), "mainfo");
  EXPECT_EQ(findmodule("mainfo"), mainfo);
  EXPECT_TRUE(mainfo->tmsemysqlconnection1->Connected());
  EXPECT_TRUE(mainfo->tmsesqltransaction1->Active());
  EXPECT_FALSE(mainfo->q1->active());
  // Empty before the click, so the text found after it must come from the handler.
  EXPECT_EQ(mainfo->tedit1->text(), u"");
  EXPECT_EQ(mainfo->tbutton1->caption(), u"Set Query Active");
  for (tcomponent* c : mainfo->components()) EXPECT_FALSE(c->hasstate(cs_loading)) << c->name();

  // The bound handler is the form's btnexec: it opens q1, which its own
  // parameter link closes again once the rows are fetched.
  mainfo->tbutton1->onexecute()(mainfo->tbutton1);
  EXPECT_EQ(mainfo->tedit1->text(), u"active false");
}

// A main form of the program's kind for which no definition is registered.
class tunregisteredfo : public tmainform {
 public:
  // Names tmainform's class information as its parent, which makes this a descendant in the
  // toolkit's own terms, while nothing is registered under its name.
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tmainform::tmainform;
};
const classinfo tunregisteredfo::classinfo_{"tunregisteredfo", &tmainform::classinfo_};

TEST_F(mainformtest, descendantOfTheMainFormWithoutDefinitionIsRefused) {
  tunregisteredfo* form = nullptr;
  try {
    application()->createform(form);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.classname(), "emse");
    // rfind from position 0 is a test for the beginning; what follows the class name in the
    // message is left open.
    EXPECT_EQ(e.message().rfind("Resource not found tunregisteredfo ", 0), 0u) << e.message();
  }
  // The caller's variable must not keep a pointer to the form that was refused.
  EXPECT_EQ(form, nullptr);

  tmainform* plain = nullptr;  // the toolkit's own class needs none
  application()->createform(plain);
  EXPECT_NE(plain, nullptr);
}

}  // namespace
