#pragma once
#include <memory>

// The host's map from connection target to connection pool (defined by the database module).
struct DatabasePools;

namespace kestrow::database {

std::shared_ptr<DatabasePools> create_database_pools();

}  // namespace kestrow::database
