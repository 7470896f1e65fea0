// The Windows build end to end under Wine: start-up, a press, a failing press,
// the close, and the start-up failures with standard error in a file, closed,
// or not there at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "e2e/wine/winefixture.hpp"

namespace {

using fwtest::logentries;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class winetest : public fwtest::winefixture {};

const std::string refused = "emysqlerror : tmsemysqlconnection1: Server connect failed: Access denied for user "
                            "'bramwit_quillmark'@'127.0.0.1' (using password: YES)\r\n";

// The report's heading and the program's own routine with its line.
void expectreport(const std::string& report) {
  EXPECT_TRUE(std::regex_search(report, std::regex("^An unhandled exception occurred at \\$[0-9A-F]{16} :\r\n")))
      << report;
  EXPECT_THAT(report, HasSubstr("\r\n" + refused));
  EXPECT_TRUE(std::regex_search(report, std::regex("\r\n  \\$[0-9A-F]{16}  body,  line [0-9]+ of src/app/fenwright\\.cpp\r\n")))
      << report;
  EXPECT_THAT(report, ::testing::EndsWith("\r\n\r\n"));
}

TEST_F(winetest, starts_at_the_stored_place_presses_show_active_false_and_the_close_rolls_back) {
  start();
  EXPECT_EQ(main.x, 160);
  EXPECT_EQ(main.y, 581);
  EXPECT_EQ(main.cx, 371);
  EXPECT_EQ(main.cy, 194);
  EXPECT_FALSE(main.foreground) << "shown without being activated";

  dbtest::generallog mark(db->generallog());
  press();
  EXPECT_EQ(edittext(), "active false");
  EXPECT_EQ(entriessince(mark, exchange().size()), exchange());

  dbtest::generallog end(db->generallog());
  closemainwindow();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(30)), 0);
  EXPECT_EQ(end.waitfor(thread, "Quit"), (logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
  EXPECT_EQ(fwtest::readfile(stderrfile), "");
}

// The operating system's log-off request (Wine's end of the session) is a
// terminate request: the program consents and shuts down as after a close.
TEST_F(winetest, a_log_off_request_rolls_back_and_ends_the_program_with_0) {
  start();
  dbtest::generallog end(db->generallog());
  x("wineboot --end-session >/dev/null 2>&1 </dev/null");
  EXPECT_EQ(program->waitexit(std::chrono::seconds(30)), 0);
  EXPECT_EQ(end.waitfor(thread, "Quit"), (logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
}

TEST_F(winetest, a_failing_press_shows_the_exception_window_whose_text_ctrl_c_copies) {
  dbtest::adminquery("DROP TABLE bramwit_quillmark.smalltable");
  start();
  press();
  ASSERT_EQ(windows("Exception").size(), 1u);
  // Wine's bridge to the X clipboard gives the Windows text's line ends as LF.
  const std::string shown = std::regex_replace(copiedby("ctrl+c"), std::regex("\n"), "\r\n");
  EXPECT_THAT(shown, StartsWith("tmsemysqlconnection1: Failed to prepare statement: "
                                "Table 'bramwit_quillmark.smalltable' doesn't exist\r\n"
                                "An exception occurred at $"));
  EXPECT_TRUE(std::regex_search(shown, std::regex("\r\nAn exception occurred at \\$[0-9A-F]{16} :\r\n")))
      << shown;
  x("xdotool key Escape");
  EXPECT_TRUE(gone("Exception"));
  closemainwindow();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(30)), 0);
}

TEST_F(winetest, a_refused_login_ends_with_217_and_the_report_on_standard_error) {
  writesettings("wrong");
  launch();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 217);
  expectreport(fwtest::readfile(stderrfile));
}

// Started as from the desktop, the program has no standard-error handle: the
// report goes into the "Error" box, shown as the process ends, and the
// process ends once the box is dismissed.
TEST_F(winetest, without_a_standard_error_handle_the_report_is_shown_in_the_error_box) {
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
TEST_F(winetest, with_standard_error_closed_the_failed_report_goes_unnoticed) {
  writesettings("wrong");
  launch(standarderror::closed);
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 217);
  EXPECT_TRUE(fwtest::windowstitled(fx->display(), "Error").empty());
}

// Wine makes a file's access list from its Unix mode: others may read it
// when the mode lets others read (the group's bits are not in the list).
TEST_F(winetest, a_password_in_a_file_that_others_can_read_is_refused) {
  writesettings(db->password(), 0644);
  launch();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 217);
  const std::string report = fwtest::readfile(stderrfile);
  EXPECT_THAT(report, HasSubstr("\\AppData\\Roaming\\fenwright\\connection.conf\": holds a password and can "
                                "be read by other users; only its owner may read it\r\n"));
  EXPECT_THAT(report, ::testing::Not(HasSubstr(db->password())));
}

TEST_F(winetest, without_the_client_library_the_start_fails_with_the_library_message) {
  writesettings(db->password());
  const std::string alone = workdir + "/alone";
  std::filesystem::create_directories(alone);
  std::filesystem::copy_file(WINDOWS_BUILD "/src/app/fenwright.exe", alone + "/fenwright.exe");
  launch(standarderror::file, alone + "/fenwright.exe");
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 217);
  EXPECT_THAT(fwtest::readfile(stderrfile),
              HasSubstr("\r\nException : Can not load MySQL library. Library \"libmysql.dll\" not found.\r\n"));
}

}  // namespace
