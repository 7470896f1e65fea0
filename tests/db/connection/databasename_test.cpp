#include <gtest/gtest.h>

#include "mysql/mysqlconnection.hpp"
#include "rtl/widestring.hpp"

namespace {

struct namecase {
  const char* written;
  const char* selected;  // what reaches the client library
  const char* readback;  // what DatabaseName reads
};

class databasename : public ::testing::TestWithParam<namecase> {};

TEST_P(databasename, isnormalisedwhenwritten) {
  const namecase& c = GetParam();
  tmsemysqlconnection db(nullptr);
  db.setDatabaseName(utf8towide(c.written));
  EXPECT_EQ(db.databasename8(), c.selected);
  EXPECT_EQ(widetoutf8(db.DatabaseName()), c.readback);
}

INSTANTIATE_TEST_SUITE_P(
    cases, databasename,
    ::testing::Values(
        namecase{"bramwit_quillmark", "bramwit_quillmark", "bramwit_quillmark"},
        namecase{"  bramwit_quillmark \t", "bramwit_quillmark", "bramwit_quillmark"},
        // between apostrophes the name is taken as it stands
        namecase{"'a/b'", "a/b", "'a/b'"},
        namecase{" 'a\\b/./c' ", "a\\b/./c", "'a\\b/./c'"},
        namecase{"x/./y", "x/y", "x/./y"},
        namecase{"x/../y", "y", "x/../y"},
        namecase{"x\\y", "x/y", "x/y"},
        namecase{"x//y/", "x/y", "x//y/"},
        namecase{"\"x/y\"", "x/y", "\"x/y\""},
        namecase{"./x", "./x", "./x"},
        // never made absolute, never climbs above its start
        namecase{"/x", "x", "/x"},
        namecase{"../x", "../x", "../x"},
        namecase{"", "", ""},
        namecase{"'", "'", "'"}));

}  // namespace
