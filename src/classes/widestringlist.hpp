#pragma once
// A list of wide-text lines, streamed as the defined property "data" (one list
// of texts). Its text is the lines joined by CR LF, none after the last.
#include <vector>

#include "classes/persistent.hpp"
#include "rtl/widestring.hpp"

class treader;

class twidestringlist : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  int count() const { return static_cast<int>(flines.size()); }
  const widetext& operator[](int index) const { return flines.at(static_cast<size_t>(index)); }
  const std::vector<widetext>& lines() const { return flines; }

  void add(widetext line);
  void clear();
  widetext text() const;
  // Splits at CR LF, CR or LF.
  void settext(std::u16string_view text);

  void beginupdate() { ++fupdatecount; }
  void endupdate();
  int updatecount() const { return fupdatecount; }

  void defineproperties(tfiler& filer) override;

 protected:
  // Called after every change outside an update, and once at the end of one.
  virtual void changed() {}

 private:
  void notechange();
  void readdata(treader& reader);

  std::vector<widetext> flines;
  int fupdatecount = 0;
  bool fchangedinupdate = false;
};
