#pragma once
#include <map>
#include <mutex>
#include <string>

// Action -> its current one-time token. Locked for one map operation at a time.
struct ConfirmationState {
    std::mutex mutex;
    std::map<std::string, std::string> tokens;
};
