#pragma once
// Hand-made streams for the test tree: a tform root named "form" with the
// given entries and children.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/modules.hpp"
#include "classes/streambuilder.hpp"
#include "rtl/exception.hpp"
#include "testcomponents.hpp"

using writer = streamwriter<>;
using streamvalue::ident;
using streamvalue::set;

template <class F>
std::vector<uint8_t> build(F body) {
  writer s;
  body(s);
  return s.bytes();
}

// The root's entries, then its children.
template <class P, class C>
std::vector<uint8_t> formstream(P rootentries, C children) {
  return build([&](writer& s) {
    s.signature().component("tform", "form");
    rootentries(s);
    s.end();
    children(s);
    s.end();
  });
}

// One tsample child named name with the given entries.
template <class P>
void sample(writer& s, std::string_view name, P entries) {
  s.component("tsample", name);
  entries(s);
  s.end().end();
}

inline auto noentries = [](writer&) {};

inline std::unique_ptr<testtree::tform> loadform(const std::vector<uint8_t>& stream) {
  testtree::registerform(testtree::record(stream));
  return std::make_unique<testtree::tform>(nullptr);
}

// The class name and message of what loading the stream raises.
inline std::string loadfailure(const std::vector<uint8_t>& stream) {
  try {
    loadform(stream);
  } catch (const Exception& e) {
    return std::string(e.classname()) + ": " + e.message();
  }
  return "no failure";
}

class streamtest : public ::testing::Test {
 protected:
  void SetUp() override {
    testtree::registerclasses();
    testtree::log().clear();
    testtree::failingloaded().clear();
  }
  void TearDown() override { ASSERT_TRUE(modulelist().empty()) << "a form is still registered"; }
};
