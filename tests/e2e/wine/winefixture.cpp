/*
 * Runs a Windows build under Wine in surroundings made for one test: SetUp brings up an X server,
 * a work folder, a Wine prefix and a database server, and TearDown takes them down again. A test
 * then goes through start, or through writesettings and launch when it expects the start to fail.
 * Windows are found by running a probe program inside the prefix and reading the lines it prints.
 * start keeps the main window's client area in main, and the clicks behind press, edittext and
 * closemainwindow are reckoned from it, so those need start first.
 */
#include "e2e/wine/winefixture.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/need.hpp"

namespace fwtest {

using namespace std::chrono_literals;

namespace {

// Sourced again in each command that uses its functions, because every shell call is a bash of its
// own.
const std::string winescript = FENWRIGHT_SOURCE_DIR "/scripts/lib/wine.sh";

// Where the stored definition puts the widgets in the main window's client area.
constexpr int buttonx = 16 + 146 / 2, buttony = 160 + 19 / 2;
// Left or top edge plus half the size, so that a click lands in the middle: 176 + 86 = 262 across
// and 160 + 9 = 169 down, the half of 19 being rounded down.
constexpr int editx = 176 + 172 / 2, edity = 160 + 19 / 2;
constexpr int gridx = 16 + 146 / 2, gridy = 16 + 82 / 2;

// A quote inside the text ends the quoted part, adds an escaped quote and opens a new part: it's
// becomes 'it'\''s'.
std::string shellquote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// std::system hands its text to sh first; quoting the whole command lets it reach bash unchanged,
// even with quoted parts inside. The result is a wait status, so callers only compare it with 0.
int shell(const std::string& command) { return std::system(("bash -c " + shellquote(command)).c_str()); }

// 8 for a 32-bit program, 16 for a 64-bit one: its PE header's machine.
int addressdigitsof(const std::string& exe) {
  const std::string image = readfile(exe);
  // The header's offset is the four bytes at 0x3C, which end at 0x40.
  if (image.size() < 0x40) return 0;
  uint32_t header = 0;
  std::memcpy(&header, image.data() + 0x3C, sizeof header);
  // Four signature bytes and two for the machine must fit. The widening to size_t keeps a huge
  // offset from wrapping round in the sum and passing the test.
  if (image.size() < size_t(header) + 6) return 0;
  uint16_t machine = 0;
  std::memcpy(&machine, image.data() + header + 4, sizeof machine);
  return machine == 0x014C ? 8 : machine == 0x8664 ? 16 : 0;
}

}  // namespace

std::vector<std::string> windowsbuilds() {
  std::vector<std::string> builds;
  std::istringstream list(WINDOWS_BUILDS);
  for (std::string build; std::getline(list, build, '|');)
    if (!build.empty()) builds.push_back(build);
  return builds;
}

// Test names may hold only letters, digits and underscores, so a build folder out/win-64 gives
// win_64. Two builds whose last folder names come out alike would clash.
std::string windowsbuildname(const ::testing::TestParamInfo<std::string>& build) {
  std::string name = std::filesystem::path(build.param).filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

void winefixture::SetUp() {
  FWTEST_NEED_PROGRAMS("Xvfb", "xdotool", "xclip", "mariadbd", "mariadb-install-db", "wine", "wineserver");
  fenwrightexe = GetParam() + "/src/app/fenwright.exe";
  probeexe = GetParam() + "/tests/windows/windowprobe.exe";
  nostdhandlesexe = GetParam() + "/tests/windows/nostdhandles.exe";
  FWTEST_NEED(::access(fenwrightexe.c_str(), R_OK) == 0, "the Windows build's " << fenwrightexe);
  addressdigits = addressdigitsof(fenwrightexe);
  ASSERT_NE(addressdigits, 0) << "no Windows program at " << fenwrightexe;
  fx = std::make_unique<xserver>();
  fx->exportdisplay();
  makeworkdir("fenwright-wine");
  prefix = workdir + "/prefix";
  // A prefix of the test's own: its own wineserver and its own desktop
  // process, which talks to this test's X server.
  const char* templ = std::getenv("FENWRIGHT_WINE_TEMPLATE");
  const std::string made = templ && *templ ? ". " + winescript + " && wine_environment && wine_prefix_copy " +
                                                 shellquote(templ) + " " + shellquote(prefix)
                                           : ". " + winescript + " && wine_prefix_create " + shellquote(prefix);
  ASSERT_EQ(shell(made), 0) << "no Wine prefix";
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
  ::setenv("WINEDEBUG", "-all", 1);
  ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  // The prefix's server and its desktop are up before the program starts:
  // two programs that start at once in a prefix without them may each make a
  // desktop of their own, and the probe would not see the program's windows.
  wine(shellquote(probeexe) + " -");
  // Set only while the database server is being constructed, so that a later test in this process
  // does not inherit it. A derived fixture chooses signin in its constructor, which runs before
  // SetUp.
  if (!signin.empty()) ::setenv("FENWRIGHT_TEST_DB_SIGNIN", signin.c_str(), 1);
  db = std::make_unique<privateserver>(FENWRIGHT_SOURCE_DIR "/scripts/lib/dbserver.sh");
  ::unsetenv("FENWRIGHT_TEST_DB_SIGNIN");
}

void winefixture::TearDown() {
  // Without a main window found by start there is no place to click, so a program that got no
  // further is not asked to close.
  if (program && program->running() && main.cx > 0) {
    closemainwindow();
    program->waitexit(std::chrono::seconds(20));
  }
  program.reset();
  // SetUp may have ended early, hence the tests for empty names. The work folder goes last because
  // the prefix lies in it.
  if (!prefix.empty()) shell(". " + winescript + " && wine_prefix_stop " + shellquote(prefix));
  db.reset();
  fx.reset();
  if (!workdir.empty()) std::filesystem::remove_all(workdir);
}

std::string winefixture::wine(const std::string& arguments) const {
  // Wine's helpers keep what they are given open: the output goes through a
  // file, never through a pipe that would wait for them.
  const std::string out = workdir + "/probe.txt";
  shell("wine " + arguments + " >" + shellquote(out) + " 2>/dev/null </dev/null");
  return readfile(out);
}

void winefixture::writesettings(const std::string& password, unsigned mode) {
  const std::string users = prefix + "/drive_c/users";
  std::string user;
  for (const auto& e : std::filesystem::directory_iterator(users))
    if (e.is_directory() && e.path().filename() != "Public") user = e.path().filename();
  ASSERT_FALSE(user.empty()) << "no user folder in the prefix";
  const std::string folder = users + "/" + user + "/AppData/Roaming/fenwright";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/connection.conf";
  // The stream is a temporary, closed at the end of this statement, so the text is on file before
  // the mode changes.
  std::ofstream(file) << settingstext(password);
  ::chmod(file.c_str(), mode);
}

std::string winefixture::settingstext(const std::string& password) {
  return "[connection]\nhost=127.0.0.1\npassword=" + password + "\n";
}

std::string winefixture::copyprogram(const std::string& folder, bool withlibrary) const {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const fs::path built(fenwrightexe);
  // copy_file throws if the target exists, so a folder can take only one copy.
  fs::copy_file(built, folder + "/fenwright.exe");
  if (withlibrary) fs::copy_file(built.parent_path() / "libmysql.dll", folder + "/libmysql.dll");
  return folder + "/fenwright.exe";
}

void winefixture::pressandclose() {
  dbtest::generallog mark(db->generallog());
  press();
  EXPECT_EQ(edittext(), "active false");
  EXPECT_EQ(entriessince(mark, exchange().size()), exchange());

  // A second mark, so that the entries compared below are those of the close and not of the press.
  dbtest::generallog end(db->generallog());
  closemainwindow();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(30)), 0);
  EXPECT_EQ(end.waitfor(thread, "Quit"), (logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
  EXPECT_EQ(readfile(stderrfile), "");
}

void winefixture::launch(standarderror how, const std::string& path) {
  const std::string exe = path.empty() ? fenwrightexe : path;
  std::vector<std::string> args{programpath("wine")};
  // Here wine runs the helper program, which gets the path of the real one as its argument.
  if (how == standarderror::none) args.push_back(nostdhandlesexe);
  args.push_back(exe);
  program = std::make_unique<childprocess>(args, fx->display(), how == standarderror::closed ? "" : stderrfile);
}

void winefixture::start(const std::string& path) {
  // A caller that passes a path has to provide the settings itself.
  if (path.empty()) writesettings(db->password());
  dbtest::generallog mark(db->generallog());
  launch(standarderror::file, path);
  const std::vector<clientarea> shown = windows("-");
  ASSERT_EQ(shown.size(), 1u) << "the main window was not shown";
  main = shown[0];
  waitforsession(mark);
}

std::vector<clientarea> winefixture::windows(const std::string& title, int limitms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitms);
  for (;;) {
    std::vector<clientarea> found;
    std::istringstream lines(wine(shellquote(probeexe) + " " + shellquote(title)));
    clientarea a;
    int foreground = 0;
    while (lines >> a.x >> a.y >> a.cx >> a.cy >> foreground) {
      a.foreground = foreground != 0;
      found.push_back(a);
    }
    // The time is checked after a probe, so even a limit of 0 looks once. An empty result means
    // that the time ran out.
    if (!found.empty() || std::chrono::steady_clock::now() > until) return found;
    std::this_thread::sleep_for(100ms);
  }
}

bool winefixture::gone(const std::string& title) {
  for (int i = 0; i < 50; ++i) {
    // No waiting inside windows here: it waits for a window to appear, which would use up its
    // whole limit just when the window has gone.
    if (windows(title, 0).empty()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// From client area to screen: with the main window at 160, 581 the button's 89, 169 becomes 249,
// 750. The place is the one seen at start, so a window moved since would be missed.
void winefixture::click(int clientx, int clienty) {
  x("xdotool mousemove " + std::to_string(main.x + clientx) + " " + std::to_string(main.y + clienty) +
    " click 1");
}

void winefixture::press() { click(buttonx, buttony); }

std::string winefixture::edittext() {
  click(editx, edity);
  return copiedby("ctrl+a ctrl+c");
}

void winefixture::closemainwindow() {
  // The window system's close key, in the main window.
  click(gridx, gridy);
  // The key names no window and goes to the one with the focus, hence the click before it.
  x("xdotool key --clearmodifiers alt+F4");
}

}  // namespace fwtest
