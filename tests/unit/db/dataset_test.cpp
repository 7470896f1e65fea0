// The data set's states and how their changes travel to data sources and
// links: the open that closes itself again through its own parameter link,
// the same open without the link, failures before and after the open counts
// as complete, loading, disabled controls and removal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "db/datasource.hpp"
#include "testquery.hpp"

namespace {

struct snapshot {
  std::string what;
  TDataSetState querystate;
  bool queryactive;
  TDataSetState sourcestate;
  bool linkactive;
  bool operator==(const snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const snapshot& s) {
  return os << s.what << ": query " << int(s.querystate) << "/" << s.queryactive << ", source "
            << int(s.sourcestate) << ", link " << s.linkactive;
}

// Owns the components as a form would and records what each notification
// sees of the query, its data source and the link.
class presstest : public ::testing::TestWithParam<bool> {
 protected:
  presstest() {
    q1 = new ttestquery(form.get());
    q1->setname("q1");
    source = new tmsedatasource(form.get());
    source->setname("tmsedatasource1");
    q1->rows = {{1, "one"}, {2, ""}, {std::nullopt, std::nullopt}, {4, "four"}};
    q1->trace = [this](const std::string& what) { record(what); };
  }

  // The components go in the form's order, which may leave the query open
  // after its data source is gone: stop recording first.
  ~presstest() override {
    q1->trace = nullptr;
    q1->BeforeClose = q1->AfterClose = {};
  }

  void record(const std::string& what) {
    trace.push_back({what, q1->state(), q1->active(), source->state(),
                     q1->link() && q1->link()->active()});
  }

  static void onevent(tobject* self, tobject*) {
    auto* r = static_cast<recorder*>(self);
    r->test->record(r->what);
  }
  struct recorder : tobject {
    presstest* test;
    std::string what;
  };
  tmethod traced(const std::string& what) {
    recorders.push_back(std::make_unique<recorder>());
    recorders.back()->test = this;
    recorders.back()->what = what;
    return {&onevent, recorders.back().get()};
  }

  // The stored links: the data source serves q1, and q1 is the detail of a
  // parameter link on that same data source. The spy is registered first so
  // that the moment the query's own state changes can be seen.
  void linkasstored(bool withdatasource = true) {
    spy->setdataset(q1);
    spy->OnStateChange = traced("query announces");
    source->setdataset(q1);
    if (withdatasource) q1->setdatasource(source);
    source->setenabled(GetParam());
    source->OnStateChange = traced("source OnStateChange");
    source->OnDataChange = {[](tobject* self, tobject*, TField* field) {
                              auto* r = static_cast<recorder*>(self);
                              r->test->record(r->what + (field ? " (field)" : ""));
                            },
                            traced("source OnDataChange").data};
    q1->BeforeClose = traced("BeforeClose");
    q1->AfterClose = traced("AfterClose");
    q1->AfterOpen = traced("AfterOpen");
    q1->AfterScroll = traced("AfterScroll");
  }

