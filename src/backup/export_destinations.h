#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <string>

// Destination chosen in the save dialog (its path, element by element) -> when it was chosen, on
// the monotonic clock. Locked for one map operation at a time.
struct PendingExportDestinations {
    std::mutex mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> chosen;
};
