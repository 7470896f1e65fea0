/*
 * Sends text through errorboxchannel and records, through messageboxhook, the message boxes that
 * would appear. Written text gathers in a buffer of 1024 characters; each time it fills a box is
 * shown, and close shows what is left, if anything. The buffer, the hook and the list of boxes are
 * shared by the whole process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/errorboxchannel.hpp"
#include "rtl/exceptions.hpp"
#include "rtl/system.hpp"

namespace {

struct box {
  std::string text;
  std::string caption;
};

std::vector<box> boxes;

void recordbox(const char* text, const char* caption) { boxes.push_back({text, caption}); }

class errorboxfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    boxes.clear();
    // Flushes text that an earlier test left in the buffer; the second clear drops any box this
    // produced.
    errorboxchannel::close();
    boxes.clear();
    messageboxhook = &recordbox;
  }
  void TearDown() override {
    messageboxhook = nullptr;
    setwindowprogram(false);
  }
};

std::string text(size_t n) {
  std::string s;
  // 1024 is not a multiple of 26, so the second block starts with "k" and swapped blocks would not
  // compare equal.
  for (size_t i = 0; i < n; ++i) s += char('a' + i % 26);
  return s;
}

TEST_F(errorboxfixture, a_report_of_exactly_one_buffer_gives_one_box_while_writing_and_none_at_the_end) {
  const std::string t = text(1024);
  errorboxchannel::write(t.substr(0, 1000));
  EXPECT_TRUE(boxes.empty());
  errorboxchannel::write(t.substr(1000));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, t);
  EXPECT_EQ(boxes[0].caption, "Error");
  errorboxchannel::close();
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(errorboxfixture, a_longer_report_continues_in_order_and_the_rest_comes_at_close) {
  const std::string t = text(2500);
  // 1024 = 146 * 7 + 2, so the box boundary falls inside a piece, which must be split.
  for (size_t i = 0; i < t.size(); i += 7) errorboxchannel::write(t.substr(i, 7));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, t.substr(0, 1024));
  EXPECT_EQ(boxes[1].text, t.substr(1024, 1024));
  errorboxchannel::close();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].text, t.substr(2048));
  errorboxchannel::close();  // the second channel's close finds nothing
  EXPECT_EQ(boxes.size(), 3u);
}

void failingbody() { throw EReadError("body failed"); }

TEST_F(errorboxfixture, a_window_program_reports_an_unhandled_exception_in_one_box_at_the_end) {
  setwindowprogram(true);
  unhandledexceptionhook = &catchunhandledexception;
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  static bool finalised = false;
  // Starts at 99 so that the 0 expected below can only come from the finalisation.
  static size_t boxesatfinalisation = 99;
  const unitinfo units[] = {{"unit", nullptr, [] {
                               finalised = true;
                               boxesatfinalisation = boxes.size();
                             }}};
  EXPECT_EQ(runprogram(1, argv, units, &failingbody), 217);
  EXPECT_TRUE(finalised);
  EXPECT_EQ(boxesatfinalisation, 0u);  // the box comes after the units are gone
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("An unhandled exception occurred at $", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("\r\nEReadError : body failed\r\n"), std::string::npos);
  EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - 4), "\r\n\r\n");
  // exitcode is global and would otherwise carry over into later tests.
  exitcode = 0;
}

}  // namespace
