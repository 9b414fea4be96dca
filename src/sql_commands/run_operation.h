#pragma once
// db_select and db_execute: gate, render, look up the pool, bind, run on one pooled connection.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sql_commands/gate.h"

struct DatabasePools;

namespace kestrow::sql_commands {

struct OperationCall {
    std::string_view db;
    std::string_view operation;
    const nlohmann::json& params;       // a JSON list
    const nlohmann::json& identifiers;  // a JSON object of texts; null counts as empty
};

// The rows as the text of a JSON list of objects.
std::expected<std::string, std::string> run_select(DatabasePools& pools, const OperationCall& call);

// The connection's change count once the statement has run.
std::expected<std::int64_t, std::string> run_execute(DatabasePools& pools, const OperationCall& call);

IdentifierMap identifier_map(const nlohmann::json& identifiers);

}  // namespace kestrow::sql_commands
