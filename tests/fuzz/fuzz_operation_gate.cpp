// A db_select or db_execute call as page script may send it: the operation gate and the rendering,
// then the binding of its parameters and the conversion of a row back to JSON.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/json_reader.h"
#include "sql_commands/binding.h"
#include "sql_commands/gate.h"
#include "sql_commands/run_operation.h"

namespace {

sqlite3* memory_database() {
    static sqlite3* db = [] {
        sqlite3* raw = nullptr;
        sqlite3_open(":memory:", &raw);
        return raw;
    }();
    return db;
}

// Binds up to eight parameters into "SELECT ?1 AS a, ..." and writes the row as JSON.
void bind_and_convert(const nlohmann::json& params) {
    std::string sql = "SELECT ";
    std::size_t count = params.size() < 8 ? params.size() : 8;
    for (std::size_t i = 0; i < count; ++i) {
        sql += (i ? ", ?" : "?") + std::to_string(i + 1) + " AS c" + std::to_string(i % 3);
    }
    if (count == 0) sql += "1 AS c0";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(memory_database(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        __builtin_trap();
    for (std::size_t i = 0; i < count; ++i) {
        kestrow::sql_commands::bind_json_param(statement, static_cast<int>(i + 1), params[i]);
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
        kestrow::sql_commands::RowWriter writer(statement);
        std::string out;
        writer.append_row(out);
        if (!nlohmann::json::accept(out)) __builtin_trap();
    }
    sqlite3_finalize(statement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = kestrow::read_json_tracking_duplicates(text);
    if (!read || !read->value.is_object()) return 0;
    const nlohmann::json& call = read->value;
    if (!call.contains("operation") || !call["operation"].is_string()) return 0;
    std::string name = call["operation"].get<std::string>();
    nlohmann::json params =
        call.contains("params") && call["params"].is_array() ? call["params"] : nlohmann::json::array();
    auto identifiers = kestrow::sql_commands::identifier_map(
        call.contains("identifiers") ? call["identifiers"] : nlohmann::json());
    for (auto kind :
         {kestrow::sql_commands::OperationKind::Select, kestrow::sql_commands::OperationKind::Execute}) {
        auto entry = kestrow::sql_commands::gate_operation(name, kind, identifiers, params.size());
        if (!entry) continue;
        auto sql = kestrow::sql_commands::render_operation_sql(**entry, identifiers, params.size());
        // Rendered text is one statement: no identifier value can end it early.
        if (sql && sql->find(';') != std::string::npos) __builtin_trap();
    }
    bind_and_convert(params);
    return 0;
}
