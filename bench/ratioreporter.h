// A console reporter that also keeps each benchmark's time per iteration,
// so that a benchmark program can print ratios between them.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct RatioReporter : benchmark::ConsoleReporter {
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  // Time of a over time of b; 0 when either is missing.
  double ratio(const std::string& a, const std::string& b) const {
    auto ia = seconds.find(a), ib = seconds.find(b);
    if (ia == seconds.end() || ib == seconds.end() || ib->second <= 0) return 0;
    return ia->second / ib->second;
  }
};