  // The recorders outlive the components whose events point at them.
  std::vector<std::unique_ptr<recorder>> recorders;
  std::vector<snapshot> trace;
  // Held by pointer: a fixture's destructor may not be declared to throw.
  std::unique_ptr<tcomponent> form = std::make_unique<tcomponent>(nullptr);
  std::unique_ptr<TDatasource> spy = std::make_unique<TDatasource>(nullptr);
  ttestquery* q1;
  tmsedatasource* source;
};

INSTANTIATE_TEST_SUITE_P(enabled, presstest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "enabled" : "disabled"; });

TEST_P(presstest, openclosesitselfthroughitsownlink) {
  linkasstored();
  record("before");
  q1->setactive(true);
  record("after");

  const TDataSetState I = dsInactive, B = dsBrowse;
  const std::vector<snapshot> expected = {
      {"before", I, false, I, false},                 // 0
      {"rows fetched", I, false, I, false},           // 1: cursor open, all rows read
      {"query announces", B, true, I, false},         // 2: browse
      {"link hears state", B, true, B, false},        // 3: the source copied it
      {"link activation", B, true, B, true},          // 4: no master fields: close
      {"BeforeClose", B, true, B, true},
      {"query announces", I, false, B, true},         // 5: inactive announced
      {"link hears state", I, false, I, true},
      {"link activation", I, false, I, false},
      {"source OnStateChange", I, false, I, false},
      {"cursor released", I, false, I, false},        // 6
      {"AfterClose", I, false, I, false},
      {"source OnStateChange", I, false, I, false},   // 7: back in the source
      {"source OnDataChange", I, false, I, false},    //    it was inactive before
      {"AfterOpen", I, false, I, false},              //    back in the open; no AfterScroll
      {"after", I, false, I, false},                  // 8
  };
  EXPECT_EQ(trace, expected);

  EXPECT_EQ(q1->recordcount(), 0);
  EXPECT_EQ(q1->fields().count(), 0);
  EXPECT_EQ(q1->blobcache().count(), 0u);
  EXPECT_FALSE(q1->cursoropen);
  EXPECT_TRUE(q1->isempty());
  EXPECT_EQ(q1->fielddefs().count(), 2);  // the definitions survive the close
  EXPECT_TRUE(q1->requestedactive());     // the self-close bypasses the setter

  // A second press repeats the same exchange.
  trace.clear();
  record("before");
  q1->setactive(true);
  record("after");
  EXPECT_EQ(trace, expected);
}

// The same components with the query's DataSource left unset: nothing closes
// the query, so the self-close comes from the link alone.
TEST_P(presstest, withoutitsdatasourcethequerystaysopen) {
  linkasstored(false);
  q1->setactive(true);
  EXPECT_TRUE(q1->active());
  EXPECT_EQ(source->state(), dsBrowse);
  EXPECT_EQ(q1->recordcount(), 4);
  EXPECT_EQ(q1->fieldbyname("txtcol").asstring(), "one");
  std::vector<std::string> seen;
  for (const snapshot& s : trace) seen.push_back(s.what);
  EXPECT_EQ(seen, (std::vector<std::string>{"rows fetched", "query announces",
                                            "source OnStateChange", "source OnDataChange",
                                            "AfterOpen", "AfterScroll"}));
}

TEST_P(presstest, failedfetchreachesbrowseclosesthenraises) {
  linkasstored();
  q1->failfetchat = 2;
  int64_t rowsatbrowse = -1;
  q1->trace = [&](const std::string& what) {
    if (what == "link activation" && q1->link()->active()) rowsatbrowse = q1->recordcount();
    record(what);
  };
  try {
    q1->setactive(true);
    FAIL() << "the fetch failure must reach the caller";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.message(), "Error fetching row data: connection lost");
    // By now the self-close has run.
    EXPECT_FALSE(q1->active());
    EXPECT_FALSE(q1->cursoropen);
  }
  EXPECT_EQ(rowsatbrowse, 2);
  EXPECT_EQ(q1->recordcount(), 0);
  EXPECT_EQ(source->state(), dsInactive);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().what, "AfterOpen");

  // The next open starts from scratch and succeeds.
  q1->failfetchat = -1;
  q1->setactive(true);
  EXPECT_FALSE(q1->active());
}

TEST_P(presstest, failurebeforecompletestaysinactiveunannounced) {
  linkasstored();
  q1->failopen = true;
  EXPECT_THROW(q1->setactive(true), EDatabaseError);
  EXPECT_EQ(q1->state(), dsInactive);
  for (const snapshot& s : trace) {
    EXPECT_NE(s.what, "query announces");
    EXPECT_NE(s.what, "AfterOpen");
    EXPECT_NE(s.what, "BeforeClose");
  }
  EXPECT_EQ(source->state(), dsInactive);
  EXPECT_FALSE(q1->link()->active());
}

// Without its data source the query has no link to close it: it stays open.
TEST(dataset, openwithoutlinkstaysopen) {
  tcomponent form(nullptr);
  auto* q = new ttestquery(&form);
  for (int i = 0; i < 25; ++i) q->rows.push_back({i, "row " + std::to_string(i)});
  q->rows[7] = {std::nullopt, std::nullopt};
  q->setactive(true);
  ASSERT_TRUE(q->active());
  EXPECT_EQ(q->state(), dsBrowse);
  ASSERT_EQ(q->recordcount(), 25);
  EXPECT_TRUE(q->allrowsfetched());

  // Read through more rows than the window holds.
  TField& intcol = q->fieldbyname("INTCOL");
  TField& txtcol = q->fieldbyname("txtcol");
  EXPECT_EQ(intcol.classtype().name, "tmselongintfield");
  EXPECT_EQ(txtcol.classtype().name, "tmsememofield");
  int seen = 0;
  for (q->first(); !q->eof(); q->next(), ++seen) {
    if (seen == 7) {
      EXPECT_TRUE(intcol.isnull());
      EXPECT_TRUE(txtcol.isnull());
      continue;
    }
    EXPECT_EQ(intcol.asinteger(), seen);
    EXPECT_EQ(txtcol.asstring(), "row " + std::to_string(seen));
  }
  EXPECT_EQ(seen, 25);

  q->close();
  EXPECT_FALSE(q->active());
  EXPECT_EQ(q->fields().count(), 0);
  EXPECT_TRUE(q->requestedactive());
}

