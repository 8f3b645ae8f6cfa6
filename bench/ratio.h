#pragma once
// The main of a benchmark program that, after the usual report, prints each figure of work
// against its baseline in the same run: the pair in words, the ratio of their real times per
// iteration (of the medians when the run has repetitions), and the two benchmarks with the
// spread of each.
//
//   int main(int argc, char** argv) {
//     return bench::run(argc, argv, {{"load vs DOM parse", "BM_Load", "BM_DomParse"}});
//   }

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
  std::string pair;  // what is set against what, for a reader: "load vs DOM parse"
  std::string work;  // the benchmark's name, its arguments included ("DecodeMixed/0")
  std::string baseline;
  // time: work / baseline, "x the time"; rate: baseline / work, "x its rate" (bytes/s).
  enum Kind { time, rate } kind = time;
};

namespace detail {

struct Figure {
  double time = 0;  // real time per iteration, in the run's unit converted to ns
  double cv = -1;   // coefficient of variation over the repetitions, if any
  int runs = 0;
  bool failed = false;
};

inline double to_ns(double t, benchmark::TimeUnit u) {
  switch (u) {
    case benchmark::kNanosecond:
      return t;
    case benchmark::kMicrosecond:
      return t * 1e3;
    case benchmark::kMillisecond:
      return t * 1e6;
    case benchmark::kSecond:
      return t * 1e9;
  }
  return t;
}

// Passes everything to the default display reporter and keeps each benchmark's figure.
class Collector : public benchmark::BenchmarkReporter {
 public:
  Collector() : display_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& r : runs) {
      Figure& f = figures_[r.run_name.str()];
      if (r.error_occurred) f.failed = true;
      const double t = to_ns(r.GetAdjustedRealTime(), r.time_unit);
      if (r.run_type == Run::RT_Iteration) {
        ++f.runs;
        if (!have_median_[r.run_name.str()]) f.time = t;  // the last run, until a median comes
      } else if (r.aggregate_name == "median") {
        f.time = t;
        have_median_[r.run_name.str()] = true;
        f.runs = static_cast<int>(r.repetitions);
      } else if (r.aggregate_name == "cv") {
        f.cv = r.real_accumulated_time;  // a fraction
      }
    }
  }
  void Finalize() override { display_->Finalize(); }

  const Figure* find(const std::string& name) const {
    auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::map<std::string, Figure> figures_;
  std::map<std::string, bool> have_median_;
};

inline std::string spread(const Figure& f) {
  char buf[64];
  if (f.cv >= 0)
    std::snprintf(buf, sizeof buf, "median of %d, cv %.1f%%", f.runs, 100 * f.cv);
  else
    std::snprintf(buf, sizeof buf, "one run");
  return buf;
}

}  // namespace detail

inline int run(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  detail::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  bool header = false;
  for (const Ratio& r : ratios) {
    const detail::Figure* w = collector.find(r.work);
    const detail::Figure* b = collector.find(r.baseline);
    if (!w || !b || w->failed || b->failed || w->time <= 0 || b->time <= 0) continue;
    if (!header) {
      std::printf("\nAgainst the baselines of this run (real time per iteration):\n");
      header = true;
    }
    const bool rate = r.kind == Ratio::rate;
    std::printf("  %s: %.3fx %s\n    %s (%s) against %s (%s)\n", r.pair.c_str(),
                rate ? b->time / w->time : w->time / b->time, rate ? "its rate" : "the time",
                r.work.c_str(), detail::spread(*w).c_str(), r.baseline.c_str(),
                detail::spread(*b).c_str());
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
