// Collections, array properties and line lists outside of reading: batch
// updates announce one change, texts split and join by line breaks.
#include <gtest/gtest.h>

#include "classes/arrayprop.hpp"
#include "classes/collection.hpp"
#include "classes/widestringlist.hpp"

namespace {

// changed() is the hook the collection calls for an announcement; counting the calls shows how
// many changes a batch is reported as.
class tcountedcollection : public tcollection {
 public:
  tcountedcollection() : tcollection(&collectionitem<tcollectionitem>) {}
  int changes = 0;

 protected:
  void changed() override { ++changes; }
};

class tcountedlines : public twidestringlist {
 public:
  int changes = 0;

 protected:
  void changed() override { ++changes; }
};

TEST(collection, batchUpdateAnnouncesOneChange) {
  tcountedcollection c;
  c.add();
  EXPECT_EQ(c.changes, 1);
  c.beginupdate();
  c.add();
  c.add();
  c.beginupdate();
  c.deleteitem(0);
  c.endupdate();
  // The first endupdate closes just the inner level, so the count stays at 1; the outer one then
  // announces the two adds and the deletion together.
  EXPECT_EQ(c.changes, 1);
  c.endupdate();
  EXPECT_EQ(c.changes, 2);
  EXPECT_EQ(c.count(), 2);
  // Three items less the first leaves two, and the indexes have moved down to match.
  EXPECT_EQ(c.items(1).index(), 1);
  c.clear();
  EXPECT_EQ(c.changes, 3);
  c.clear();  // nothing to clear, nothing changed
  EXPECT_EQ(c.changes, 3);
}

TEST(widestringlist, splitsAtEveryLineBreakAndJoinsWithCrLf) {
  tcountedlines lines;
  lines.settext(u"select *\r\nfrom t\nwhere 1\r;\r\n");
  // CR LF, a lone LF and a lone CR each count as one break, and the break at the very end does not
  // start a fifth, empty line.
  EXPECT_EQ(lines.lines(), (std::vector<widetext>{u"select *", u"from t", u"where 1", u";"}));
  EXPECT_EQ(lines.text(), u"select *\r\nfrom t\r\nwhere 1\r\n;");
  EXPECT_EQ(lines.changes, 1);
  lines.settext(u"");
  EXPECT_EQ(lines.count(), 0);
  EXPECT_EQ(lines.text(), u"");
}

TEST(persistentarrayprop, countMakesAndFreesItemsWithinItsRange) {
  struct titem : tpersistent {
    explicit titem(tpersistentarrayprop&) {}
  };
  tpersistentarrayprop a(&arrayitem<titem>);
  a.setcount(3);
  EXPECT_EQ(a.count(), 3);
  tpersistent* first = &a.items(0);
  a.setcount(1);
  // Shrinking from 3 to 1 frees items from the end, so the first keeps its address.
  EXPECT_EQ(&a.items(0), first);
  a.setcount(-4);
  EXPECT_EQ(a.count(), 0);
  // Counts outside the range are clamped without an exception: -4 gave 0, and one above maxcount
  // gives maxcount.
  a.setcount(tpersistentarrayprop::maxcount + 1);
  EXPECT_EQ(a.count(), tpersistentarrayprop::maxcount);
}

}  // namespace
