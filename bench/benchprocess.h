// Running a built program from a benchmark: a child process working in a
// scratch folder, with its temporary files and its output there, the
// processor time it took, and the real time until a file it writes appears.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

inline double nowseconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Starts args (args[0] the program) in folder dir (ending in "/"), which is
// also its TMPDIR; its output goes to dir + "output.txt", added to the end
// with append, else replacing the last run's. The process id, or -1.
inline pid_t startprocess(const std::vector<std::string>& args, const std::string& dir, bool append) {
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string tmp = dir.substr(0, dir.size() - 1);
  const std::string out = dir + "output.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TMPDIR", tmp.c_str(), 1);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for pid: its exit code (or 128 + signal), -1 when it cannot. cpu
// gets its processor time (user and system, all threads), which other work
// on the machine disturbs far less than the time on the clock.
inline int finishprocess(pid_t pid, double* cpu = nullptr) {
  int status = 0;
  struct rusage use {};
  if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return -1;
  if (cpu)
    *cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Watches the running pid until file appears: the seconds from t0 to then.
// When the process ends first, -1, and pid is set to -1 (it has been
// waited for).
inline double secondsuntilfile(pid_t& pid, const std::string& file, double t0) {
  struct stat st;
  while (pid > 0) {
    if (stat(file.c_str(), &st) == 0) return nowseconds() - t0;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    else usleep(50);
  }
  return -1;
}
