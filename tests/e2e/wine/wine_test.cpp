// The Windows builds (64-bit and 32-bit) end to end under Wine: start-up, a
// press, a failing press, the close, the sign-in methods and paths a Windows
// user has, and the start-up failures with standard error in a file, closed,
// or not there at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "e2e/wine/winefixture.hpp"

namespace {

using fwtest::logentries;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string refused = "emysqlerror : tmsemysqlconnection1: Server connect failed: Access denied for user "
                            "'bramwit_quillmark'@'127.0.0.1' (using password: YES)\r\n";

class winetest : public fwtest::winefixture {
 protected:
  // An address as the report prints it: as many digits as the build's
  // pointers have.
  std::string address() const { return "\\$[0-9A-F]{" + std::to_string(addressdigits) + "}"; }

  // The report's heading and the program's own routine with its line.
  void expectreport(const std::string& report) const {
    EXPECT_TRUE(std::regex_search(report, std::regex("^An unhandled exception occurred at " + address() + " :\r\n")))
        << report;
    EXPECT_THAT(report, HasSubstr("\r\n" + refused));
    EXPECT_TRUE(std::regex_search(
        report, std::regex("\r\n  " + address() + "  body,  line [0-9]+ of src/app/fenwright\\.cpp\r\n")))
        << report;
    EXPECT_THAT(report, ::testing::EndsWith("\r\n\r\n"));
  }
};

INSTANTIATE_TEST_SUITE_P(build, winetest, ::testing::ValuesIn(fwtest::windowsbuilds()), fwtest::windowsbuildname);

TEST_P(winetest, starts_at_the_stored_place_presses_show_active_false_and_the_close_rolls_back) {
  start();
  EXPECT_EQ(main.x, 160);
  EXPECT_EQ(main.y, 581);
  EXPECT_EQ(main.cx, 371);
  EXPECT_EQ(main.cy, 194);
  EXPECT_FALSE(main.foreground) << "shown without being activated";

  pressandclose();
}

// The operating system's log-off request (Wine's end of the session) is a
// terminate request: the program consents and shuts down as after a close.
TEST_P(winetest, a_log_off_request_rolls_back_and_ends_the_program_with_0) {
  start();
  dbtest::generallog end(db->generallog());
  x("wineboot --end-session >/dev/null 2>&1 </dev/null");
  EXPECT_EQ(program->waitexit(std::chrono::seconds(30)), 0);
  EXPECT_EQ(end.waitfor(thread, "Quit"), (logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
}

TEST_P(winetest, a_failing_press_shows_the_exception_window_whose_text_ctrl_c_copies) {
  dbtest::adminquery("DROP TABLE bramwit_quillmark.smalltable");
  start();
  press();
  ASSERT_EQ(windows("Exception").size(), 1u);
  // Wine's bridge to the X clipboard gives the Windows text's line ends as LF.
  const std::string shown = std::regex_replace(copiedby("ctrl+c"), std::regex("\n"), "\r\n");
  EXPECT_THAT(shown, StartsWith("tmsemysqlconnection1: Failed to prepare statement: "
                                "Table 'bramwit_quillmark.smalltable' doesn't exist\r\n"
                                "An exception occurred at $"));
  EXPECT_TRUE(std::regex_search(shown, std::regex("\r\nAn exception occurred at " + address() + " :\r\n")))
      << shown;
  x("xdotool key Escape");
  EXPECT_TRUE(gone("Exception"));
  closemainwindow();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(30)), 0);
}

TEST_P(winetest, a_refused_login_ends_with_217_and_the_report_on_standard_error) {
  writesettings("wrong");
  launch();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 217);
  expectreport(fwtest::readfile(stderrfile));
}

// Started as from the desktop, the program has no standard-error handle: the
// report goes into the "Error" box, shown as the process ends, and the
// process ends once the box is dismissed.
TEST_P(winetest, without_a_standard_error_handle_the_report_is_shown_in_the_error_box) {
  writesettings("wrong");
  launch(standarderror::none);
  std::vector<std::string> shown = fwtest::waitforwindows(fx->display(), "Error", std::chrono::seconds(60));
  ASSERT_EQ(shown.size(), 1u) << "no Error box";
  EXPECT_TRUE(program->running()) << "the process ended before the box was dismissed";
  x("xdotool key --window " + shown[0] + " Return");
  EXPECT_EQ(program->waitexit(std::chrono::seconds(30)), 217);
}

// Wine gives a program whose descriptor 2 is closed a standard-error handle
// all the same (what the descriptor's place was then taken by); the report's
// writes fail, which goes unnoticed, and no box is shown.
TEST_P(winetest, with_standard_error_closed_the_failed_report_goes_unnoticed) {
  writesettings("wrong");
  launch(standarderror::closed);
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 217);
  EXPECT_TRUE(fwtest::windowstitled(fx->display(), "Error").empty());
}

// Wine makes a file's access list from its Unix mode: others may read it
// when the mode lets others read (the group's bits are not in the list).
TEST_P(winetest, a_password_in_a_file_that_others_can_read_is_refused) {
  writesettings(db->password(), 0644);
  launch();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 217);
  const std::string report = fwtest::readfile(stderrfile);
  EXPECT_THAT(report, HasSubstr("\\AppData\\Roaming\\fenwright\\connection.conf\": holds a password and can "
                                "be read by other users (\"Everyone\"); only its owner may read it: icacls \""));
  EXPECT_THAT(report, HasSubstr("connection.conf\" /inheritance:r /grant:r \"%USERNAME%:R\""));
  EXPECT_THAT(report, ::testing::Not(HasSubstr(db->password())));
}

// A folder name that the ANSI code page cannot hold ("data" in Chinese): the
// program finds the settings file beside itself all the same.
TEST_P(winetest, in_a_folder_named_outside_the_ansi_code_page_it_reads_the_settings_beside_it_and_signs_in) {
  const std::string folder = workdir + "/\u6570\u636e";
  const std::string exe = copyprogram(folder);
  const std::string settings = folder + "/connection.conf";
  std::ofstream(settings) << settingstext(db->password());
  ::chmod(settings.c_str(), 0600);
  start(exe);
  pressandclose();
}

// MariaDB's ed25519 method, whose client side the Linux library loads as a
// plugin, is built into the DLL.
class ed25519test : public winetest {
 protected:
  ed25519test() { signin = "ed25519"; }
};

INSTANTIATE_TEST_SUITE_P(build, ed25519test, ::testing::ValuesIn(fwtest::windowsbuilds()),
                         fwtest::windowsbuildname);

TEST_P(ed25519test, an_account_identified_via_ed25519_signs_in_presses_and_closes) {
  EXPECT_EQ(dbtest::adminquery("SELECT plugin FROM mysql.user WHERE User = 'bramwit_quillmark' AND Host = '127.0.0.1'"),
            "ed25519\n");
  start();
  pressandclose();
}

TEST_P(winetest, without_the_client_library_the_start_fails_with_the_library_message) {
  writesettings(db->password());
  launch(standarderror::file, copyprogram(workdir + "/alone", false));
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 217);
  EXPECT_THAT(fwtest::readfile(stderrfile),
              HasSubstr("\r\nException : Can not load MySQL library. Library \"libmysql.dll\" not found.\r\n"));
}

}  // namespace
