/*
 * Declares a two-step path from an operation's name to its SQL: gate first, then render with the
 * accepted entry.
 */
#pragma once
// The operation gate and statement rendering: pure checks of a call against the registry.

#include <cstddef>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "sql_commands/registry.h"

namespace kestrow::sql_commands {

using IdentifierMap = std::map<std::string, std::string, std::less<>>;

// On success the pointer leads to the registry's own entry, which the caller must not free. On
// failure the text names the first check that failed.
std::expected<const RegisteredOperation*, std::string> gate_operation(std::string_view name,
                                                                      OperationKind requested,
                                                                      const IdentifierMap& identifiers,
                                                                      std::size_t param_count);

// Expects the entry, identifiers and parameter count that gate_operation accepted; it does not
// check the values again.
std::expected<std::string, std::string> render_operation_sql(const RegisteredOperation& entry,
                                                             const IdentifierMap& identifiers,
                                                             std::size_t param_count);

}  // namespace kestrow::sql_commands
