#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/failure/childprocess.hpp"
#include "support/need.hpp"
#include "support/roundtrip.hpp"
#include "support/xserver.hpp"

namespace {

using namespace std::chrono_literals;

class unhandledfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FWTEST_NEED_PROGRAMS("Xvfb", "xdotool");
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

// A key held from before the first box, then the press that dismisses it held
// on into the next box: neither box goes by the key's repeats (they set in
// after 660 ms).
TEST_F(unhandledfixture, a_key_held_into_the_next_box_does_not_dismiss_it) {
  auto geometry = [&](const std::string& window) {
    const std::string info = fwtest::xclient(display(), "xdotool getwindowgeometry " + window);
    const size_t at = info.find("Geometry:");
    return at == std::string::npos ? std::string() : info.substr(at);
  };
  fwtest::xclient(display(), "xdotool keydown Return");
  fwtest::childprocess p({STARTPROGRAM, "long"}, display(), "");
  const auto first = fwtest::waitforwindows(display(), "Error");
  ASSERT_EQ(first.size(), 1u);
  const std::string firstgeometry = geometry(first[0]);
  std::this_thread::sleep_for(1200ms);
  // The box handles its events in order: once it answers, it has seen the repeats.
  EXPECT_TRUE(fwtest::programroundtrip(display(), first[0])) << "the box did not answer";
  EXPECT_EQ(fwtest::windowstitled(display(), "Error"), first);

  // Let go, then pressed again and held: the press dismisses the first box,
  // and the next one, with the rest of the report, comes up under the key.
  fwtest::xclient(display(), "xdotool keyup Return keydown Return");
  std::vector<std::string> second;
  for (auto until = std::chrono::steady_clock::now() + 20s;
       second.empty() && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
    for (const std::string& id : fwtest::windowstitled(display(), "Error"))
      if (const std::string g = geometry(id); !g.empty() && g != firstgeometry) second = {id};
  ASSERT_EQ(second.size(), 1u) << "no second box";
  std::this_thread::sleep_for(1200ms);
  fwtest::xclient(display(), "xdotool keyup Return");
  EXPECT_TRUE(fwtest::programroundtrip(display(), second[0])) << "the box did not answer";
  EXPECT_EQ(fwtest::windowstitled(display(), "Error"), second);
  EXPECT_TRUE(p.running());
  EXPECT_GE(fwtest::dismisswindows(p, display(), "Error", "Return"), 1);
  EXPECT_EQ(p.waitexit(), 217);
}

}  // namespace
