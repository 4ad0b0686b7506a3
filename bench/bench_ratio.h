// What the benchmarks that print a ratio table share: their runs made
// interleaved and repeated unless the command line says otherwise, and a
// console reporter that keeps the mean time of every benchmark.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Hands args (argv as a vector, program name first) to the library with
// interleaved, repeated runs in front; false on an argument it does not know.
inline bool BenchInitialize(std::vector<char*>& args) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char reps[] = "--benchmark_repetitions=3";
    static char only[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, reps, only});
    int n = (int)args.size();
    benchmark::Initialize(&n, args.data());
    return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

// Console output as usual; the mean time of every benchmark kept for the
// ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0 &&
                (r.run_type != Run::RT_Aggregate || r.aggregate_name == "mean"))
                times[r.run_name.str()] = r.GetAdjustedRealTime();
    }
    // A benchmark's mean time (its one run's when not repeated); 0 when it
    // did not run.
    double Time(const std::string& name) const {
        auto it = times.find(name + "_mean");
        if (it == times.end()) it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    }
};
