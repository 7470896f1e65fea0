// One press as the stored definition sets it up: q1 opens, reads its table's
// index information, fetches all rows, reaches the browse state and its own
// parameter link closes it again inside the open.
#include "queryfixture.hpp"

namespace {

// The index statement's result columns as this server reports them.
strings fielddirect(const std::string& metadata, int columns) {
  // The column number counts from 0, so three columns of M3 give calls ending in 0, 1 and 2.
  strings r;
  for (int c = 0; c < columns; ++c)
    r.push_back("mysql_fetch_field_direct(" + metadata + ", " + std::to_string(c) + ")");
  return r;
}

// The full expected trace of one press. S1 is the select and S2 the index statement, which is
// prepared, run and closed before S1 is executed. M1 and M2 are the metadata read after each
// prepare, M3 and M4 those read again after each execute. M1 is held to the very end, while M3 and
// M4 are freed before their rows are bound.
strings onepress(int indexcolumns) {
  strings r = {
      "mysql_stmt_init(H)",
      "mysql_stmt_prepare(S1, \"select * from smalltable\", 24)",
      "mysql_stmt_result_metadata(S1)",
      "mysql_num_fields(M1)",
      "mysql_stmt_init(H)",
      "mysql_stmt_prepare(S2, \"show index from smalltable\", 26)",
      "mysql_stmt_result_metadata(S2)",
      "mysql_num_fields(M2)",
      "mysql_stmt_free_result(S2)",
      "mysql_stmt_bind_param(S2, NULL)",
      "mysql_stmt_execute(S2)",
      "mysql_stmt_affected_rows(S2)",
      "mysql_stmt_insert_id(S2)",
      "mysql_get_character_set_info(H, ptr)",
      "mysql_stmt_result_metadata(S2)",
  };
  // The number of these calls depends on the server, so the caller passes it in.
  for (const std::string& c : fielddirect("M3", indexcolumns)) r.push_back(c);
  // Each result takes one fetch more than it has rows: two for the single index row, five for the
  // four table rows. Text is fetched by a separate call for column 1, and only where there is
  // some, so rows 2 (NULL) and 3 (empty) have no such call.
  for (const char* c : {
           "mysql_free_result(M3)",
           "mysql_stmt_bind_result(S2, ptr)",
           "mysql_stmt_fetch(S2)",  // the one index row: PRIMARY on intcol
           "mysql_stmt_fetch(S2)",
           "mysql_stmt_free_result(S2)",
           "mysql_stmt_close(S2)",
           "mysql_free_result(M2)",
           "mysql_stmt_free_result(S1)",
           "mysql_stmt_bind_param(S1, NULL)",
           "mysql_stmt_execute(S1)",
           "mysql_stmt_affected_rows(S1)",
           "mysql_stmt_insert_id(S1)",
           "mysql_get_character_set_info(H, ptr)",
           "mysql_stmt_result_metadata(S1)",
           "mysql_fetch_field_direct(M4, 0)",
           "mysql_fetch_field_direct(M4, 1)",
           "mysql_free_result(M4)",
           "mysql_stmt_bind_result(S1, ptr)",
           "mysql_stmt_fetch(S1)",  // 1, "one"
           "mysql_stmt_fetch_column(S1, ptr, 1, 0)",
           "mysql_stmt_fetch(S1)",  // 2, NULL
           "mysql_stmt_fetch(S1)",  // 3, ""
           "mysql_stmt_fetch(S1)",  // 4, "four"
           "mysql_stmt_fetch_column(S1, ptr, 1, 0)",
           "mysql_stmt_fetch(S1)",  // no more rows
           "mysql_stmt_free_result(S1)",
           "mysql_stmt_close(S1)",
           "mysql_free_result(M1)",
       })
    r.push_back(c);
  return r;
}

class press : public queryfixture {};

// The same press as the server logs it. servercommands joins command and argument with a space, so
// a close, which has no argument, ends in one.
const strings serverside = {
    "Prepare select * from smalltable", "Prepare show index from smalltable",
    "Execute show index from smalltable", "Close stmt ", "Execute select * from smalltable",
    "Close stmt "};

TEST_F(press, makesExactlyTheCallsOfOneOpenAndCloseAndLeavesNothing) {
  tmsesqlquery& q = storedquery();
  cleartrace();
  // The open runs and is undone inside this one call, so the query is already inactive when it
  // returns.
  q.setactive(true);
  EXPECT_FALSE(q.active());
  EXPECT_EQ(source->state(), dsInactive);
  EXPECT_FALSE(q.masterlink()->active());

  const strings traced = calls();
  int columns = 0;
  // Counts the index result's columns from the trace itself, so the comparison below holds for a
  // server that reports more of them.
  for (const std::string& c : traced)
    if (c.rfind("mysql_fetch_field_direct(M3, ", 0) == 0) ++columns;
  EXPECT_GE(columns, 13);  // however many this server's index result has
  EXPECT_EQ(traced, onepress(columns));
  // Passing the expected size makes the call wait for the last close to reach the log.
  EXPECT_EQ(servercommands(serverside.size()), serverside);

  // Nothing of the open is left but the definitions it read.
  EXPECT_EQ(q.cursor(), nullptr);
  EXPECT_EQ(q.recordcount(), 0);
  EXPECT_EQ(q.fields().count(), 0);
  EXPECT_EQ(q.updatequery(), nullptr);
  ASSERT_EQ(q.fielddefs().count(), 2);
  EXPECT_EQ(q.fielddefs().items(0).Name, "intcol");
  EXPECT_EQ(q.fielddefs().items(0).DataType, ftInteger);
  EXPECT_EQ(q.fielddefs().items(0).FieldNo, 1);
  EXPECT_EQ(q.fielddefs().items(1).Name, "txtcol");
  EXPECT_EQ(q.fielddefs().items(1).DataType, ftMemo);
  EXPECT_EQ(q.fielddefs().items(1).FieldNo, 2);
  ASSERT_EQ(q.indexdefs().count(), 1);
  EXPECT_EQ(q.indexdefs().items(0).Name, "PRIMARY");
  EXPECT_EQ(q.indexdefs().items(0).Fields, "intcol");
  // A primary index is reported as unique too, so both options are set.
  EXPECT_EQ(q.indexdefs().items(0).Options, indexoption(ixPrimary) | indexoption(ixUnique));
  EXPECT_EQ(q.keyfields(), strings{"intcol"});
}

// Nothing read by the first press is reused: the second prepares and runs both statements again.
TEST_F(press, everyPressRepeatsTheWholeExchange) {
  tmsesqlquery& q = storedquery();
  q.setactive(true);
  cleartrace();
  q.setactive(true);
  EXPECT_FALSE(q.active());
  const strings second = calls();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), "mysql_stmt_init(H)");
  // M1 again, not a higher number, because the names start afresh from the cleared trace.
  EXPECT_EQ(second.back(), "mysql_free_result(M1)");
  // The server's log is not cleared between the presses, so it holds both: twice six lines.
  strings twice = serverside;
  twice.insert(twice.end(), serverside.begin(), serverside.end());
  EXPECT_EQ(servercommands(twice.size()), twice);
}

