// The settings file on Windows: where it is looked for. (The password rule is
// judged from the file's security descriptor, which Wine makes from the Unix
// mode bits; the end-to-end tests under Wine check it with a file's mode.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "mysql/connectionsettings.hpp"

namespace {

TEST(settingsfile, looked_for_in_the_application_data_folder_then_beside_the_program) {
  const std::vector<std::string> paths = connectionsettingspaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_THAT(paths[0], ::testing::EndsWith("\\AppData\\Roaming\\fenwright\\connection.conf"));
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string folder(program);
  folder.erase(folder.find_last_of('\\'));
  EXPECT_EQ(paths[1], folder + "\\connection.conf");
}

}  // namespace
