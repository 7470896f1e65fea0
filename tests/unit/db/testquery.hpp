#pragma once
// A small buffered data set over rows held in memory, with a master-parameters
// link made the way a query makes one when its data source is set. Tests of
// the data-set layer use it in place of an SQL query.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/bufdataset.hpp"
#include "db/datalink.hpp"
#include "db/dberrors.hpp"
#include "db/fields.hpp"
#include "db/params.hpp"

struct testrow {
  std::optional<int32_t> intcol;
  std::optional<std::string> txtcol;
};

// Reports the calls a test wants to see in order.
using tracefn = std::function<void(const std::string& what)>;

class tracinglink : public TMasterParamsDataLink {
 public:
  tracinglink(TDataSet* detail, tracefn& trace) : TMasterParamsDataLink(detail), ftrace(trace) {}

 protected:
  void dataevent(TDataEvent event, intptr_t info) override {
    if (ftrace) ftrace("link hears state");
    TMasterParamsDataLink::dataevent(event, info);
  }
  void activechanged() override {
    if (ftrace) ftrace("link activation");
    TMasterParamsDataLink::activechanged();
  }

 private:
  tracefn& ftrace;
};

class ttestquery : public tmsebufdataset {
 public:
  explicit ttestquery(tcomponent* owner) : tmsebufdataset(owner) {}
  ~ttestquery() noexcept(false) override {
    includestate(cs_destroying);
    close();
  }

  // Makes the data set the detail of a parameter link on source.
  void setdatasource(TDatasource* source) {
    if (!flink) {
      flink = std::make_unique<tracinglink>(this, trace);
      flink->setparams(&params);
    }
    flink->setdatasource(source);
  }
  TMasterParamsDataLink* link() const { return flink.get(); }

  std::vector<testrow> rows;
  int failfetchat = -1;  // fetch of that row (from 0) fails
  bool failopen = false;
  bool cursoropen = false;
  TParams params;
  tracefn trace;

 protected:
  void internalopencursor() override {
    if (failopen) throw EDatabaseError("Failed to prepare statement: no such table");
    // Every open describes the result afresh, as a server does.
    fielddefs().clear();
    fielddefs().add("intcol", ftInteger);
    fielddefs().add("txtcol", ftMemo);
    if (defaultfields()) createfields();
    cursoropen = true;
    fpos = 0;
  }
  void internalclosecursor() override {
    if (trace && cursoropen) trace("cursor released");
    cursoropen = false;
  }
  bool fetch() override {
    if (static_cast<int>(fpos) == failfetchat)
      throw EDatabaseError("Error fetching row data: connection lost");
    if (fpos >= rows.size()) {
      if (trace) trace("rows fetched");
      return false;
    }
    ++fpos;
    return true;
  }
  void loadfield(TField& field, trecordbuilder& record) override {
    const testrow& row = rows[fpos - 1];
    const int i = field.recordindex();
    if (field.fieldno() == 1) {
      if (row.intcol) record.setint32(i, *row.intcol);
      else record.setnull(i);
    } else if (row.txtcol) {
      record.setblob(i, *row.txtcol);
    } else {
      record.setnull(i);
    }
  }

 private:
  std::unique_ptr<tracinglink> flink;
  size_t fpos = 0;
};