TEST(dataset, failedfetchwithoutlinkkeepstherowsreadsofar) {
  ttestquery q(nullptr);
  q.rows = {{1, "a"}, {2, "b"}, {3, "c"}};
  q.failfetchat = 2;
  EXPECT_THROW(q.setactive(true), EDatabaseError);
  ASSERT_TRUE(q.active());
  EXPECT_EQ(q.recordcount(), 2);
  EXPECT_EQ(q.fieldbyname("intcol").asinteger(), 1);
  q.next();
  q.next();
  EXPECT_TRUE(q.eof());  // nothing more is asked of the failed cursor
  EXPECT_EQ(q.fieldbyname("intcol").asinteger(), 2);
}

TEST(dataset, activewhileloadingisonlyrecorded) {
  ttestquery q(nullptr);
  q.includestate(cs_loading);
  q.setactive(true);
  EXPECT_FALSE(q.active());
  EXPECT_FALSE(q.cursoropen);
  q.loaded();
  EXPECT_TRUE(q.active());

  ttestquery stays(nullptr);
  stays.includestate(cs_loading);
  stays.setactive(false);
  stays.loaded();
  EXPECT_FALSE(stays.active());
}

TEST(dataset, disabledcontrolshearofthestatewhenenabled) {
  ttestquery q(nullptr);
  TDatasource source(nullptr);
  source.setdataset(&q);
  q.disablecontrols();
  q.setactive(true);
  EXPECT_EQ(source.state(), dsInactive);
  q.enablecontrols();
  EXPECT_EQ(source.state(), dsBrowse);
}

TEST(dataset, nonvisuallinkshearfirst) {
  ttestquery q(nullptr);
  TDatasource source(nullptr);
  source.setdataset(&q);
  std::vector<std::string> order;
  struct orderlink : TDatalink {
    std::vector<std::string>* order;
    std::string name;
    void activechanged() override { order->push_back(name); }
  };
  orderlink v1, n1, v2, n2;
  for (auto [link, name, visual] : {std::tuple{&v1, "v1", true}, {&n1, "n1", false},
                                    {&v2, "v2", true}, {&n2, "n2", false}}) {
    link->order = &order;
    link->name = name;
    link->setvisualcontrol(visual);
    link->setdatasource(&source);
  }
  q.setactive(true);
  EXPECT_EQ(order, (std::vector<std::string>{"n1", "n2", "v1", "v2"}));
}

TEST(dataset, destroyedpartnersdonotdangle) {
  tcomponent form(nullptr);
  auto* q = new ttestquery(&form);
  auto* source = new tmsedatasource(&form);
  source->setdataset(q);
  q->setdatasource(source);
  TDatalink link;
  link.setdatasource(source);

  delete source;
  EXPECT_EQ(q->datasourcecount(), 0);
  EXPECT_EQ(q->link()->datasource(), nullptr);
  EXPECT_EQ(link.datasource(), nullptr);

  auto* other = new tmsedatasource(&form);
  other->setdataset(q);
  q->setactive(true);
  link.setdatasource(other);
  EXPECT_TRUE(link.active());
  delete q;
  EXPECT_EQ(other->dataset(), nullptr);
  EXPECT_EQ(other->state(), dsInactive);
  EXPECT_FALSE(link.active());
}

TEST(dataset, masterfieldsarelookedupwhenthelinkactivates) {
  ttestquery master(nullptr), detail(nullptr);
  detail.params.createparam(ftInteger, "intcol", ptInput);
  TDatasource source(nullptr);
  source.setdataset(&master);
  detail.setdatasource(&source);
  EXPECT_EQ(detail.link()->fieldnames(), "intcol");
  master.rows = {{5, "x"}};
  master.setactive(true);
  ASSERT_EQ(detail.link()->fields().size(), 1u);
  EXPECT_EQ(detail.link()->fields()[0], &master.fieldbyname("intcol"));

  // A name the master lacks fails the activation with the field's name.
  master.close();
  detail.link()->setfieldnames("nosuch");
  try {
    master.setactive(true);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.message(), " : Field not found : \"nosuch\"");
  }
}

}  // namespace
