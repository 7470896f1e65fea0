// The process's first steps come before any ordinary static initialisation of
// the program, so before anything of it can read a secret.
#include "rtl/processstart.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// An ordinary static initialiser, as any file of the program may have one.
const int dumpableatinitialisation = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);

TEST(processstart, the_process_is_not_dumpable_before_any_static_initialisation) {
  secureprocessstart();  // already done: changes nothing
  EXPECT_EQ(dumpableatinitialisation, 0);
  EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

TEST(processstart, a_write_to_a_pipe_without_reader_fails_instead_of_ending_the_process) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
}

}  // namespace
