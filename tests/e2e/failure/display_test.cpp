// The real program started where it cannot open its display: an X server
// that refuses it (it brings no cookie, or a wrong one, as after su or ssh)
// or no DISPLAY at all. The display is asked for once, so Xlib's reason for
// the refusal comes once, and the report follows at once with exit code 217.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "e2e/failure/childprocess.hpp"
#include "support/need.hpp"
#include "support/xserver.hpp"

namespace {

const std::string report =
    "An unhandled exception occurred at \\$[0-9A-F]{16} :\r\n"
    "eguierror : Can not open display\r\n"
    "(  \\$[0-9A-F]{16}[^\r\n]*\r\n)+\r\n";

// An authority file as Xlib and the server read it: one MIT-MAGIC-COOKIE-1
// entry for any address and display (FamilyWild), so that it applies
// whatever display number the server got.
void writecookie(const std::string& file, char fill) {
  std::ofstream out(file, std::ios::binary);
  auto counted = [&](const std::string& s) {
    out.put(static_cast<char>(s.size() >> 8)).put(static_cast<char>(s.size() & 0xff)) << s;
  };
  out.put('\xff').put('\xff');
  counted("");
  counted("");
  counted("MIT-MAGIC-COOKIE-1");
  counted(std::string(16, fill));
}

struct refusal {
  const char* name;
  // The client's authority file: none at all, or one with another cookie.
  bool wrongcookie;
  // What Xlib writes for the server's refusal, once.
  const char* reason;
};

void PrintTo(const refusal& r, std::ostream* os) { *os << r.name; }

class nodisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    FWTEST_NEED_PROGRAMS("Xvfb");
    dir = ::testing::TempDir() + "nodisplay_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    writecookie(dir + "/server", 'a');
    writecookie(dir + "/wrong", 'b');
    server = std::make_unique<fwtest::xserver>(dir + "/server");
  }
  void TearDown() override {
    server.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  // Runs the program with the given client authority file (and DISPLAY
  // unset when display is empty); its exit code and standard error.
  std::pair<int, std::string> run(const std::string& display, const std::string& authority) {
    const std::string err = dir + "/stderr.txt";
    fwtest::childprocess p({FENWRIGHT}, display, err, [&] {
      if (display.empty()) ::unsetenv("DISPLAY");
      ::setenv("XAUTHORITY", authority.c_str(), 1);
    });
    const int code = p.waitexit();
    std::ifstream in(err, std::ios::binary);
    return {code, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  }
  std::string dir;
  std::unique_ptr<fwtest::xserver> server;
};

class refuseddisplay : public nodisplay, public ::testing::WithParamInterface<refusal> {};

TEST_P(refuseddisplay, gives_xlibs_one_line_and_then_the_report) {
  const refusal& r = GetParam();
  const auto [code, err] = run(server->display(), dir + (r.wrongcookie ? "/wrong" : "/none"));
  EXPECT_EQ(code, 217);
  EXPECT_THAT(err, ::testing::MatchesRegex(std::string(r.reason) + "\n\n?" + report));
}

INSTANTIATE_TEST_SUITE_P(
    clients, refuseddisplay,
    ::testing::Values(refusal{"nocookie", false, "Authorization required, but no authorization protocol specified"},
                      refusal{"wrongcookie", true, "Invalid MIT-MAGIC-COOKIE-1 key"}),
    [](const ::testing::TestParamInfo<refusal>& info) { return std::string(info.param.name); });

TEST_F(nodisplay, without_display_the_report_comes_alone) {
  const auto [code, err] = run("", dir + "/server");
  EXPECT_EQ(code, 217);
  EXPECT_THAT(err, ::testing::MatchesRegex(report));
}

}  // namespace
