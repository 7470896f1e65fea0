// The real program, started while its connect fails: no window of its own
// reports it; the report goes to standard error, or, without one, into one
// error box once the main window is gone, and the program ends with 217.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/failure/childprocess.hpp"
#include "support/need.hpp"
#include "support/roundtrip.hpp"
#include "support/xserver.hpp"

namespace {

using namespace std::chrono_literals;

const std::string hex = "[0-9A-F]{16}";

class failedstart : public ::testing::Test {
 protected:
  void SetUp() override {
    FWTEST_NEED_PROGRAMS("Xvfb", "xdotool", "xclip", "setxkbmap");
    fx = std::make_unique<fwtest::xserver>();
    // Settings that name no server: the client library's socket does not exist.
    // Tests run side by side, each in a process of its own.
    config = ::testing::TempDir() + "failedstart_config_" + std::to_string(::getpid());
    ::mkdir(config.c_str(), 0700);
    ::mkdir((config + "/fenwright").c_str(), 0700);
    file = config + "/fenwright/connection.conf";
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
  void TearDown() override {
    if (!config.empty()) std::filesystem::remove_all(config);
  }
  std::string display() const { return fx->display(); }
  // Runs the program with standard error to a file until it ends (or, stuck,
  // is ended); its exit code and what it wrote.
  std::pair<int, std::string> run() {
    const std::string out = config + "/stderr.txt";
    fwtest::childprocess p({FENWRIGHT}, display(), out);
    const int code = p.waitexit();
    std::ifstream in(out, std::ios::binary);
    return {code, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  }
  std::unique_ptr<fwtest::xserver> fx;
  std::string config;
  std::string file;
};

std::string reportof(const std::string& line2) {
  return "An unhandled exception occurred at \\$" + hex + " :\r\n" + line2 + "\r\n(  \\$" + hex +
         "[^\r\n]*\r\n)+\r\n";
}

std::string quoted(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (std::strchr(".[]()*+?^$\\|{}", c)) r += '\\';
    r += c;
  }
  return r;
}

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
  // The box handles its events in order: once it answers, it has seen the
  // repeats and the release.
  EXPECT_TRUE(fwtest::programroundtrip(display(), boxes[0])) << "the box did not answer";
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

// The program fills closed standard descriptors at start; whether it has
// standard error is still decided by descriptor 2 as it found it.
TEST_F(failedstart, with_every_standard_descriptor_closed_the_report_still_comes_in_an_error_box) {
  fwtest::childprocess p({FENWRIGHT}, display(), "", [] {
    ::close(0);
    ::close(1);
  });
  ASSERT_FALSE(fwtest::waitforwindows(display(), "Error").empty());
  EXPECT_GE(fwtest::dismisswindows(p, display(), "Error", "Return"), 1);
  EXPECT_EQ(p.waitexit(), 217);
}

// The box goes with its display; the exit code still tells the failure.
TEST_F(failedstart, an_error_box_whose_x_server_goes_away_still_ends_with_217) {
  fwtest::childprocess p({FENWRIGHT}, display(), "");
  ASSERT_FALSE(fwtest::waitforwindows(display(), "Error").empty());
  fx->stop();
  EXPECT_EQ(p.waitexit(), 217);
}

// Standard error (and output) a pipe whose reader has gone, as in
// "fenwright 2>&1 | true": the report's write fails unnoticed and the exit
// code still tells.
TEST_F(failedstart, a_report_into_a_closed_pipe_still_ends_with_217) {
  std::ofstream(file) << "[connection]\npassword=secret\n";
  ::chmod(file.c_str(), 0644);  // refused: others may read the password
  int pipefds[2];
  ASSERT_EQ(::pipe(pipefds), 0);
  ::close(pipefds[0]);
  const int writer = pipefds[1];
  fwtest::childprocess p({FENWRIGHT}, display(), "", [writer] {
    ::dup2(writer, 1);
    ::dup2(writer, 2);
    ::close(writer);
  });
  ::close(writer);
  EXPECT_EQ(p.waitexit(), 217);
}

// What is at the settings path is refused at once, with the file named, not
// waited on or read whole.
TEST_F(failedstart, a_settings_path_that_is_not_a_small_regular_file_is_refused) {
  struct refusedcase {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  const refusedcase cases[] = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
      {"directory", [&] { ::mkdir(file.c_str(), 0700); }, "is not a regular file"},
      {"1 MB file", [&] { std::ofstream(file) << std::string(1 << 20, '#'); }, "is larger than 65536 bytes"},
  };
  for (const refusedcase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(file);
    c.make();
    const auto [code, report] = run();
    EXPECT_EQ(code, 217);
    EXPECT_THAT(report, ::testing::MatchesRegex(reportof(
                            "Exception : " + quoted("Connection settings file \"" + file + "\": " + c.reason))));
  }
}

TEST_F(failedstart, a_symlink_to_a_regular_settings_file_is_read) {
  const std::string target = config + "/elsewhere.conf";
  std::filesystem::rename(file, target);
  std::filesystem::create_symlink(target, file);
  const auto [code, report] = run();
  EXPECT_EQ(code, 217);
  // The settings were taken: the start got as far as the connect.
  EXPECT_THAT(report, ::testing::MatchesRegex(reportof("emysqlerror : tmsemysqlconnection1: [^\r\n]+")));
}

// Installed as a user installs it, stripped of its debug information, the
// program still names its own routines and their lines: the build wrote them
// into the program itself.
TEST_F(failedstart, an_installed_stripped_program_names_its_own_lines) {
  const std::string prefix = config + "/installed";
  ASSERT_EQ(std::system(("\"" CMAKE_COMMAND "\" --install \"" BUILD_DIR "\" --strip --prefix \"" + prefix +
                         "\" >/dev/null")
                            .c_str()),
            0);
  const std::string installed = prefix + "/bin/fenwright";
  std::ifstream program(installed, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.find(".debug_info"), std::string::npos) << "not stripped";

  const std::string out = config + "/stderr.txt";
  fwtest::childprocess p({installed}, display(), out);
  ASSERT_EQ(p.waitexit(), 217);
  std::ifstream in(out, std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int bodyline = 0;
  std::ifstream source(FENWRIGHT_SOURCE_DIR "/src/app/fenwright.cpp");
  for (auto [number, l] = std::pair{1, std::string()}; std::getline(source, l); ++number)
    if (l.find("createform(mainfo)") != std::string::npos) bodyline = number;
  ASSERT_NE(bodyline, 0);
  EXPECT_THAT(report, ::testing::ContainsRegex("\r\n  \\$" + hex + "  \\(anonymous namespace\\)::body\\(\\),  line " +
                                                   std::to_string(bodyline) + " of src/app/fenwright\\.cpp\r\n"));
}

}  // namespace
