#pragma once
// Every benchmark ends by writing its goals to $KESTROW_BENCH_RESULTS/<benchmark>.json, so that
// `make bench` can close with one table (bench/summary.py). The ratio and whether a goal holds are
// decided here, from numbers measured in the same run.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::bench {

struct Goal {
    std::string goal;
    double measured = 0;
    std::optional<double> baseline;  // none when the goal is absolute
    std::string unit;
    std::string target;
    bool holds = false;
};

// A goal of the form "at most `limit` times the baseline".
inline Goal ratio_goal(std::string goal, double measured, double baseline, std::string unit, double limit,
                       std::string baseline_name) {
    char target[160];
    std::snprintf(target, sizeof target, "at most %.1fx %s", limit, baseline_name.c_str());
    return {std::move(goal), measured, baseline, std::move(unit), target, measured <= limit * baseline};
}

// A goal of the form "under `limit`" with no baseline.
inline Goal absolute_goal(std::string goal, double measured, std::string unit, double limit) {
    char target[80];
    std::snprintf(target, sizeof target, "under %g %s", limit, unit.c_str());
    return {std::move(goal), measured, std::nullopt, std::move(unit), target, measured < limit};
}

// False (with a message on standard error) when the file cannot be written.
inline bool write_goals(const std::string& benchmark, const std::vector<Goal>& goals) {
    const char* folder = std::getenv("KESTROW_BENCH_RESULTS");
    std::filesystem::path dir = folder != nullptr && *folder != '\0' ? folder : "build/bench-results";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& g : goals) {
        list.push_back({{"goal", g.goal},
                        {"measured", g.measured},
                        {"baseline", g.baseline ? nlohmann::json(*g.baseline) : nlohmann::json(nullptr)},
                        {"unit", g.unit},
                        {"target", g.target},
                        {"holds", g.holds}});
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
