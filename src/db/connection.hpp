#pragma once
// The connection bases of the data-set layer. tcustomconnection holds the
// Connected switch, whose write is only recorded while the component is being
// loaded and applied by its loaded step, and the connect/disconnect operations
// with their events; tdatabase adds the database name and keeps the
// transactions and data sets attached to it.
#include <string>
#include <string_view>
#include <vector>

#include "classes/component.hpp"
#include "rtl/widestring.hpp"

class Exception;
class tdbtransaction;

// What a connection and a transaction need of a data set that runs on them;
// the data sets of the SQL layer implement it. A data set registers itself with
// the connection and the transaction it is linked to.
class idbdataset {
 public:
  // Closes the data set if it is open.
  virtual void closedbdataset() = 0;
  // The transaction the data set runs in, or none.
  virtual tdbtransaction* dbtransaction() const = 0;
  // The connection (or transaction) lets go of the data set: forget the link
  // without calling back.
  virtual void databasedetached() = 0;
  virtual void transactiondetached() = 0;

 protected:
  ~idbdataset() = default;
};

// Called on a failed connect; setting handled turns the failure into a quiet
// abort.
struct tconnecterrorevent {
  void (*code)(tobject* self, tobject* sender, const Exception& error, bool& handled) = nullptr;
  tobject* data = nullptr;
  explicit operator bool() const { return code != nullptr; }
};

class tcustomconnection : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tcustomconnection(tcomponent* owner);
  ~tcustomconnection() noexcept(false) override;

  bool Connected() const { return fconnected; }
  // Recorded only while loading; otherwise connects or disconnects at once.
  void setConnected(bool value);
  void open() { setConnected(true); }
  void close() { setConnected(false); }

  void loaded() override;
  // Whether the loaded step has run (or the component was never loaded).
  bool loadedmarker() const { return floadedmarker; }

  // Not called while the component is being destroyed.
  tmethod onbeforeconnect, onafterconnect, onbeforedisconnect, onafterdisconnect;
  tconnecterrorevent onconnecterror;

 protected:
  // The connect operation's own steps: open the link, select what is to be
  // selected, and finish with setconnectedflag(true).
  virtual void doconnect() = 0;
  // Runs after the flag is set, still inside the connect operation's guard.
  virtual void afterconnect() {}
  // Before the link is closed: close and end what still runs on it.
  virtual void beforedisconnect() {}
  virtual void dodisconnect() = 0;
  void setconnectedflag(bool value) { fconnected = value; }

  void connect();
  void disconnect();

 private:
  void callevent(const tmethod& event);

  bool fconnected = false;
  bool fconnectwish = false;
  bool floadedmarker = false;
};

// The database name as handed to the client library: the written value without
// outer blanks and control characters; between apostrophes taken as it stands,
// otherwise normalised as a relative path with "/" as the separator.
widetext normalizedatabasename(std::u16string_view value);
// The name as DatabaseName reads it back: trimmed, back slashes turned into
// slashes unless it stands in apostrophes.
widetext displaydatabasename(std::u16string_view value);

class tdatabase : public tcustomconnection {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tdatabase(tcomponent* owner);
  ~tdatabase() noexcept(false) override;

  const widetext& DatabaseName() const { return fdatabasename; }
  void setDatabaseName(std::u16string_view value);
  // The normalised name in the system code page, as the client library gets it.
  const std::string& databasename8() const { return fdatabasename8; }

  // Lines run as statements of their own right after connecting.
  std::vector<std::string>& Params() { return fparams; }
  const std::vector<std::string>& Params() const { return fparams; }

  const std::vector<tdbtransaction*>& transactions() const { return ftransactions; }
  const std::vector<idbdataset*>& datasets() const { return fdatasets; }

  void registerdataset(idbdataset* dataset);
  void unregisterdataset(idbdataset* dataset);
  // Called by the transaction when its Database is set.
  void registertransaction(tdbtransaction* transaction);
  virtual void unregistertransaction(tdbtransaction* transaction);

  // Closes the attached data sets, the last attached first.
  void closedatasets();
  // The same for those whose transaction is active or missing: a data set of
  // an ended transaction keeps its fetched rows.
  void closerunningdatasets();

 protected:
  void beforedisconnect() override;
  // Closes and detaches every attached data set, ends (failures ignored),
  // releases and detaches every attached transaction. A connection kind calls
  // it first thing in its destructor, while its services still work.
  void detachall();

 private:
  widetext fdatabasename;
  std::string fdatabasename8;
  std::vector<std::string> fparams;
  std::vector<tdbtransaction*> ftransactions;
  std::vector<idbdataset*> fdatasets;
};
