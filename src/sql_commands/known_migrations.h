#pragma once
// The names of the built-in migrations in run order, generated from operations/migrations/order.txt.

#include <span>
#include <string_view>

namespace kestrow::sql_commands {

extern const std::span<const std::string_view> KNOWN_MIGRATION_NAMES;

}  // namespace kestrow::sql_commands
