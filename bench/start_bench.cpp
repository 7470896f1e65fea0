// The start-up of the real program against a floor program of its own
// (start_floor) that does only what the start must do:
//
// - the start: from the exec to the moment the client library sends
//   "START TRANSACTION " (seen by the preloaded startmark library), in wall
//   time and in the process's CPU time at that moment;
// - the failed start: a refused login, from the exec to the exit with code
//   217, standard error open (to a file) and holding the report; wall time,
//   and the CPU time of the whole process.
//
// The floor's and the program's runs alternate; every figure is the median.
// Needs an X display and the private server: run it through
// bench/start_bench.sh, which starts both.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/figures.hpp"

extern char** environ;

namespace {

constexpr int runs = 11;
constexpr int markfd = 3;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "start_bench: %s\n", what.c_str());
  std::exit(2);
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A settings folder for XDG_CONFIG_HOME with the given password.
std::string settingsfolder(const std::string& root, const std::string& name,
                           const std::string& password) {
  const std::string dir = root + "/" + name;
  std::filesystem::create_directories(dir + "/fenwright");
  const std::string file = dir + "/fenwright/connection.conf";
  {
    std::ofstream out(file);
    out << "[connection]\nhost=localhost\npassword=" << password << "\n";
  }
  if (chmod(file.c_str(), 0600) != 0) fail("cannot protect " + file);
  return dir;
}

struct runfigures {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds
};

class child {
 public:
  // Starts program with the environment's XDG_CONFIG_HOME set to config,
  // the startmark library preloaded, its mark written to a pipe, and
  // standard error to errfile.
  child(const std::string& program, const std::string& config, const std::string& marklibrary,
        const std::string& errfile) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) fail("pipe failed");
    fmark = p[0];
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 ||
          v.rfind("FENWRIGHT_TEST_DB_PASSWORD=", 0) == 0)
        continue;
      vars.push_back(v);
    }
    vars.push_back("XDG_CONFIG_HOME=" + config);
    vars.push_back("LD_PRELOAD=" + marklibrary);
    vars.push_back("FENWRIGHT_STARTMARK_FD=" + std::to_string(markfd));
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, p[1], markfd);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    fstart = bench::wallnow();
    const int r = posix_spawn(&fpid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(p[1]);
    if (r != 0) fail("cannot start " + program + ": " + std::strerror(r));
  }
  ~child() {
    if (fpid > 0) {
      kill(fpid, SIGKILL);
      waitpid(fpid, nullptr, 0);
    }
    close(fmark);
  }

  // The mark of "START TRANSACTION ", as seconds since the exec.
  runfigures waitformark() {
    pollfd p{fmark, POLLIN, 0};
    std::string text;
    while (text.find('\n') == std::string::npos) {
      if (poll(&p, 1, 30000) <= 0) fail("no \"START TRANSACTION \" within 30 seconds");
      char buf[128];
      const ssize_t n = read(fmark, buf, sizeof buf);
      if (n <= 0) fail("the program ended before it started its transaction");
      text.append(buf, size_t(n));
    }
    long long wall = 0, cpu = 0;
    if (std::sscanf(text.c_str(), "%lld %lld", &wall, &cpu) != 2) fail("a garbled mark");
    return {double(wall) * 1e-9 - fstart, double(cpu) * 1e-9};
  }

  // Ends the program as the operating system's stop request does.
  int stop() {
    kill(fpid, SIGTERM);
    return reap(nullptr);
  }

  // Waits for the program to end by itself; its run from the exec.
  int waitexit(runfigures& figures) {
    rusage usage{};
    const int status = reap(&usage);
    figures.wall = bench::wallnow() - fstart;
    figures.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return status;
  }

 private:
  int reap(rusage* usage) {
    int status = 0;
    while (wait4(fpid, &status, 0, usage) < 0)
      if (errno != EINTR) fail("wait failed");
    fpid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t fpid = -1;
  int fmark = -1;
  double fstart = 0;
};

struct program {
  const char* label;
  std::string path;
};

struct paths {
  std::string marklibrary, goodconfig, badconfig, errfile;
};