// What the rows held while the query was open, seen by a link registered
// ahead of the query's own.
class rowprobe : public TDatalink {
 public:
  // Stays -1 if the browse state is never seen, which keeps that apart from an open without rows.
  int64_t rowsatbrowse = -1;
  std::vector<std::string> values;

 protected:
  // Reads the rows inside the event, the only moment they can be seen, since the query is closed
  // again when setactive returns. values grows at each browse event, so a second one would show up
  // as repeated rows.
  void dataevent(TDataEvent event, intptr_t info) override {
    TDataSet* ds = dataset();
    if (event == deUpdateState && ds && ds->state() == dsBrowse) {
      // Holds only for a data source whose dataset is a tmsebufdataset, as q1 is.
      auto* q = static_cast<tmsebufdataset*>(ds);
      rowsatbrowse = q->recordcount();
      TField& id = ds->fieldbyname("intcol");
      TField& text = ds->fieldbyname("txtcol");
      for (ds->first(); !ds->eof(); ds->next())
        values.push_back(id.asstring() + "=" + (text.isnull() ? "null" : "'" + text.asstring() + "'"));
    }
    TDatalink::dataevent(event, info);
  }
};

TEST_F(press, browseStateHoldsAllRowsBeforeTheSelfClose) {
  rowprobe probe;
  // Must come before storedquery, which links q1 to the same source; links are told in the order
  // they registered.
  probe.setdatasource(source);
  tmsesqlquery& q = storedquery();
  q.setactive(true);
  EXPECT_FALSE(q.active());
  EXPECT_EQ(probe.rowsatbrowse, 4);
  EXPECT_EQ(probe.values, (strings{"1='one'", "2=null", "3=''", "4='four'"}));
  // The probe ends with this function while source lives until TearDown, so it is unlinked first.
  probe.setdatasource(nullptr);
}

}  // namespace
