#pragma once
// Transactions. tdbtransaction holds the Active switch (recorded only while
// loading, applied by the loaded step), the Database link and the data sets
// that run in it; tsqltransaction starts, commits and rolls back through its
// SQL connection. Destroying an active transaction rolls it back, never commits.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/component.hpp"
#include "db/sqlcursor.hpp"

class tdatabase;
class tsqlconnection;
class idbdataset;

enum TCommitRollbackAction { caNone, caCommit, caCommitRetaining, caRollback, caRollbackRetaining };
extern const enuminfo TCommitRollbackAction_info;

class tdbtransaction : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tdbtransaction(tcomponent* owner);
  ~tdbtransaction() noexcept(false) override;

  bool Active() const { return factive; }
  // Recorded only while loading; otherwise starts or ends at once.
  void setActive(bool value);

  tdatabase* Database() const { return fdatabase; }
  // Detaches from the old connection (refused while active) and attaches to
  // the new one.
  void setDatabase(tdatabase* value);

  const std::vector<idbdataset*>& datasets() const { return fdatasets; }
  void registerdataset(idbdataset* dataset);
  void unregisterdataset(idbdataset* dataset);
  // Closes the attached data sets, the last attached first.
  void closedatasets();

  void loaded() override;
  void notification(tcomponent* component, operation op) override;

  // Ends the transaction as its Action says; the connection uses it when it
  // disconnects with transactions still attached.
  virtual void endtransaction() = 0;
  virtual void starttransaction() = 0;

  // Raises "name : Operation cannot be performed on an active transaction".
  void checkinactive() const;

  // Gives up the hold on the connection's client connection; the transaction
  // stays attached.
  void releaseconnection() { closetransaction(); }
  // The connection lets go of the transaction (it is being destroyed).
  void databasedetached();

 protected:
  void setactiveflag(bool value) { factive = value; }
  // The transaction's hold on its connection is given up; called while
  // detaching from fdatabase.
  virtual void closetransaction() {}

 private:
  void detach();

  tdatabase* fdatabase = nullptr;
  std::vector<idbdataset*> fdatasets;
  bool factive = false;
  bool factivewish = false;
  bool floadedmarker = false;
};

enum transactionoptionty : uint32_t {
  tao_fake = 1u << 0,            // marked active and inactive without any statement
  tao_catcherror = 1u << 1,
  tao_refreshdatasets = 1u << 2,
};
extern const enuminfo transactionoption_info;

class tsqltransaction : public tdbtransaction {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tsqltransaction(tcomponent* owner);
  ~tsqltransaction() noexcept(false) override;

  tsqlconnection* sqlconnection() const;

  std::vector<std::string>& Params() { return fparams; }
  const std::vector<std::string>& Params() const { return fparams; }
  uint32_t options() const { return foptions; }
  void setoptions(uint32_t value) { foptions = value; }
  TCommitRollbackAction Action() const { return faction; }
  void setAction(TCommitRollbackAction value) { faction = value; }

  void starttransaction() override;
  void endtransaction() override;
  void commit();
  void commitretaining();
  // Does nothing on an inactive transaction.
  void rollback();
  void rollbackretaining();

  // The handle, created at the first start; null before.
  TSQLHandle* handle() const { return fhandle.get(); }
  int startcount() const { return fstartcount; }

  tmethod onbeforestart, onafterstart, onbeforerollback, onafterrollback, onbeforecommit,
      onaftercommit;

 protected:
  void closetransaction() override;

 private:
  void callevent(const tmethod& event);

  std::unique_ptr<TSQLHandle> fhandle;
  std::vector<std::string> fparams;
  uint32_t foptions = 0;
  TCommitRollbackAction faction = caNone;
  int fstartcount = 0;
};

// The transaction component of the toolkit's forms.
class tmsesqltransaction : public tsqltransaction {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tsqltransaction::tsqltransaction;
};
