#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <string>

// Destination path chosen in the save dialog -> when it was chosen. Locked for one map operation at a time.
struct PendingExportDestinations {
    std::mutex mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> chosen;
};
