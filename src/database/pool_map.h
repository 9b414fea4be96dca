#pragma once
// The host's map from connection target to connection pool, and the commands that change it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "database/connection_pool.h"

struct DatabasePools;

namespace kestrow::database {

std::shared_ptr<DatabasePools> create_database_pools();
// Pools opened through this map use these settings (tests shorten the waits).
std::shared_ptr<DatabasePools> create_database_pools(PoolSettings settings);

// Opens a pool for the target inside the configuration folder and registers it under the target
// text exactly as given. Answers the target, or the failure text.
std::expected<std::string, std::string> load_database(
    DatabasePools& pools, const std::expected<std::filesystem::path, std::string>& config_folder,
    std::string_view target);

// Removes the target's pool and closes it, waiting for connections in use. Unknown targets are no error.
void db_close(DatabasePools& pools, std::string_view target);

// Requests waiting for the map itself (lookups, loads and closes); for diagnostics and tests.
std::uint64_t waiting_for_map(DatabasePools& pools);

// A copy of the registered pool handle, or "database not loaded: " and the quoted target.
std::expected<std::shared_ptr<ConnectionPool>, std::string> lookup_pool(DatabasePools& pools,
                                                                        std::string_view target);

}  // namespace kestrow::database