runfigures start(const program& p, const paths& where) {
  child c(p.path, where.goodconfig, where.marklibrary, where.errfile);
  const runfigures f = c.waitformark();
  const int status = c.stop();
  if (status != 0)
    fail(std::string(p.label) + " ended with " + std::to_string(status) +
         " after a stop request:\n" + readfile(where.errfile));
  return f;
}

runfigures failedstart(const program& p, const paths& where) {
  child c(p.path, where.badconfig, where.marklibrary, where.errfile);
  runfigures f;
  const int status = c.waitexit(f);
  const std::string report = readfile(where.errfile);
  if (status != 217) fail(std::string(p.label) + " ended with " + std::to_string(status) +
                          " after a refused login:\n" + report);
  if (report.rfind("An unhandled exception occurred at $", 0) != 0)
    fail(std::string(p.label) + " wrote no report to standard error:\n" + report);
  return f;
}

struct series {
  std::vector<double> wall, cpu;
  void add(const runfigures& f) {
    wall.push_back(f.wall);
    cpu.push_back(f.cpu);
  }
};

struct comparison {
  const char* name;
  series floor, system;
};

template <class Run>
comparison compare(const char* name, const program& floorprogram, const program& realprogram,
                   Run run) {
  comparison c{name, {}, {}};
  // A run of each first: the libraries and fonts are in the page cache then.
  run(floorprogram);
  run(realprogram);
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      c.floor.add(run(floorprogram));
      c.system.add(run(realprogram));
    } else {
      c.system.add(run(realprogram));
      c.floor.add(run(floorprogram));
    }
  }
  return c;
}

void printrow(const comparison& c) {
  const double fw = bench::median(c.floor.wall) * 1e3, sw = bench::median(c.system.wall) * 1e3;
  const double fc = bench::median(c.floor.cpu) * 1e3, sc = bench::median(c.system.cpu) * 1e3;
  std::printf("%-14s %5d | %10.3f %10.3f %6.3f | %10.3f %10.3f %6.3f\n", c.name, runs, fw, sw,
              sw / fw, fc, sc, sc / fc);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: start_bench PROGRAM FLOOR STARTMARK-LIBRARY");
  if (bench::env("DISPLAY").empty()) fail("needs an X display: run bench/start_bench.sh");
  if (bench::env("FENWRIGHT_TEST_DB_PASSWORD").empty())
    fail("needs the private server: run bench/start_bench.sh");
  const program realprogram{"fenwright", argv[1]};
  const program floorprogram{"the floor", argv[2]};

  const std::string tmp = bench::env("TMPDIR");
  std::string pattern = (tmp.empty() ? "/tmp" : tmp) + "/fenwright-start-bench.XXXXXX";
  if (!mkdtemp(pattern.data())) fail("mkdtemp failed");
  const std::string scratch = pattern;
  paths where;
  where.marklibrary = argv[3];
  where.goodconfig = settingsfolder(scratch, "good", bench::env("FENWRIGHT_TEST_DB_PASSWORD"));
  where.badconfig = settingsfolder(scratch, "refused", "not-the-password");
  where.errfile = scratch + "/stderr.txt";

  const comparison started = compare("start", floorprogram, realprogram,
                                     [&](const program& p) { return start(p, where); });
  const comparison refused = compare("failed start", floorprogram, realprogram,
                                     [&](const program& p) { return failedstart(p, where); });
  std::filesystem::remove_all(scratch);

  std::printf("\nStart-up against the floor (medians; ratio = fenwright / floor)\n");
  std::printf("%20s | %-28s | %s\n", "", "wall ms", "cpu ms");
  std::printf("%-14s %5s | %10s %10s %6s | %10s %10s %6s\n", "", "runs", "floor", "fenwright",
              "ratio", "floor", "fenwright", "ratio");
  printrow(started);
  printrow(refused);

  std::printf("\nTargets\n");
  bench::targets t;
  for (const auto& [c, limit] : {std::pair{&started, 1.10}, std::pair{&refused, 1.25}}) {
    t.check(std::string("wall time, fenwright / floor, ") + c->name,
            bench::median(c->system.wall) / bench::median(c->floor.wall), limit);
    t.check(std::string("cpu time, fenwright / floor, ") + c->name,
            bench::median(c->system.cpu) / bench::median(c->floor.cpu), limit);
  }
  return t.exitstatus();
}
