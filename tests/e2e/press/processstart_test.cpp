// The program's first steps, seen from outside. Started with its standard
// descriptors closed, it fills them, so that a library's warning to standard
// error lands nowhere and harms nothing. Holding the password, it writes no
// core file and lets no process of its own user trace it.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <thread>

#include "e2e/press/programfixture.hpp"
#include "support/need.hpp"

namespace {

using namespace std::chrono_literals;

class processstarttest : public fwtest::programfixture {};

TEST_F(processstarttest, with_standard_descriptors_closed_a_write_to_descriptor_2_harms_nothing) {
  const std::string probefile = workdir + "/probe.txt";
  start([&probefile] {
    ::setenv("LD_PRELOAD", STDERRPROBE, 1);
    ::setenv("FENWRIGHT_PROBE_FILE", probefile.c_str(), 1);
    // The sanitizers' run-time wants to come first; the probe needs none.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
    ::close(0);
    ::close(1);
    ::close(2);
  });
  ASSERT_EQ(::kill(program->pid(), SIGUSR1), 0);
  std::string probed;
  for (int i = 0; i < 200 && probed.find("written") == std::string::npos; ++i) {
    std::this_thread::sleep_for(25ms);
    probed = fwtest::readfile(probefile);
  }
  EXPECT_EQ(probed, "0 /dev/null\n1 /dev/null\n2 /dev/null\nwritten\n");

  press();
  EXPECT_EQ(edittext(), "active false");
  dbtest::generallog end(db->generallog());
  closemainwindow();
  EXPECT_EQ(program->waitexit(), 0);
  EXPECT_EQ(end.waitfor(thread, "Quit"),
            (fwtest::logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
}

// Gives up the right to trace processes of other users (which an ordinary
// user has not), for this process and what it runs; a tracer must hold every
// right its tracee holds, so the program and the control process give it up
// as well.
void giveuptracingright() {
  ::prctl(PR_CAPBSET_DROP, CAP_SYS_PTRACE, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2]{};
  if (::syscall(SYS_capget, &header, caps) != 0) return;
  for (auto* set : {&caps[0].effective, &caps[0].permitted, &caps[0].inheritable})
    *set &= ~(1u << CAP_SYS_PTRACE);
  ::syscall(SYS_capset, &header, caps);
}

// Tries to trace pid from another process of this user; 0 or the errno.
int traceattempt(pid_t pid) {
  const pid_t tracer = ::fork();
  if (tracer == 0) {
    giveuptracingright();
    // Seizing stops nothing; the tracer's end lets go again.
    ::_exit(::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0 ? 0 : errno);
  }
  int status = 0;
  ::waitpid(tracer, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a process of this user, started alike but not made non-dumpable,
// leaves a core file in dir when it quits with SIGQUIT.
bool coresarewritten(const std::string& dir) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &unlimited);
    if (::chdir(dir.c_str()) != 0) ::_exit(1);
    ::raise(SIGQUIT);
    ::_exit(2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WCOREDUMP(status);
}

TEST_F(processstarttest, no_core_file_is_written_and_no_process_of_its_user_may_trace_it) {
  const std::string cwd = workdir + "/cwd";
  std::filesystem::create_directory(cwd);
  start([&cwd] {
    giveuptracingright();
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &unlimited);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
  });

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t plain = ::fork();
  if (plain == 0) {
    giveuptracingright();
    ::close(ready[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char eof;
  ASSERT_EQ(::read(ready[0], &eof, 1), 0);
  ::close(ready[0]);
  EXPECT_EQ(traceattempt(plain), 0) << "a process that allows it can be traced";
  ::kill(plain, SIGKILL);
  ::waitpid(plain, nullptr, 0);
  EXPECT_EQ(traceattempt(program->pid()), EPERM);

  ASSERT_EQ(::kill(program->pid(), SIGQUIT), 0);
  EXPECT_EQ(program->waitexit(), 128 + SIGQUIT);
  EXPECT_FALSE(program->coredumped());
  for (const auto& entry : std::filesystem::directory_iterator(cwd)) {
    ADD_FAILURE() << "found " << entry.path();
    EXPECT_EQ(fwtest::readfile(entry.path()).find(db->password()), std::string::npos);
  }
  const std::string control = workdir + "/control";
  std::filesystem::create_directory(control);
  FWTEST_NEED(coresarewritten(control), "core files: this system writes none, so their absence proves nothing");
}

}  // namespace
