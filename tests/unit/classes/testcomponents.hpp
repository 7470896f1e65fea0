#pragma once
// A small component tree built with the same class information as the
// toolkit's: a form-like root with a subcomponent client area, and a child
// class with a property of every kind, a collection, an array property, a
// line list and a sub-object created on demand. Every loaded step and every
// reference setter call is logged.
#include <string>
#include <vector>

#include "classes/arrayprop.hpp"
#include "classes/collection.hpp"
#include "classes/msecomponent.hpp"
#include "classes/widestringlist.hpp"

namespace testtree {

// What happened, in order: "loaded <name>", "set <name>.<prop>=<target>".
std::vector<std::string>& log();
// The component whose loaded step raises Exception("loaded failed").
std::string& failingloaded();
void registerclasses();

enum colourty { cl_red, cl_green, cl_blue };
extern const enuminfo colourinfo;
extern const enuminfo optioninfo;  // 27 members, opt_26 the last

class tsampleitem : public tcollectionitem {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tcollectionitem::tcollectionitem;
  std::string itemname;
  colourty colour = cl_red;
  int size = 0;
};

class tsamplecollection : public tcollection {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  tsamplecollection() : tcollection(&collectionitem<tsampleitem>) {}
  tsampleitem& at(int i) const { return static_cast<tsampleitem&>(items(i)); }
};

class tcolitem : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tcolitem(tpersistentarrayprop&) {}
  int width = 0;
};

class tframe : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  double zoomwidthstep = 1;
  int dummyreads = 0;
  void defineproperties(tfiler& filer) override;
};

class tsample : public tmsecomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tsample(tcomponent* owner);
  ~tsample() noexcept(false) override;

  int32_t count = 0;
  int16_t narrow = 0;
  int64_t big = 0;
  colourty colour = cl_red;
  bool flag = false;
  double ratio = 0;
  uint32_t options = 0;
  tmethod onexecute;
  std::string user;
  widetext caption;
  char letter = 0;
  char16_t wletter = 0;
  int fixed() const { return 7; }
  int explode() const { return 0; }
  void setexplode(int);
  tsample* link() const { return flink; }
  void setlink(tsample* value);
  // A reference that takes a component of any class, the root included.
  tcomponent* anylink() const { return fanylink; }
  void setanylink(tcomponent* value);
  tsamplecollection* items() const { return fitems.get(); }
  tpersistentarrayprop* fixcols() const { return ffixcols.get(); }
  twidestringlist* sql() const { return fsql.get(); }
  // Made on demand while the component is being read.
  tframe* frame();
  bool hasframe() const { return fframe != nullptr; }

  int reffontheight = 0;
  std::string blob;
  std::vector<std::string> variants;

  void defineproperties(tfiler& filer) override;
  void loaded() override;

 private:
  tsample* flink = nullptr;
  tcomponent* fanylink = nullptr;
  std::unique_ptr<tsamplecollection> fitems = std::make_unique<tsamplecollection>();
  std::unique_ptr<tpersistentarrayprop> ffixcols =
      std::make_unique<tpersistentarrayprop>(&arrayitem<tcolitem>);
  std::unique_ptr<twidestringlist> fsql = std::make_unique<twidestringlist>();
  std::unique_ptr<tframe> fframe;
};

// The form's client area: created by the form, streamed as part of it.
class tclientarea : public tmsecomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tclientarea(tcomponent* owner);
  int x = 0, y = 0, cx = 0, cy = 0;
  tframe* frame() { return &fframe; }
  void defineproperties(tfiler& filer) override;
  void loaded() override;

 private:
  tframe fframe;
};

// The root: the base requires a definition of every class derived from it.
class tformbase : public tmsecomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tformbase(tcomponent* owner);
  tclientarea* container() const { return fcontainer; }
  int bounds_x = 0;
  void readstate(treader& reader) override;
  void loaded() override;

 protected:
  // Constructors of descendants call it once they are complete.
  void load();

 private:
  tclientarea* fcontainer;
};

class tform : public tformbase {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tform(tcomponent* owner);
  tsample* sample1 = nullptr;
  tsample* sample2 = nullptr;
  int executed = 0;
  tobject* lastsender = nullptr;
  void btnexec(tobject* sender);
};

// A descendant without a stored definition.
class tbareform : public tformbase {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tbareform(tcomponent* owner);
};

// Registers record for tform (replacing any earlier registration of it).
void registerform(std::vector<uint8_t> record);
// The record of a stream: length, then the bytes.
std::vector<uint8_t> record(const std::vector<uint8_t>& stream);

}  // namespace testtree
