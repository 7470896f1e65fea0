// A login that the server refuses, with no standard error to report it on:
// the whole report fits one "Error" box, shown once the main window is gone,
// and its back-trace names only the program's own routines; on a bare X
// server and under a window manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "e2e/press/programfixture.hpp"

namespace {

using namespace std::chrono_literals;

class failedlogintest : public fwtest::programfixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    withwindowmanager = GetParam();
    programfixture::SetUp();
  }
  void refusepassword() {
    const std::string file = workdir + "/config/fenwright/connection.conf";
    std::ofstream(file) << "[connection]\nhost=localhost\npassword=not-" << db->password() << "\n";
    ::chmod(file.c_str(), 0600);
  }
};

const std::string address = "\\$[0-9A-F]{16}";

TEST_P(failedlogintest, without_standard_error_one_error_box_holds_the_whole_report) {
  refusepassword();
  // The client handle of the refused connect is still held when the process
  // ends; a leak checker's own exit code would hide the program's.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = asan ? asan : "";
  ::setenv("ASAN_OPTIONS", (options + ":detect_leaks=0").c_str(), 1);
  program = std::make_unique<fwtest::childprocess>(std::vector<std::string>{FENWRIGHT}, display(), "");
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  const std::vector<std::string> boxes = fwtest::waitforwindows(display(), "Error");
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_TRUE(fwtest::waitfocus(display(), boxes[0]));
  const std::string copied = this->copied();

  // The box copies as the platform's message boxes do: caption, text and
  // button between rules.
  const std::string rule = "---------------------------\r\n";
  const std::string head = rule + "Error\r\n" + rule, tail = "\r\n" + rule + "OK   \r\n" + rule;
  ASSERT_THAT(copied, ::testing::StartsWith(head));
  ASSERT_THAT(copied, ::testing::EndsWith(tail));
  const std::string report = copied.substr(head.size(), copied.size() - head.size() - tail.size());

  EXPECT_THAT(report, ::testing::MatchesRegex("An unhandled exception occurred at " + address + " :\r\n"
                                              "emysqlerror : tmsemysqlconnection1: Server connect failed: "
                                              "Access denied for user 'bramwit_quillmark'@'localhost' "
                                              "\\(using password: YES\\)\r\n"
                                              "(  " + address + "[^\r\n]*\r\n){2,17}"
                                              "\r\n"));
  // The raise address's own line follows the class line, with the address alone.
  const std::string raiseaddress = report.substr(report.find('$'), 17);
  EXPECT_NE(report.find("YES)\r\n  " + raiseaddress + "\r\n"), std::string::npos) << raiseaddress;
  EXPECT_LE(report.size(), 1024u);
  // The raise lies in the connection, every caller but the program body in
  // the platform or the C library: their addresses stand alone.
  const std::string body = "src/app/fenwright.cpp";
  EXPECT_EQ(fwtest::namedbacktracelines(report),
            (std::vector<std::string>{
                "  (anonymous namespace)::body(),  line " +
                    std::to_string(fwtest::sourceline(body, "createform(mainfo)")) + " of " + body,
                "  main,  line " + std::to_string(fwtest::sourceline(body, "runprogram(")) + " of " + body}));

  x("xdotool key Return");
  EXPECT_EQ(program->waitexit(10s), 217) << "another box is waiting";
}

INSTANTIATE_TEST_SUITE_P(, failedlogintest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "windowmanager" : "bare";
                         });

}  // namespace
