#pragma once
// Every benchmark ends by writing its goals to $KESTROW_BENCH_RESULTS/<benchmark>.json, so that
// `make bench` can close with one table (bench/summary.py). A goal carries every run as measured;
// the summary alone turns the runs into min/median/max and decides whether the goal holds, so a
// benchmark written in another language only has to write the same rows.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::bench {

// One run: the measured value and, for a ratio goal, the baseline measured beside it.
struct Run {
    double measured = 0;
    std::optional<double> baseline;
};

struct Goal {
    std::string goal;
    std::string unit;
    // "ratio": measured / baseline at most `limit`; "absolute": measured under `limit`.
    std::string kind;
    double limit = 0;
    std::string baseline_name;  // what the baseline is, for ratio goals
    std::vector<Run> runs;
};

inline Goal ratio_goal(std::string goal, std::vector<Run> runs, std::string unit, double limit,
                       std::string baseline_name) {
    return {std::move(goal), std::move(unit), "ratio", limit, std::move(baseline_name), std::move(runs)};
}

inline Goal absolute_goal(std::string goal, const std::vector<double>& measured, std::string unit,
                          double limit) {
    Goal g{std::move(goal), std::move(unit), "absolute", limit, "", {}};
    for (double m : measured) g.runs.push_back({m, std::nullopt});
    return g;
}

// A goal measured once: kept so every benchmark writes rows, but one run is too few for the goal
// to hold (the summary says so).
inline Goal ratio_goal(std::string goal, double measured, double baseline, std::string unit, double limit,
                       std::string baseline_name) {
    return ratio_goal(std::move(goal), {{measured, baseline}}, std::move(unit), limit,
                      std::move(baseline_name));
}
inline Goal absolute_goal(std::string goal, double measured, std::string unit, double limit) {
    return absolute_goal(std::move(goal), std::vector<double>{measured}, std::move(unit), limit);
}

// False (with a message on standard error) when the file cannot be written.
inline bool write_goals(const std::string& benchmark, const std::vector<Goal>& goals) {
    const char* folder = std::getenv("KESTROW_BENCH_RESULTS");
    std::filesystem::path dir = folder != nullptr && *folder != '\0' ? folder : "build/bench-results";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& g : goals) {
        nlohmann::json runs = nlohmann::json::array();
        for (const auto& r : g.runs) {
            nlohmann::json run = {{"measured", r.measured}};
            if (r.baseline) run["baseline"] = *r.baseline;
            runs.push_back(run);
        }
        nlohmann::json row = {
            {"goal", g.goal}, {"unit", g.unit}, {"kind", g.kind}, {"limit", g.limit}, {"runs", runs}};
        if (g.kind == "ratio") row["baseline_name"] = g.baseline_name;
        list.push_back(row);
    }
    std::ofstream out(dir / (benchmark + ".json"));
    out << nlohmann::json{{"goals", list}}.dump(2) << "\n";
    if (!out) {
        std::fprintf(stderr, "cannot write the results of %s to %s\n", benchmark.c_str(), dir.c_str());
        return false;
    }
    return true;
}

}  // namespace kestrow::bench
