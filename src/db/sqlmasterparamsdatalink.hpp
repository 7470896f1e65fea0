#pragma once
// The parameter link an SQL query makes on its master data source: the query
// is its detail and takes its parameter values from the master's current
// record.
#include "db/datalink.hpp"

class tsqlmasterparamsdatalink : public TMasterParamsDataLink {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  using TMasterParamsDataLink::TMasterParamsDataLink;
};
