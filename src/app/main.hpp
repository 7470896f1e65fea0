#pragma once
// The main form: its widgets and database components come from its stored
// definition (main_mfm); it adds only the fields they are stored into and the
// button's handler.
#include "gui/mseform.hpp"

class tdbstringgrid;
class tmsemysqlconnection;
class tmsedatasource;
class tmsesqltransaction;
class tmsesqlquery;
class tbutton;
class tedit;

class tmainfo : public tmainform {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tmainform::tmainform;

  tdbstringgrid* sg1 = nullptr;
  tmsemysqlconnection* tmsemysqlconnection1 = nullptr;
  tmsedatasource* tmsedatasource1 = nullptr;
  tmsesqltransaction* tmsesqltransaction1 = nullptr;
  tmsesqlquery* q1 = nullptr;
  tbutton* tbutton1 = nullptr;
  tedit* tedit1 = nullptr;

  // Opens q1 and shows whether it stayed open.
  void btnexec(tobject* sender);
};

extern tmainfo* mainfo;
