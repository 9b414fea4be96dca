#include "database/pool_map.h"

struct DatabasePools {};

namespace kestrow::database {

std::shared_ptr<DatabasePools> create_database_pools() { return std::make_shared<DatabasePools>(); }

}  // namespace kestrow::database
