/*
 * Follows one program run from outside, through two channels: the server's general log and the X
 * clipboard. waitforsession must succeed first, because the server thread it stores selects the
 * log entries that entriessince returns and exchange expects. Most waits here poll every 20 ms up
 * to a deadline, and entriessince ends with settled, so that late statements are counted too.
 */
#include "e2e/press/programsession.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fwtest {

using namespace std::chrono_literals;

namespace {

const std::string nocopy = "fw-no-copy";

}  // namespace

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void programsession::makeworkdir(const std::string& name) {
  std::string pattern = ::testing::TempDir() + name + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  workdir = pattern;
  stderrfile = workdir + "/stderr.txt";
  // Written without a newline, so that the text read back from the clipboard compares equal to the
  // marker.
  std::ofstream(workdir + "/nocopy") << nocopy;
}

// The mark has to be taken before the program starts, or its Connect entry is not among the
// entries searched.
void programsession::waitforsession(const dbtest::generallog& mark) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (thread == 0 && std::chrono::steady_clock::now() < until) {
    for (const dbtest::logentry& e : mark.entries())
      if (e.command == "Connect" && e.argument.rfind("bramwit_quillmark@", 0) == 0) thread = e.thread;
    if (thread == 0) std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(thread, 0) << "the program did not connect";
  const logentries started = mark.waitfor(thread, "Query");
  ASSERT_FALSE(started.empty());
  ASSERT_EQ(started.back().argument.rfind("START TRANSACTION", 0), 0u) << started.back();
}

std::string programsession::copiedby(const std::string& keys) {
  x("xclip -selection clipboard -i " + workdir + "/nocopy >/dev/null");
  auto until = std::chrono::steady_clock::now() + 5s;
  // The keys must wait until the marker can be read back; otherwise an older clipboard text would
  // pass for the program's copy.
  while (x("xclip -selection clipboard -o") != nocopy && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  x("xdotool key --clearmodifiers " + keys);
  // Under Wine the copy passes through its bridge to the X clipboard first.
  until = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    const std::string text = x("xclip -selection clipboard -o");
    if (text != nocopy) return text;
    if (std::chrono::steady_clock::now() > until) return "(nothing copied)";
    std::this_thread::sleep_for(20ms);
  }
}

logentries programsession::entriessince(const dbtest::generallog& mark, size_t atleast) const {
  const auto until = std::chrono::steady_clock::now() + 10s;
  // Running out of time is no failure here: the caller gets the shorter list and compares it.
  while (mark.entries(thread).size() < atleast && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  // Anything beyond the expected entries would come right behind them.
  settled();
  return mark.entries(thread);
}

void programsession::settled() const {
  static int count = 0;
  // Process id and counter make each marker distinct, so an earlier call's marker cannot end this
  // wait.
  const std::string marker = "fwtest marker " + std::to_string(::getpid()) + "." + std::to_string(++count);
  // Opened before the query is sent, so that the marker falls behind this point in the log.
  dbtest::generallog log(db->generallog());
  dbtest::adminquery("SELECT '" + marker + "'");
  const auto until = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    for (const dbtest::logentry& e : log.entries())
      if (e.argument.find(marker) != std::string::npos) return;
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "the marker statement did not reach the general log";
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
}

logentries programsession::exchange() const {
  // The index lookup is prepared, run and closed between the Prepare and the Execute of the
  // select.
  return {{thread, "Prepare", "select * from smalltable"},
          {thread, "Prepare", "show index from smalltable"},
          {thread, "Execute", "show index from smalltable"},
          {thread, "Close stmt", ""},
          {thread, "Execute", "select * from smalltable"},
          {thread, "Close stmt", ""}};
}

}  // namespace fwtest
