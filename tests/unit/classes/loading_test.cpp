// Loading a form: naming, the module bookkeeping and the loaded steps.
#include "classes/classregistry.hpp"
#include "classes/objectdata.hpp"
#include "streamfixture.hpp"

namespace {

using testtree::tform;

// A form with three samples and no properties, so that what the tests see comes from the loading
// steps alone.
std::vector<uint8_t> threechildren() {
  return formstream(noentries, [](writer& s) {
    sample(s, "sample1", noentries);
    sample(s, "sample2", noentries);
    sample(s, "third", noentries);
  });
}

TEST_F(streamtest, loadedStepsRunFormFirstThenClientAreaThenChildrenInStoredOrder) {
  auto form = loadform(threechildren());
  EXPECT_EQ(testtree::log(), (std::vector<std::string>{"loaded form", "loaded container",
                                                       "loaded sample1", "loaded sample2",
                                                       "loaded third"}));
  // The mask holds both bits, so this fails if either one is still set on the form; the child and
  // the client area are checked the same way.
  EXPECT_FALSE(form->hasstate(cs_loading | cs_reading));
  EXPECT_FALSE(form->sample1->hasstate(cs_loading | cs_reading));
  EXPECT_FALSE(form->container()->hasstate(cs_loading | cs_reading));
  EXPECT_EQ(findmodule("FORM"), form.get());
  // The bookkeeping of a load must be back at rest: no module waiting, nesting level 0 and no list
  // of loaded components. A leftover would leak into the next load.
  EXPECT_TRUE(fmodulestoregister().empty());
  EXPECT_EQ(moduleloadlevel, 0);
  EXPECT_EQ(globalloadedlist(), nullptr);
}

TEST_F(streamtest, failingLoadedStepStopsTheLaterOnesAndTheFormIsDestroyed) {
  // Makes the loaded step of sample2 throw, with third still waiting behind it.
  testtree::failingloaded() = "sample2";
  EXPECT_EQ(loadfailure(threechildren()), "Exception: loaded failed");
  // sample2 is logged before it fails, and third does not appear. The checks after this one show
  // that the failure path clears the same bookkeeping as a successful load.
  EXPECT_EQ(testtree::log(), (std::vector<std::string>{"loaded form", "loaded container",
                                                       "loaded sample1", "loaded sample2"}));
  EXPECT_TRUE(fmodulestoregister().empty());
  EXPECT_EQ(moduleloadlevel, 0);
  EXPECT_EQ(globalloadedlist(), nullptr);
}

// All the forms stay alive together, so each later one finds the stored name taken and gets a
// suffix, counting from _1.
TEST_F(streamtest, rootTakesTheStoredNameOrTheFirstFreeNumberedOne) {
  auto first = loadform(threechildren());
  auto second = loadform(threechildren());
  auto third = loadform(threechildren());
  EXPECT_EQ(first->name(), "form");
  EXPECT_EQ(second->name(), "form_1");
  EXPECT_EQ(third->name(), "form_2");
  second.reset();  // its name is free again
  auto fourth = loadform(threechildren());
  // The search starts again from the lowest number: _2 is still in use by third, but _1 was given
  // back.
  EXPECT_EQ(fourth->name(), "form_1");
}

TEST_F(streamtest, childrenAreNamedAndInTheirFieldsBeforeTheirEntriesAreRead) {
  // sample2's reference to sample1 needs sample1 in its field when it is read;
  // a reference resolves only after the root, so look at the state instead.
  auto form = loadform(formstream(noentries, [](writer& s) {
    sample(s, "sample1", [](writer& w) { w.prop("count", 1); });
  }));
  // The owner and the field are both set although the stream gave just a name, and the count of 1
  // shows that the entries were read into that same object.
  EXPECT_EQ(form->sample1->owner(), form.get());
  EXPECT_EQ(form->sample1->count, 1);
  EXPECT_TRUE(form->container()->issubcomponent());
}

// A class needs a stored definition when it descends from a class with descendantsneedresource but
// does not carry the flag itself. So mainform needs none although its parent has the flag, while
// mine does.
TEST(classinfo, theNearestFormClassDecidesWhetherADefinitionIsRequired) {
  constexpr auto flagged = [](const char* name, const classinfo* parent) {
    classinfo c{name, parent};
    c.descendantsneedresource = true;
    return c;
  };
  // Static, because each classinfo keeps a pointer to its parent, which must stay valid.
  static const classinfo form = flagged("tmseform", &tcomponent::classinfo_);
  static const classinfo mainform = flagged("tmainform", &form);
  static const classinfo mine{"tmainfo", &mainform};
  EXPECT_FALSE(tcomponent::classinfo_.hasresource());
  EXPECT_FALSE(form.hasresource());
  EXPECT_FALSE(mainform.hasresource());
  EXPECT_TRUE(mine.hasresource());
}

TEST(objectdataregistry, findsByClassIdentityAndUpperCasedName) {
  const uint8_t rec[] = {0, 0, 0, 0};
  // The registry is shared by the whole process; it is emptied first so that items()[0] is the
  // record registered here, and again at the end for the tests that follow.
  freeobjectdatalist();
  registerobjectdata(rec, testtree::tform::classinfo_, "Named");
  // Same class and same bytes, but no name: this second record must not answer a search for
  // "other".
  registerobjectdata(rec, testtree::tform::classinfo_, "");
  const tobjectdatainfolist* list = objectdatalist();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->items()[0].name, "NAMED");
  EXPECT_EQ(list->find(testtree::tform::classinfo_, "named"), &list->items()[0]);
  // An empty name takes any record of the class; one registered without a
  // name is found by no other name.
  EXPECT_EQ(list->find(testtree::tform::classinfo_, ""), &list->items()[0]);
  EXPECT_EQ(list->find(testtree::tform::classinfo_, "other"), nullptr);
  EXPECT_EQ(list->find(testtree::tformbase::classinfo_, ""), nullptr);  // no descendant match
  EXPECT_EQ(getclass("TFORMBASE"), &testtree::tformbase::classinfo_);  // ancestors registered
  freeobjectdatalist();
}

// Registering tsample also registers its ancestors by name, up to tpersistent; TObject is not
// found. Lookups ignore case.
TEST(classregistry, stopsAtTheFirstRegisteredAncestorAndFindsAliases) {
  unregisterallclasses();
  registerclass(testtree::tsample::classinfo_);
  EXPECT_EQ(getclass("tmsecomponent"), &tmsecomponent::classinfo_);
  EXPECT_EQ(getclass("TPersistent"), &tpersistent::classinfo_);
  EXPECT_EQ(getclass("TObject"), nullptr);
  registerclassalias(testtree::tsample::classinfo_, "tlegacysample");
  // The alias leads to the same classinfo object, so a stream that uses the other name gets the
  // same class.
  EXPECT_EQ(getclass("TLegacySample"), &testtree::tsample::classinfo_);
  unregisterallclasses();
}

}  // namespace
