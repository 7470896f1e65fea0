#include "db/connection.hpp"

#include <algorithm>

#include "db/sqltransaction.hpp"
#include "rtl/exception.hpp"
#include "rtl/runerrors.hpp"

const classinfo tcustomconnection::classinfo_{"TCustomConnection", &tcomponent::classinfo_};
const classinfo tdatabase::classinfo_{"TDatabase", &tcustomconnection::classinfo_};

tcustomconnection::tcustomconnection(tcomponent* owner) : tcomponent(owner) {}
tcustomconnection::~tcustomconnection() noexcept(false) = default;

void tcustomconnection::setConnected(bool value) {
  fconnectwish = value;
  // While the stream is read the other settings may not be in place yet; the
  // loaded step applies the wish.
  if (!floadedmarker && hasstate(cs_loading)) return;
  if (value) connect();
  else disconnect();
}

void tcustomconnection::loaded() {
  tcomponent::loaded();
  floadedmarker = true;
  if (fconnectwish) setConnected(true);
}

void tcustomconnection::callevent(const tmethod& event) {
  // Handlers belong to the program; while the component is being destroyed
  // their objects may be gone already.
  if (event && !hasstate(cs_destroying)) event(this);
}

void tcustomconnection::connect() {
  if (fconnected) return;
  callevent(onbeforeconnect);
  try {
    doconnect();
    afterconnect();
    callevent(onafterconnect);
  } catch (const Exception& e) {
    if (!onconnecterror || hasstate(cs_destroying)) throw;
    bool handled = false;
    onconnecterror.code(onconnecterror.data, this, e, handled);
    if (!handled) throw;
    // The handler took the failure: end the operation quietly, unless it
    // managed to connect after all.
    if (!fconnected) raiseabort();
  }
}

void tcustomconnection::disconnect() {
  if (!fconnected) return;
  callevent(onbeforedisconnect);
  beforedisconnect();
  dodisconnect();
  fconnected = false;
  callevent(onafterdisconnect);
}

// ---- database name ----------------------------------------------------------

namespace {
bool isblank(char16_t c) { return c <= u' '; }

std::u16string_view trimmed(std::u16string_view v) {
  while (!v.empty() && isblank(v.front())) v.remove_prefix(1);
  while (!v.empty() && isblank(v.back())) v.remove_suffix(1);
  return v;
}

bool inapostrophes(std::u16string_view s) {
  return s.size() >= 2 && s.front() == u'\'' && s.back() == u'\'';
}
}  // namespace

widetext normalizedatabasename(std::u16string_view value) {
  std::u16string_view s = trimmed(value);
  if (inapostrophes(s)) return widetext(s.substr(1, s.size() - 2));
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') s = s.substr(1, s.size() - 2);
  const bool leadingdot = s.size() >= 2 && s[0] == u'.' && (s[1] == u'/' || s[1] == u'\\');
  std::vector<std::u16string_view> sections;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != u'/' && s[i] != u'\\') continue;
    std::u16string_view section = s.substr(start, i - start);
    start = i + 1;
    if (section.empty() || section == u".") continue;
    // A ".." with nothing of its own to remove stays: the name is never made
    // to point above where it starts.
    if (section == u".." && !sections.empty() && sections.back() != u"..") {
      sections.pop_back();
      continue;
    }
    sections.push_back(section);
  }
  widetext result = leadingdot ? u"./" : u"";
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) result += u'/';
    result += sections[i];
  }
  return result;
}

widetext displaydatabasename(std::u16string_view value) {
  widetext s(trimmed(value));
  if (!inapostrophes(s)) std::replace(s.begin(), s.end(), u'\\', u'/');
  return s;
}

tdatabase::tdatabase(tcomponent* owner) : tcustomconnection(owner) {}

tdatabase::~tdatabase() noexcept(false) {
  // A connection kind has ended and released what ran on it already; here
  // only the links are cut.
  while (!fdatasets.empty()) {
    idbdataset* ds = fdatasets.back();
    fdatasets.pop_back();
    ds->databasedetached();
  }
  while (!ftransactions.empty()) {
    tdbtransaction* t = ftransactions.back();
    ftransactions.pop_back();
    t->databasedetached();
  }
}

void tdatabase::detachall() {
  while (!fdatasets.empty()) {
    idbdataset* ds = fdatasets.back();
    ds->closedbdataset();
    auto it = std::find(fdatasets.begin(), fdatasets.end(), ds);
    if (it != fdatasets.end()) fdatasets.erase(it);
    ds->databasedetached();
  }
  while (!ftransactions.empty()) {
    tdbtransaction* t = ftransactions.back();
    // The connection goes away whatever the server says to ending it.
    try {
      if (t->Active()) t->endtransaction();
    } catch (const Exception&) {
    }
    t->releaseconnection();
    auto it = std::find(ftransactions.begin(), ftransactions.end(), t);
    if (it != ftransactions.end()) ftransactions.erase(it);
    t->databasedetached();
  }
}

void tdatabase::setDatabaseName(std::u16string_view value) {
  fdatabasename = displaydatabasename(value);
  fdatabasename8 = widetosys(normalizedatabasename(value));
}

void tdatabase::registerdataset(idbdataset* dataset) {
  if (dataset && std::find(fdatasets.begin(), fdatasets.end(), dataset) == fdatasets.end())
    fdatasets.push_back(dataset);
}

void tdatabase::unregisterdataset(idbdataset* dataset) {
  auto it = std::find(fdatasets.begin(), fdatasets.end(), dataset);
  if (it != fdatasets.end()) fdatasets.erase(it);
}

void tdatabase::registertransaction(tdbtransaction* transaction) {
  if (transaction &&
      std::find(ftransactions.begin(), ftransactions.end(), transaction) == ftransactions.end())
    ftransactions.push_back(transaction);
}

void tdatabase::unregistertransaction(tdbtransaction* transaction) {
  auto it = std::find(ftransactions.begin(), ftransactions.end(), transaction);
  if (it != ftransactions.end()) ftransactions.erase(it);
}

void tdatabase::closedatasets() {
  // Closing one may detach others; walk a copy, newest first.
  std::vector<idbdataset*> copy = fdatasets;
  for (size_t i = copy.size(); i-- > 0;)
    if (std::find(fdatasets.begin(), fdatasets.end(), copy[i]) != fdatasets.end())
      copy[i]->closedbdataset();
}

void tdatabase::closerunningdatasets() {
  std::vector<idbdataset*> copy = fdatasets;
  for (size_t i = copy.size(); i-- > 0;) {
    if (std::find(fdatasets.begin(), fdatasets.end(), copy[i]) == fdatasets.end()) continue;
    tdbtransaction* t = copy[i]->dbtransaction();
    if (!t || t->Active()) copy[i]->closedbdataset();
  }
}

void tdatabase::beforedisconnect() {
  closerunningdatasets();
  std::vector<tdbtransaction*> copy = ftransactions;
  for (size_t i = copy.size(); i-- > 0;) {
    tdbtransaction* t = copy[i];
    if (std::find(ftransactions.begin(), ftransactions.end(), t) == ftransactions.end()) continue;
    // The client connection goes away whatever the server says to ending it.
    try {
      if (t->Active()) t->endtransaction();
    } catch (const Exception&) {
    }
    t->releaseconnection();
  }
}
