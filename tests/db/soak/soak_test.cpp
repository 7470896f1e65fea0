// A thousand presses on the main form built from its stored definition, with
// the real handler and the real components against the private server: each
// press must leave nothing behind, so memory stays where the first presses
// put it.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/main.hpp"
#include "app/main_mfm.hpp"
#include "db/sqlquery.hpp"
#include "gui/application.hpp"
#include "gui/memorywindowsystem.hpp"
#include "gui/widgets/button.hpp"
#include "gui/widgets/edit.hpp"
#include "support/dbtest.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

namespace {

long residentbytes() {
  long size = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident * ::sysconf(_SC_PAGESIZE);
}

size_t heapinuse() { return mallinfo2().uordblks; }

class soaktest : public dbtest::dbtest {
 protected:
  void SetUp() override {
    dbtest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    config = ::testing::TempDir() + "fenwright-soak-" + std::to_string(::getpid());
    std::filesystem::create_directories(config + "/fenwright");
    const std::string file = config + "/fenwright/connection.conf";
    std::ofstream(file) << "[connection]\nhost=localhost\npassword=" << server.password << "\n";
    ::chmod(file.c_str(), 0600);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("MYSQL_UNIX_PORT", server.socket.c_str(), 1);
    main_mfm_initialization();
    installmemorywindowsystem();
  }
  void TearDown() override {
    freeapplication();
    if (!config.empty()) std::filesystem::remove_all(config);
  }
  // A press as the button gives it: its onexecute, bound to btnexec by the
  // stored definition.
  void press() { mainfo->tbutton1->onexecute()(mainfo->tbutton1); }
  std::string config;
};

TEST_F(soaktest, a_thousand_presses_keep_memory_flat_after_the_first) {
  application()->createform(mainfo);
  ASSERT_NE(mainfo, nullptr);
  long rss10 = 0;
  size_t heap10 = 0;
  for (int i = 1; i <= 1000; ++i) {
    press();
    ASSERT_EQ(mainfo->tedit1->text(), u"active false") << "press " << i;
    ASSERT_FALSE(mainfo->q1->active()) << "press " << i;
    if (i == 10) {
      rss10 = residentbytes();
      heap10 = heapinuse();
    }
  }
  const long rss1000 = residentbytes();
  const size_t heap1000 = heapinuse();
  RecordProperty("rss_after_10", std::to_string(rss10));
  RecordProperty("rss_after_1000", std::to_string(rss1000));
  RecordProperty("heap_after_10", std::to_string(heap10));
  RecordProperty("heap_after_1000", std::to_string(heap1000));
  if constexpr (sanitized) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's quarantine holds freed blocks back, so resident memory
    // says nothing here; a block that no pointer reaches is a leak.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
  } else {
    // Over 990 presses a leak of a few bytes each would pass 4 KiB; what the
    // first presses still add (a container reaching its size) stays below it.
    EXPECT_LE(heap1000, heap10 + 4096) << "heap in use grew from " << heap10 << " to " << heap1000;
    EXPECT_LE(rss1000, rss10 + 256 * 1024) << "resident memory grew from " << rss10 << " to " << rss1000;
  }
}

}  // namespace
