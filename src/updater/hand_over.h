#pragma once
// A plain start of an older program hands over to a newer installed update.

#include <string_view>

namespace kestrow::updater {

// Replaces the process with the current installed version's program when that is newer than
// `running_version`; returns (having said why on standard error) only when it could not.
void hand_over_to_installed_update(std::string_view running_version);

}  // namespace kestrow::updater
