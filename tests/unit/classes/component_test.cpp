/*
 * Tests components through small classes with hand-written class tables: naming, ownership,
 * destruction order and lookup of properties and methods. tpart carries the properties and records
 * its name in the shared list destroyed as it goes; tholder owns parts and has a field and a
 * handler that are found by name. Tests that check the order of destruction clear that list first,
 * since it lives as long as the process.
 */
#include "classes/component.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exceptions.hpp"

namespace {

std::vector<std::string> destroyed;

class tpart : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tcomponent::tcomponent;
  // noexcept(false) is needed because destructors are noexcept by default, and an exception
  // leaving one would then end the process.
  ~tpart() noexcept(false) override { destroyed.push_back(name()); }

  int size = 0;
  bool flag = false;
  widetext caption;
  int16_t narrow() const { return fnarrow; }
  void setnarrow(int16_t v) { fnarrow = v; }

 private:
  int16_t fnarrow = 0;
};

constexpr std::string_view colours[] = {"cl_red", "cl_green"};
constexpr enuminfo colourinfo{"colourty", colours};

// size and flag are reached as plain members, narrow through its getter and setter, so both kinds
// of access are covered.
const propinfo partprops[] = {
    ordprop<&tpart::size>("size"),
    ordprop<&tpart::flag>("flag"),
    ordprop<&tpart::narrow, &tpart::setnarrow>("narrow"),
    wstringprop<&tpart::caption>("caption"),
};
// The last entry is the function behind construct(), which makes a tpart when just its classinfo
// is known.
const classinfo tpart::classinfo_{"tpart", &tcomponent::classinfo_, partprops, {}, {}, {},
                                  &constructcomponent<tpart>};

class tholder : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tcomponent::tcomponent;
  tpart* first = nullptr;
  int clicks = 0;
  void onclick(tobject*) { ++clicks; }
};

const classinfo* const holderclasses[] = {&tpart::classinfo_};
// Ties the name "first" to the member, so that a child given that name is stored there by its
// owner.
const fieldinfo holderfields[] = {field<&tholder::first>("first", 1)};
const methodinfo holdermethods[] = {method<&tholder::onclick>("onclick")};
const classinfo tholder::classinfo_{"tholder", &tcomponent::classinfo_, {}, holderfields,
                                    holderclasses, holdermethods};

TEST(component, naming_binds_and_clears_the_owners_field) {
  tholder holder(nullptr);
  tcomponent* part = tpart::classinfo_.construct(&holder);
  // Upper case on purpose: the field is declared as "first" and must match regardless of case.
  part->setname("FIRST");
  EXPECT_EQ(holder.first, part);
  part->setname("other");
  EXPECT_EQ(holder.first, nullptr);
  part->setname("first");
  // Deleting the part must clear the owner's field and take it off the owner's list, or both would
  // keep a dangling pointer.
  delete part;
  EXPECT_EQ(holder.first, nullptr);
  EXPECT_EQ(holder.componentcount(), 0);
}

TEST(component, name_rules) {
  tholder holder(nullptr);
  auto* a = new tpart(&holder);
  auto* b = new tpart(&holder);
  a->setname("abc");
  // Names are unique within an owner without regard to case, so "ABC" collides with "abc".
  EXPECT_THROW(b->setname("ABC"), EComponentError);
  try {
    b->setname("1x");
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.message(), "\"1x\" is not a valid component name");
    EXPECT_STREQ(e.classname(), "EComponentError");
  }
  b->setname("");  // empty is allowed and binds nothing
  EXPECT_EQ(b->name(), "");
}

TEST(component, owner_destroys_the_last_inserted_first) {
  destroyed.clear();
  {
    tholder holder(nullptr);
    for (const char* n : {"a", "b", "c"}) (new tpart(&holder))->setname(n);
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "b", "a"}));
}

class tfailingpart : public tpart {
 public:
  using tpart::tpart;
  // The body throws, but unwinding still runs ~tpart, so the name is recorded in destroyed all the
  // same.
  ~tfailingpart() noexcept(false) override { throw Exception(name() + " failed"); }
};

// c fails; b would fail as well, and a second failure while the first unwinds
// would end the process without a report: neither b nor anything after it is
// destroyed, at any level, and the first failure reaches the caller.
TEST(component, a_failed_destruction_leaves_and_abandons_what_is_not_yet_destroyed) {
  destroyed.clear();
  // Sibling is inserted before holder, so root destroys holder first and the failure inside it
  // leaves sibling untouched.
  auto* root = new tholder(nullptr);
  (new tpart(root))->setname("sibling");
  auto* holder = new tholder(root);
  (new tpart(holder))->setname("a");
  (new tfailingpart(holder))->setname("b");
  (new tfailingpart(holder))->setname("c");
  // The list of abandoned components grows over the whole process, so just the entries added after
  // this point are compared.
  const size_t before = abandonedcomponents().size();

  std::string failure = "(none)";
  try {
    delete root;
  } catch (const Exception& e) {
    failure = e.message();
  }
  EXPECT_EQ(failure, "c failed");
  EXPECT_EQ(destroyed, (std::vector<std::string>{"c"}));
  std::vector<std::string> abandoned;
  for (tcomponent* c : abandonedcomponents().subspan(before)) {
    abandoned.push_back(c->name());
    EXPECT_EQ(c->owner(), nullptr) << c->name();
  }
  EXPECT_EQ(abandoned, (std::vector<std::string>{"b", "a", "sibling"}));
}

TEST(classinfo, properties_are_found_by_any_case_and_convert_to_their_width) {
  tholder holder(nullptr);
  auto* p = new tpart(&holder);
  const propinfo* narrow = p->classtype().findprop("NARROW");
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->kind, propkind::integer);
  narrow->setord(p, 0x12345);
  // The setter takes 16 bits: 0x12345 loses its top digit and arrives as 0x2345.
  EXPECT_EQ(p->narrow(), 0x2345);
  EXPECT_EQ(p->classtype().findprop("flag")->kind, propkind::boolean);
  p->classtype().findprop("Caption")->setwstr(p, u"x");
  EXPECT_EQ(p->caption, u"x");
  // A component has a name, but it is not among the listed properties, so the lookup finds
  // nothing.
  EXPECT_EQ(p->classtype().findprop("name"), nullptr);
  const methodinfo* m = holder.classtype().findmethod("ONCLICK");
  ASSERT_NE(m, nullptr);
  // A handler is a code pointer paired with the object it runs on; the argument of the call is the
  // sender.
  tmethod ev{m->code, &holder};
  ev(p);
  EXPECT_EQ(holder.clicks, 1);
}

}  // namespace
