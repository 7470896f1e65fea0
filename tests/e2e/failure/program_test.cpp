// The real program, started while its connect fails: no window of its own
// reports it; the report goes to standard error, or, without one, into one
// error box once the main window is gone, and the program ends with 217.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/failure/childprocess.hpp"
#include "support/xserver.hpp"

namespace {

using namespace std::chrono_literals;

const std::string hex = "[0-9A-F]{16}";

class failedstart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fwtest::xvfbavailable()) GTEST_SKIP() << "no Xvfb";
    fx = std::make_unique<fwtest::xserver>();
    // Settings that name no server: the client library's socket does not exist.
    const std::string config = ::testing::TempDir() + "failedstart_config";
    ::mkdir(config.c_str(), 0700);
    ::mkdir((config + "/fenwright").c_str(), 0700);
    const std::string file = config + "/fenwright/connection.conf";
    std::ofstream(file) << "[connection]\nhost=\npassword=\n";
    ::chmod(file.c_str(), 0600);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("MYSQL_UNIX_PORT", (config + "/no-such-socket").c_str(), 1);
    // What these tests look at is the report and the exit code; the client
    // handle of the failed connect is still held when the process ends, and a
    // leak checker's own exit code would hide the program's.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
  }
  std::string display() const { return fx->display(); }
  std::unique_ptr<fwtest::xserver> fx;
};

TEST_F(failedstart, with_standard_error_the_report_goes_there_and_the_exit_code_is_217) {
  const std::string file = ::testing::TempDir() + "failedstart_stderr.txt";
  fwtest::childprocess p({FENWRIGHT}, display(), file);
  ASSERT_EQ(p.waitexit(), 217);
  std::ifstream in(file, std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(report, ::testing::MatchesRegex("An unhandled exception occurred at \\$" + hex + " :\r\n"
                                              "emysqlerror : tmsemysqlconnection1: [^\r\n]+\r\n"
                                              "(  \\$" + hex + "[^\r\n]*\r\n)+\r\n"));
  EXPECT_TRUE(fwtest::windowstitled(display(), "Error").empty());
}

// The windows that clients map (the server's own have small ids).
std::vector<std::string> mappedclientwindows(const std::string& display) {
  std::vector<std::string> ids;
  std::istringstream in(fwtest::xclient(display, "xdotool search --onlyvisible --name '.*'"));
  for (std::string id; std::getline(in, id);)
    if (!id.empty() && std::stoul(id) >= 0x200000) ids.push_back(id);
  return ids;
}

TEST_F(failedstart, without_standard_error_the_report_comes_in_error_boxes_once_the_main_window_is_gone) {
  fwtest::childprocess p({FENWRIGHT}, display(), "");
  const auto boxes = fwtest::waitforwindows(display(), "Error");
  ASSERT_EQ(boxes.size(), 1u);
  // The main window went with the form; the box is all that is shown.
  EXPECT_EQ(mappedclientwindows(display()), boxes);
  EXPECT_TRUE(fwtest::windowstitled(display(), "Exception").empty());
  // The report fits this one box: once it is dismissed, the program ends.
  fwtest::xclient(display(), "xdotool key --window " + boxes[0] + " Return");
  EXPECT_EQ(p.waitexit(), 217);
}

// A key held down from before the box appears reaches it only as repeats
// (the keyboard's repeat sets in after 660 ms): they do not dismiss it; a
// press made in the box does.
TEST_F(failedstart, a_key_held_from_before_the_box_does_not_dismiss_it) {
  fwtest::xclient(display(), "xdotool keydown Return");
  fwtest::childprocess p({FENWRIGHT}, display(), "");
  const auto boxes = fwtest::waitforwindows(display(), "Error");
  ASSERT_EQ(boxes.size(), 1u);
  std::this_thread::sleep_for(1200ms);
  fwtest::xclient(display(), "xdotool keyup Return");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(fwtest::windowstitled(display(), "Error"), boxes);
  EXPECT_TRUE(p.running());
  fwtest::xclient(display(), "xdotool key Return");
  EXPECT_EQ(p.waitexit(), 217);
}

// Ctrl with the physical C key copies the box under a layout without Latin
// letters too.
TEST_F(failedstart, ctrl_with_the_c_key_copies_the_box_under_a_russian_layout) {
  fwtest::xclient(display(), "setxkbmap -layout ru");
  ASSERT_NE(fwtest::xclient(display(), "setxkbmap -query").find("layout:     ru\n"), std::string::npos);
  fwtest::childprocess p({FENWRIGHT}, display(), "");
  const auto boxes = fwtest::waitforwindows(display(), "Error");
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_TRUE(fwtest::waitfocus(display(), boxes[0]));
  fwtest::xclient(display(), "xdotool key ctrl+54");  // the key of C on a US keyboard, С on a Russian one
  std::string copied;
  for (auto until = std::chrono::steady_clock::now() + 5s;
       copied.empty() && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
    copied = fwtest::xclient(display(), "xclip -selection clipboard -o");
  EXPECT_THAT(copied, ::testing::StartsWith("---------------------------\r\nError\r\n"));
  EXPECT_THAT(copied, ::testing::HasSubstr("An unhandled exception occurred at $"));
  fwtest::xclient(display(), "xdotool key Return");
  EXPECT_EQ(p.waitexit(), 217);
}

}  // namespace
