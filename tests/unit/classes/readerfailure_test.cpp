// Every way a read can fail, with the exception's class and exact words.
#include <functional>

#include "streamfixture.hpp"

namespace {

// One row of the failure table. The stream is held as a function, so its bytes are built when the
// test runs and not while the table is being initialised.
struct failurecase {
  // Also serves as the test's name once its other characters are replaced, so the texts must still
  // differ from one another after that replacement.
  const char* what;
  std::function<std::vector<uint8_t>()> stream;
  const char* expected;  // "<class>: <message>"
};

// A stream whose only child is sample "s" with the given entries.
std::function<std::vector<uint8_t>()> withsample(std::function<void(writer&)> entries) {
  // The entries are captured by value because the returned function runs long after the parameter
  // is gone. The inner lambda may use a reference, as it finishes within the call.
  return [entries] {
    return formstream(noentries, [&](writer& s) { sample(s, "s", entries); });
  };
}

// An error raised while an entry is read is prefixed with "Error reading", the component and the
// full entry path. Errors in the signature, a header or a component's creation come through bare.
// Where an entry lies in a collection item, the prefix appears twice, first for the item's
// property and then for the collection. A component without a name is given by its class.
const failurecase failures[] = {
    {"signature other than TPF0",
     [] { return build([](writer& s) { s.text("TPF1").component("tform", "form").end().end(); }); },
     "EReadError: Invalid stream format"},
    {"stream shorter than its grammar",
     [] {
       auto bytes = formstream(noentries, [](writer& s) { sample(s, "s", noentries); });
       // The last three bytes are the end markers of the child's entries, the child's children and
       // the root's children. Cutting them leaves a stream that stops right behind the child's
       // header.
       bytes.resize(bytes.size() - 3);
       return bytes;
     },
     "EReadError: Stream read error"},
    {"truncated value payload",
     [] { return build([](writer& s) { s.signature().component("tform", "form").name("bounds_x").raw({sv_int32, 1, 0}); }); },
     "EReadError: Error reading form.bounds_x: Stream read error"},
    {"child position flag without an integer",
     [] {
       return formstream(noentries, [](writer& s) {
         // Written as raw bytes to get a header that is wrong: a string code stands where the
         // integer with the child's position has to follow the flag byte.
         s.raw({0xF2, sv_string}).shortstring("tsample").shortstring("s").end().end();
       });
     },
     "EReadError: Invalid value for property"},
    {"class found nowhere",
     [] { return formstream(noentries, [](writer& s) { s.component("tnothing", "x").end().end(); }); },
     "EClassNotFound: Class \"tnothing\" not found"},
    {"registered class that is no component",
     [] { return formstream(noentries, [](writer& s) { s.component("tcollection", "x").end().end(); }); },
     "EClassNotFound: Class \"tcollection\" not found"},
    {"inherited child that does not exist",
     [] {
       // With the inherited flag the component must already exist, and a missing one is not
       // created. The message names the component, not its class.
       return formstream(noentries,
                         [](writer& s) { s.component("tsample", "ghost", cf_inherited).end().end(); });
     },
     "EReadError: Ancestor class for \"ghost\" not found."},
    {"child name that is no identifier",
     [] { return formstream(noentries, [](writer& s) { sample(s, "1abc", noentries); }); },
     "EComponentError: \"1abc\" is not a valid component name"},
    {"child name taken, in another letter case",
     [] {
       // The two names differ only in case and still collide. The message quotes the second one,
       // as the stream spells it.
       return formstream(noentries, [](writer& s) {
         sample(s, "Sample1", noentries);
         sample(s, "sample1", noentries);
       });
     },
     "EComponentError: Duplicate name: A component named \"sample1\" already exists"},
    {"unknown final entry", withsample([](writer& s) { s.prop("nosuch", 1); }),
     "EReadError: Error reading s.nosuch: Unknown property: \"nosuch\""},
    {"unknown path element", withsample([](writer& s) { s.prop("nosuch.count", 1); }),
     "EReadError: Error reading s.nosuch.count: Unknown property: \"nosuch\""},
    {"path element that is no object property", withsample([](writer& s) { s.prop("count.x", 1); }),
     "EReadError: Error reading s.count.x: Invalid property path"},
    {"path element that holds no object", withsample([](writer& s) { s.prop("link.count", 1); }),
     "EReadError: Error reading s.link.count: Invalid property path"},
    {"property without a setter", withsample([](writer& s) { s.prop("fixed", 1); }),
     "EReadError: Error reading s.fixed: Property is read-only"},
    {"text for an integer", withsample([](writer& s) { s.prop("count", "12"); }),
     "EReadError: Error reading s.count: Invalid value for property"},
    {"identifier for an integer", withsample([](writer& s) { s.prop("count", ident{"cl_red"}); }),
     "EReadError: Error reading s.count: Invalid value for property"},
    {"enumeration name that is no member", withsample([](writer& s) { s.prop("colour", ident{"cl_pink"}); }),
     "EReadError: Error reading s.colour: Invalid value for property"},
    {"identifier True for a boolean", withsample([](writer& s) { s.prop("flag", ident{"True"}); }),
     "EReadError: Error reading s.flag: Invalid value for property"},
    {"set member that is no member",
     withsample([](writer& s) { s.prop("options", set{{"opt_1", "opt_x", "opt_2"}}).prop("count", 1); }),
     "EReadError: Error reading s.options: Invalid value for property"},
    {"method the root lacks", withsample([](writer& s) { s.prop("onexecute", ident{"btnnothing"}); }),
     "EReadError: Error reading s.onexecute: Invalid value for property"},
    {"text of two characters for a character", withsample([](writer& s) { s.prop("letter", "ab"); }),
     "EReadError: Error reading s.letter: Invalid value for property"},
    {"text of two code units for a wide character", withsample([](writer& s) { s.prop("wletter", "ab"); }),
     "EReadError: Error reading s.wletter: Invalid value for property"},
    {"order value before a typed collection's item",
     withsample([](writer& s) { s.name("items").collectionbegin().int8(0).item().end().end(); }),
     "EReadError: Error reading s.items: Invalid value for property"},
    {"line list without its list",
     withsample([](writer& s) { s.prop("SQL.data", "select 1"); }),
     "EReadError: Error reading s.SQL.data: Invalid value for property"},
    {"line of a code that is no text",
     withsample([](writer& s) { s.name("SQL.data").listbegin().boolean(true).end(); }),
     "EReadError: Error reading s.SQL.data: Invalid value for property"},
    {"client area bounds without their end marker",
     [] {
       // The bounds take exactly four numbers and then expect the end marker. The fifth number
       // stands in its place.
       return formstream([](writer& s) { s.prop("container.bounds", {1, 2, 3, 4, 5}); },
                         [](writer&) {});
     },
     "EReadError: Error reading form.container.bounds: Invalid value for property"},
    {"array item without its item marker",
     withsample([](writer& s) {
       // The 3 is accepted as an order value. After it the item has to begin, but the 4 is found
       // there instead.
       s.prop("fixcols.count", 1).name("fixcols.items").collectionbegin().int8(3).int8(4).end().end();
     }),
     "EReadError: Error reading s.fixcols.items: Invalid value for property"},
    {"value code beyond the table", withsample([](writer& s) { s.name("count").byte(22); }),
     "EReadError: Error reading s.count: Invalid value for property"},
    {"property of a kind the reader cannot set", withsample([](writer& s) { s.prop("odd", 1); }),
     "EReadError: Error reading s.odd: Unknown property type 99"},
    {"variant of a code variants do not take",
     withsample([](writer& s) { s.prop("variantish", ident{"x"}); }),
     "EReadError: Error reading s.variantish: Unsupported property variant type 7"},
    {"setter that raises", withsample([](writer& s) { s.prop("explode", 1); }),
     "EReadError: Error reading s.explode: setter failed"},
    {"error inside a collection item, wrapped twice",
     withsample([](writer& s) { s.name("items").collectionbegin().item().prop("Size", "x").end().end(); }),
     "EReadError: Error reading s.items: Error reading tsampleitem.Size: Invalid value for property"},
    {"error in an unnamed component names its class",
     [] { return formstream(noentries, [](writer& s) { sample(s, "", [](writer& w) { w.prop("nosuch", 1); }); }); },
     "EReadError: Error reading tsample.nosuch: Unknown property: \"nosuch\""},
    {"definition that holds its own form",
     [] { return formstream(noentries, [](writer& s) { s.component("tform", "inner").end().end(); }); },
     "EReadError: Invalid stream format"},
    {"byte block for a defined byte-block property of another code",
     withsample([](writer& s) { s.prop("blob", "abc"); }),
     "EReadError: Error reading s.blob: Invalid value for property"},
};

// Combines the shared fixture with a table row as parameter, so that each row runs as a test of
// its own with a fresh fixture.
class readerfailure : public streamtest, public ::testing::WithParamInterface<failurecase> {};

// loadfailure() turns whatever the load raises into "<class>: <message>", so a single comparison
// covers both the exception's class and its words.
TEST_P(readerfailure, raisesItsClassAndExactWords) {
  EXPECT_EQ(loadfailure(GetParam().stream()), GetParam().expected);
  // Nothing of a failed read reaches its loaded steps or the module list.
  EXPECT_TRUE(testtree::log().empty());
  // References are collected while reading and resolved later, so a read that breaks off must not
  // leave any waiting.
  EXPECT_EQ(pendingfixupcount(), 0u);
}

// The third argument makes a readable test name for each row, in place of a running number.
INSTANTIATE_TEST_SUITE_P(table, readerfailure, ::testing::ValuesIn(failures),
                         [](const auto& info) {
                           // googletest wants names of letters, digits and underscores, so
                           // anything else becomes an underscore: "signature other than TPF0"
                           // turns into signature_other_than_TPF0. The cast is needed because
                           // isalnum is undefined for negative char values.
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// No definition is registered for tbareform, so its constructor raises. The blank before the dot
// in the message is where the owners' names would go, and this form has no owner.
TEST_F(streamtest, missingDefinitionOfADerivedFormRaisesResourceNotFound) {
  try {
    testtree::tbareform form(nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.classname(), "emse");
    EXPECT_EQ(e.message(), "Resource not found tbareform .");
  }
  // The form failed during construction and must not remain in the module list, where it would be
  // a dangling entry.
  EXPECT_TRUE(fmodulestoregister().empty());
}

TEST_F(streamtest, resourceNotFoundNamesOwnersOutermostFirst) {
  tcomponent application(nullptr);
  // The owner needs a name for the message to show it: "tbareform ." becomes "tbareform app.".
  application.setname("app");
  try {
    testtree::tbareform form(&application);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), "Resource not found tbareform app.");
  }
}

}  // namespace
