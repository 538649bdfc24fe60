// Runs the benchmarks and then prints each of ours as a fraction of its
// reference (a benchmark named "X/ours" against "X/box2d"). With
// --benchmark_repetitions the fraction is taken of the two medians, so one
// noisy repetition does not decide it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.run_name.str()].push_back(r.GetAdjustedRealTime());
    }
    // The median of a benchmark's repetitions (the mean of the middle two
    // when their count is even).
    double Median(std::vector<double> t) const {
        std::sort(t.begin(), t.end());
        size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, t] : reporter.times) {
        auto at = name.find("/ours");
        if (at == std::string::npos || t.empty()) continue;
        std::string ref = name.substr(0, at) + "/box2d" + name.substr(at + 5);
        auto it = reporter.times.find(ref);
        if (it == reporter.times.end() || it->second.empty()) continue;
        double theirs = reporter.Median(it->second);
        if (theirs > 0)
            std::printf("%s: ours takes %.3f of Box2D's time per step (medians of %zu and %zu runs)\n",
                        name.substr(0, at).c_str(), reporter.Median(t) / theirs, t.size(), it->second.size());
    }
    benchmark::Shutdown();
    return 0;
}
