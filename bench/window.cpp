// The player in a window, on a display of its own (Xvfb) and SDL's silent
// "dummy" audio driver (the mixer and the synthesizer run as with a sound
// card), against references measured in the same run:
//   (a) the real time from exec to the first page shown, over the same time
//       of the minimal SDL program bench/reference/sdlwindow.cpp (goal: at
//       most 2x); both write a file just before they present;
//   (b) the processor time of a 2-second run of the demo's title screen in
//       the window over that of the same run headless with the same music
//       rendered (--audio-out) (goal: at most 1.5x). What opening a window
//       costs any program (the processor time of the minimal SDL program)
//       is taken off the windowed run for the goal; the ratio with it is
//       printed too. The minimal program opens its window both ways the
//       player may: with SDL's first renderer (OpenGL, on Xvfb Mesa's
//       software rasteriser, whose start alone costs most of it) and with
//       SDL's software renderer on a plain framebuffer (what the player takes
//       when OpenGL would be drawn in software); the cheaper is taken off,
//       so that the goal's figure never flatters the player.
// Each figure is the median of several rounds; the rounds alternate the
// programs so that both see the same load of the machine.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace fs = std::filesystem;

namespace {

constexpr int ROUNDS = 9;
constexpr int CPUROUNDS = 5;
constexpr double FIRSTPAGEGOAL = 2.0, IDLECPUGOAL = 1.5;
constexpr int IDLEMS = 2000;

std::string builddir() { return VELTAMOR_BUILD_DIR; }

// Seconds from starting args to the appearance of file; -1 when the program
// ends without making it or fails. The output of every run is kept.
double secondstofile(const std::vector<std::string>& args, const std::string& dir, const std::string& file) {
  std::remove(file.c_str());
  const double t0 = nowseconds();
  pid_t pid = startprocess(args, dir, true);
  const double seen = secondsuntilfile(pid, file, t0);
  if (pid > 0 && finishprocess(pid) != 0) return -1;
  return seen;
}

// Runs args to its end: its exit code, and its processor time in cpu.
int cpurun(const std::vector<std::string>& args, const std::string& dir, double& cpu) {
  return finishprocess(startprocess(args, dir, true), &cpu);
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// An X server of the bench's own on a free display; stopped at the end.
struct Xserver {
  pid_t pid = -1;
  std::string display;
  bool startserver() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    ssize_t n = 0, got;
    while (n < ssize_t(sizeof buffer) - 1 && (got = read(fds[0], buffer + n, sizeof buffer - 1 - size_t(n))) > 0) {
      n += got;
      if (buffer[n - 1] == '\n') break;
    }
    close(fds[0]);
    if (n <= 0) return false;
    display = ":" + std::string(buffer, size_t(n - 1));
    return true;
  }
  ~Xserver() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
  }
};

}  // namespace

int main() {
  const std::string player = builddir() + "/veltamor", reference = builddir() + "/bench/sdlwindow",
                    demo = builddir() + "/demo.rpg";
  for (const std::string& p : {player, reference})
    if (access(p.c_str(), X_OK) != 0) {
      std::printf("%s is not built\n", p.c_str());
      return 1;
    }
  char name[] = "/tmp/veltamor-bench-window-XXXXXX";
  if (!mkdtemp(name)) {
    std::printf("cannot make a scratch folder\n");
    return 1;
  }
  const std::string dir = std::string(name) + "/";
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};
  Xserver x;
  if (!x.startserver()) {
    std::printf("cannot start Xvfb (the xvfb package): no display to measure in  MISSED\n");
    return 1;
  }
  setenv("DISPLAY", x.display.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("TMPDIR", dir.substr(0, dir.size() - 1).c_str(), 1);
  // The player's settings file and pictures folder go to the scratch folder.
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);

  const std::string shot = dir + "first.bmp", refshot = dir + "reference.bmp";
  std::vector<double> playerms, referencems;
  for (int r = 0; r < ROUNDS; r++) {
    const double a = secondstofile({reference, refshot}, dir, refshot);
    const double b = secondstofile({player, "--shot", "0:" + shot, "--run-for", "300", demo}, dir, shot);
    if (a < 0 || b < 0) {
      std::printf("the %s did not show its first page; its output:\n", a < 0 ? "reference" : "player");
      std::fflush(stdout);
      if (std::system(("cat " + dir + "output.txt").c_str()) != 0) return 1;
      return 1;
    }
    referencems.push_back(a * 1000);
    playerms.push_back(b * 1000);
  }
  const double p = median(playerms), q = median(referencems);
  std::printf("In a window (Xvfb %s, SDL audio \"dummy\"), median of %d rounds:\n", x.display.c_str(), ROUNDS);
  std::printf("  %-44s %8.1f ms\n", "first page of the demo, from exec", p);
  std::printf("  %-44s %8.1f ms\n", "a minimal SDL program's first window page", q);
  std::printf("  %-44s %8.2fx (goal at most %.1f)%s\n", "ratio", p / q, FIRSTPAGEGOAL,
              p / q <= FIRSTPAGEGOAL ? "" : "  MISSED");

  std::vector<double> windowed, headless, opening, softopening;
  const std::string heard = dir + "heard.wav";
  for (int r = 0; r < CPUROUNDS; r++) {
    double w = 0, h = 0, o = 0, so = 0;
    const int a = cpurun({player, "--run-for", std::to_string(IDLEMS), demo}, dir, w);
    const int b = cpurun({player, "--headless", "--audio-out", heard, "--run-for", std::to_string(IDLEMS), demo}, dir, h);
    const int c = cpurun({reference, refshot}, dir, o);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    const int d = cpurun({reference, refshot}, dir, so);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    if (a != 0 || b != 0 || c != 0 || d != 0) {
      std::printf("the %s run failed\n", a != 0 ? "windowed" : b != 0 ? "headless" : "reference");
      return 1;
    }
    windowed.push_back(w * 1000);
    headless.push_back(h * 1000);
    opening.push_back(o * 1000);
    softopening.push_back(so * 1000);
  }
  const double w = median(windowed), h = median(headless), og = median(opening), os = median(softopening);
  const double o = std::min(og, os);
  std::printf("\nProcessor time of %d ms of the demo's title screen, median of %d rounds:\n", IDLEMS, CPUROUNDS);
  std::printf("  %-44s %8.1f ms\n", "in the window, music playing", w);
  std::printf("  %-44s %8.1f ms\n", "headless, the same music rendered", h);
  std::printf("  %-44s %8.1f ms\n", "the minimal SDL program, SDL's first renderer", og);
  std::printf("  %-44s %8.1f ms\n", "the same, SDL's software renderer", os);
  std::printf("  %-44s %8.2fx\n", "ratio", w / h);
  std::printf("  %-44s %8.2fx (goal at most %.1f)%s\n", "ratio, opening a window taken off", (w - o) / h,
              IDLECPUGOAL, (w - o) / h <= IDLECPUGOAL ? "" : "  MISSED");
  return 0;
}
