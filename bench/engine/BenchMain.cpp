// Runs the benchmarks and then prints each of ours as a fraction of its
// reference (a benchmark named "X/ours" against "X/box2d").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, t] : reporter.times) {
        auto at = name.find("/ours");
        if (at == std::string::npos) continue;
        std::string ref = name.substr(0, at) + "/box2d" + name.substr(at + 5);
        auto it = reporter.times.find(ref);
        if (it != reporter.times.end() && it->second > 0)
            std::printf("%s: ours takes %.3f of Box2D's time per step\n", name.substr(0, at).c_str(), t / it->second);
    }
    benchmark::Shutdown();
    return 0;
}
