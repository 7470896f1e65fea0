// The data-set components read from a stored definition: field definitions
// as collection items, the data source's settings and reference, and a
// stored Active applied only when loading ends.
#include <gtest/gtest.h>

#include "classes/classregistry.hpp"
#include "classes/reader.hpp"
#include "classes/stream.hpp"
#include "classes/streambuilder.hpp"
#include "db/datasource.hpp"
#include "testquery.hpp"

namespace {

using streamvalue::ident;

// The test query as a class the loader can create, with the DataSource
// setting a query has.
class tloadquery : public ttestquery {
 public:
  // ttestquery declares no class record of its own, so this class supplies one by which the loader
  // can find it by name.
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tloadquery(tcomponent* owner) : ttestquery(owner) {
    rows = {{1, "one"}};
  }
  TDatasource* datasource() const { return link() ? link()->datasource() : nullptr; }
  bool openedwhileloading = false;

 protected:
  // Notes the loading state before the cursor opens, so a test can tell afterwards whether the
  // open came during loading.
  void internalopencursor() override {
    openedwhileloading = hasstate(cs_loading);
    ttestquery::internalopencursor();
  }
};
const propinfo loadqueryprops[] = {
    objprop<&tloadquery::datasource, &tloadquery::setdatasource>("DataSource",
                                                                  TDatasource::classinfo_),
};
// The parent named here is tmsebufdataset, the nearest ancestor with a class record. The last
// entry is the function that builds an instance when the loader meets the name.
const classinfo tloadquery::classinfo_{"tloadquery", &tmsebufdataset::classinfo_, loadqueryprops,
                                       {}, {}, {}, &constructcomponent<tloadquery>};

const classinfo rootinfo{"tdbroot", &tcomponent::classinfo_};
class tdbroot : public tcomponent {
 public:
  using tcomponent::tcomponent;
  const classinfo& classtype() const override { return rootinfo; }
};

// The data source comes before the query, so its DataSet names a component that does not exist yet
// when it is read, and q1 in turn names the data source. A component takes two end() calls, one
// for its properties and one for its children; a collection item and the collection itself take
// one each.
std::vector<uint8_t> storedform(bool active) {
  streamwriter<> s;
  s.signature().component("tdbroot", "root").end();
  s.component("tmsedatasource", "tmsedatasource1");
  s.prop("DataSet", ident{"q1"}).prop("Enabled", false).end().end();
  s.component("tloadquery", "q1");
  s.name("FieldDefs").collectionbegin();
  s.item().prop("Name", "intcol").prop("DataType", ident{"ftInteger"});
  s.prop("Precision", -1).prop("Size", 0).end();
  s.item().prop("Name", "txtcol").prop("DataType", ident{"ftMemo"});
  s.prop("Precision", -1).prop("Size", 0).end();
  s.end();
  s.name("IndexDefs").collectionbegin().end();
  s.prop("DataSource", ident{"tmsedatasource1"});
  if (active) s.prop("Active", true);
  s.end().end();
  s.end();
  return s.bytes();
}

// Both classes must be registered before reading, because the stream holds only their names.
// tdbroot needs no registration, as the instance is passed in.
tloadquery* load(tdbroot& root, bool active) {
  registerclass(tmsedatasource::classinfo_);
  registerclass(tloadquery::classinfo_);
  const std::vector<uint8_t> bytes = storedform(active);
  tmemorystream stream;
  stream.writebuffer(bytes.data(), bytes.size());
  // Writing leaves the position at the end, so the reader would find nothing without this.
  stream.setposition(0);
  treader reader(stream);
  reader.readrootcomponent(&root);
  return dynamic_cast<tloadquery*>(root.findcomponent("q1"));
}

TEST(loading, storeddefinitionsandlinks) {
  tdbroot root(nullptr);
  tloadquery* q1 = load(root, false);
  ASSERT_NE(q1, nullptr);
  auto* source = dynamic_cast<tmsedatasource*>(root.findcomponent("tmsedatasource1"));
  ASSERT_NE(source, nullptr);
  // The two references form a ring: q1 is the data set of the source and also the detail linked to
  // that source.
  EXPECT_EQ(source->dataset(), q1);
  EXPECT_FALSE(source->enabled());
  EXPECT_EQ(q1->datasource(), source);
  EXPECT_FALSE(q1->active());
  EXPECT_FALSE(q1->link()->active());

  ASSERT_EQ(q1->fielddefs().count(), 2);
  const TFieldDef& intcol = q1->fielddefs().items(0);
  const TFieldDef& txtcol = q1->fielddefs().items(1);
  EXPECT_EQ(intcol.Name, "intcol");
  EXPECT_EQ(intcol.DataType, ftInteger);
  EXPECT_EQ(intcol.Precision, -1);
  EXPECT_EQ(intcol.Size, 0);
  EXPECT_EQ(txtcol.Name, "txtcol");
  EXPECT_EQ(txtcol.DataType, ftMemo);
  EXPECT_EQ(q1->indexdefs().count(), 0);

  // The stored links close the query again as soon as it opens.
  q1->setactive(true);
  EXPECT_FALSE(q1->active());
  EXPECT_TRUE(q1->requestedactive());
}

TEST(loading, storedactiveopensonlywhenloadingends) {
  tdbroot root(nullptr);
  tloadquery* q1 = load(root, true);
  ASSERT_NE(q1, nullptr);
  EXPECT_FALSE(q1->openedwhileloading);
  EXPECT_TRUE(q1->requestedactive());
  EXPECT_FALSE(q1->active());  // opened at the end of loading, then closed by its link
  // Opening clears the definitions before adding its own two, so the stored pair and the new pair
  // do not add up to four.
  EXPECT_EQ(q1->fielddefs().count(), 2);
}

}  // namespace
