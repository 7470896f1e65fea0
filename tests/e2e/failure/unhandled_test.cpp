#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/failure/childprocess.hpp"
#include "support/xserver.hpp"

namespace {

using namespace std::chrono_literals;

class unhandledfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fwtest::xvfbavailable()) GTEST_SKIP() << "no Xvfb";
    fx = std::make_unique<fwtest::xserver>();
  }
  std::string display() const { return fx->display(); }
  std::unique_ptr<fwtest::xserver> fx;
};

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(unhandledfixture, with_standard_error_the_report_goes_there_and_no_box_is_shown) {
  const std::string file = ::testing::TempDir() + "unhandled_stderr.txt";
  fwtest::childprocess p({STARTPROGRAM}, display(), file);
  ASSERT_EQ(p.waitexit(), 217);
  const std::string report = readfile(file);
  EXPECT_EQ(report.rfind("An unhandled exception occurred at $", 0), 0u) << report;
  const size_t second = report.find("\r\n") + 2;
  EXPECT_EQ(report.substr(second, report.find("\r\n", second) - second),
            "EComponentError : tmsemysqlconnection1: Server connect failed: no route");
  EXPECT_EQ(report.substr(report.size() - 4), "\r\n\r\n");
  EXPECT_TRUE(fwtest::windowstitled(display(), "Error").empty());
}

TEST_F(unhandledfixture, without_standard_error_one_box_shows_the_report_and_dismissing_it_ends_with_217) {
  fwtest::childprocess p({STARTPROGRAM}, display(), "");
  const auto boxes = fwtest::waitforwindows(display(), "Error");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(p.running());  // the process waits for the box
  fwtest::xclient(display(), "xdotool key --window " + boxes[0] + " Return");
  EXPECT_EQ(p.waitexit(), 217);
}

TEST_F(unhandledfixture, a_long_report_gives_boxes_while_writing_and_one_with_the_rest_at_the_end) {
  fwtest::childprocess p({STARTPROGRAM, "long"}, display(), "");
  // The first box comes while the report is still being written.
  ASSERT_EQ(fwtest::waitforwindows(display(), "Error").size(), 1u);
  EXPECT_TRUE(p.running());
  EXPECT_GE(fwtest::dismisswindows(p, display(), "Error", "Escape"), 2);
  EXPECT_EQ(p.waitexit(), 217);
}

}  // namespace
