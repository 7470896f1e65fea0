// The settings file on Windows: where it is looked for, a path that the ANSI
// code page cannot hold, a byte-order mark, and a password that others can
// read. (Wine makes a file's access list from its Unix mode bits and back; the
// end-to-end tests under Wine also check the rule with a file's mode.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>

#include <string>

#include "mysql/connectionsettings.hpp"
#include "rtl/exception.hpp"
#include "rtl/widestring.hpp"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

std::wstring widepath(const std::string& utf8) {
  const widetext w = utf8towide(utf8);
  return std::wstring(w.begin(), w.end());
}

std::string utf8path(const std::wstring& path) { return widetoutf8(widetext(path.begin(), path.end())); }

TEST(settingsfile, looked_for_in_the_application_data_folder_then_beside_the_program) {
  const std::vector<std::string> paths = connectionsettingspaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_THAT(paths[0], EndsWith("\\AppData\\Roaming\\fenwright\\connection.conf"));
  wchar_t program[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring folder(program, n);
  folder.erase(folder.find_last_of(L'\\'));
  EXPECT_EQ(paths[1], utf8path(folder) + "\\connection.conf");
}

// A file of the test's own in a folder whose name the ANSI code page cannot
// hold ("data" in Chinese).
class settingsfolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = utf8path(temp) + "fenwright-" + std::to_string(GetCurrentProcessId()) + "-\u6570\u636e";
    ASSERT_TRUE(CreateDirectoryW(widepath(folder).c_str(), nullptr)) << GetLastError();
    path = folder + "\\connection.conf";
  }
  void TearDown() override {
    DeleteFileW(widepath(path).c_str());
    RemoveDirectoryW(widepath(folder).c_str());
  }

  void write(const std::string& content) {
    HANDLE h = CreateFileW(widepath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr);
    CloseHandle(h);
  }

  // Lets everybody read the file, as a grant on the file itself.
  void grantworldread() {
    BYTE world[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof world;
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, world, &size));
    EXPLICIT_ACCESSW grant{};
    grant.grfAccessPermissions = GENERIC_READ;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    grant.Trustee.ptstrName = reinterpret_cast<wchar_t*>(world);
    std::wstring name = widepath(path);
    PACL old = nullptr, updated = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &old, nullptr, &descriptor),
              ERROR_SUCCESS);
    ASSERT_EQ(SetEntriesInAclW(1, &grant, old, &updated), ERROR_SUCCESS);
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    updated, nullptr),
              ERROR_SUCCESS);
    LocalFree(updated);
    LocalFree(descriptor);
  }

  std::string folder, path;
};

TEST_F(settingsfolder, a_file_in_a_folder_outside_the_ansi_code_page_that_begins_with_a_byte_order_mark_is_read) {
  write("\xEF\xBB\xBF[connection]\r\nhost=db.example.org\r\n");
  const connectionsettings s = readconnectionsettingsfile(path);
  EXPECT_EQ(s.host, "db.example.org");
  EXPECT_EQ(s.file, path);
}

TEST_F(settingsfolder, a_password_that_others_can_read_is_refused_naming_who_and_how_to_restrict_it) {
  write("[connection]\r\npassword=topsecret\r\n");
  grantworldread();
  try {
    readconnectionsettingsfile(path);
    ADD_FAILURE() << "not refused";
  } catch (const Exception& e) {
    // The ANSI code page shows the folder's name as "?".
    const std::string shown = widetosys(utf8towide(path));
    EXPECT_THAT(e.message(), HasSubstr("Connection settings file \"" + shown +
                                       "\": holds a password and can be read by other users ("));
    EXPECT_THAT(e.message(), HasSubstr("\"Everyone\""));
    EXPECT_THAT(e.message(), HasSubstr("; only its owner may read it: icacls \"" + shown +
                                       "\" /inheritance:r /grant:r \"%USERNAME%:R\""));
    EXPECT_THAT(e.message(), HasSubstr("/remove:g \"Everyone\""));
    EXPECT_THAT(e.message(), ::testing::Not(HasSubstr("topsecret")));
  }
}

}  // namespace
